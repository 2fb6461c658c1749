// Matrix products: the engine's MultiplyMatrices against a plain triple loop over the same
// row-major arrays. Both chain a product per iteration so neither can be hoisted.
#include "foundation/matrix4x4.h"

#include <benchmark/benchmark.h>

namespace {

Matrix4x4 SampleMatrix()
{
    Matrix4x4 m;
    m.RotateDegrees(10, 20, 30);
    m.Translate(1, 2, 3);
    m.Scale(1.0001f, 0.9999f, 1.0f);
    return m;
}

void ReferenceMultiply(const float a[4][4], const float b[4][4], float out[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[r][k] * b[k][c];
            out[r][c] = sum;
        }
}

void BM_Matrix4x4Multiply_Ours(benchmark::State& state)
{
    const Matrix4x4 b = SampleMatrix();
    Matrix4x4 a = SampleMatrix();
    for (auto _ : state) {
        a = MultiplyMatrices(a, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_Matrix4x4Multiply_Ours);

void BM_Matrix4x4Multiply_Reference(benchmark::State& state)
{
    const Matrix4x4 b = SampleMatrix();
    Matrix4x4 a = SampleMatrix();
    for (auto _ : state) {
        float out[4][4];
        ReferenceMultiply(a.m, b.m, out);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                a.m[r][c] = out[r][c];
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_Matrix4x4Multiply_Reference);

} // namespace

BENCHMARK_MAIN();
