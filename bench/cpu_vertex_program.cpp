// The CPU vertex program against the same transform written in plain C++: positions by a 4x4
// matrix, normals by its 3x3 part, a clamped diffuse term, texture coordinates passed on.
#include "shaderscript/cpu_vertex_program.h"
#include "shaderscript/shader_compiler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

// Measures how many vertices per second a script compiled for the CPU target transforms, next to a
// hand-written loop that does the same arithmetic. Both benchmarks build their own Vertices from
// one fixed seed, so they read identical input, and both keep compilation, input set-up and the
// random numbers outside the timed loop.
static const char k_Script[] = "[VERTEXFORMAT] XYZ NORMAL TEX0\n[DEFINES] MATRIX WORLD; CONST light=0.3,0.5,0.8,1;\n"
                               "[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos*4WORLD;\n"
                               "[DIFFUSE] n=iNorm*3WORLD; d=n|light; oDiffuse=max(d,SCALAR_ZERO);\n"
                               "[MAPPING0] oTexture0=iTexture0;\n";

constexpr int VERTICES = 20000;

struct Vertices
{
    std::vector<float> positions, normals, uvs;
    float world[16];

    Vertices() : positions(3 * VERTICES), normals(3 * VERTICES), uvs(2 * VERTICES)
    {
        // Reseeding here, rather than once per program, gives every instance the same values
        // whichever benchmark runs first.
        srand(3);
        for (float& v : positions)
            v = (float)rand() / RAND_MAX * 10.0f - 5.0f;
        // These normals are not scaled to unit length; neither side of the comparison normalises
        // them.
        for (float& v : normals)
            v = (float)rand() / RAND_MAX * 2.0f - 1.0f;
        for (float& v : uvs)
            v = (float)rand() / RAND_MAX;
        for (float& v : world)
            v = (float)rand() / RAND_MAX;
    }
};

static void BM_CpuVertexProgram_Ours(benchmark::State& state)
{
    Vertices data;
    CShaderCompiler* compiler = new CShaderCompiler();
    compiler->Reset();
    if (!compiler->Compile(k_Script, SHADER_TARGET_CPU))
    {
        state.SkipWithError("the script did not compile");
        delete compiler;
        return;
    }
    // The program is reached through the compiler and is not deleted here, so the compiler has to
    // outlive the timed loop.
    CCpuVertexProgram* program = compiler->cpuPrograms[0];
    program->SetMatrix(0, data.world);
    for (auto _ : state)
    {
        program->Execute(VERTICES, data.positions.data(), data.normals.data(), nullptr, nullptr, nullptr, nullptr,
                         data.uvs.data(), nullptr, 4, 0, nullptr, nullptr, 0x40);
        benchmark::DoNotOptimize(program->outPositions);
        // Makes the compiler assume that memory is read here, so it cannot drop the stores of a
        // pass that the next one overwrites.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * VERTICES);
    compiler->Release();
    delete compiler;
}
BENCHMARK(BM_CpuVertexProgram_Ours);

static void BM_CpuVertexProgram_Reference(benchmark::State& state)
{
    Vertices data;
    // Allocated once, so the loop pays for the arithmetic and the stores but not for the heap.
    std::vector<float> outPositions(3 * VERTICES), outDiffuse(4 * VERTICES), outUvs(2 * VERTICES);
    const float light[3] = {0.3f, 0.5f, 0.8f};
    const float* m = data.world;
    for (auto _ : state)
    {
        for (int i = 0; i < VERTICES; i++)
        {
            const float* p = &data.positions[3 * i];
            const float* n = &data.normals[3 * i];
            float d = 0.0f;
            for (int j = 0; j < 3; j++)
            {
                // Vertices are row vectors, so output j takes column j: x uses m[0], m[4], m[8]
                // and the translation m[12]. The normal below leaves out the m[12 + j] term,
                // because a direction must not move with the object.
                outPositions[3 * i + j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
                d += (n[0] * m[j] + n[1] * m[4 + j] + n[2] * m[8 + j]) * light[j];
            }
            d = d > 0.0f ? d : 0.0f;
            // The script assigns a scalar to a four-part colour, so the same value goes to all
            // four channels.
            for (int j = 0; j < 4; j++)
                outDiffuse[4 * i + j] = d;
            outUvs[2 * i] = data.uvs[2 * i];
            outUvs[2 * i + 1] = data.uvs[2 * i + 1];
        }
        benchmark::DoNotOptimize(outPositions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * VERTICES);
}
BENCHMARK(BM_CpuVertexProgram_Reference);

BENCHMARK_MAIN();
