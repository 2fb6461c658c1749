// Running a CPU vertex program: the op handlers (a full-mask and a masked variant per opcode) and
// the loop over vertices that loads the inputs, runs the instructions and stores the outputs.
#include "shaderscript/cpu_vertex_program.h"

#include <cmath>
#include <cstring>

// The component of a one-bit selector broadcast, or the register unchanged.
static void Selected(const float* source, int select, float out[4])
{
    // Only the masks 1, 2, 4 and 8 name a single component. Selector 2 (".y") gives y four times,
    // while 3 (".xy") and 15 leave the register as it is.
    static const int component[16] = {-1, 0, 1, -1, 2, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1, -1};
    const int c = component[select & 15];
    for (int i = 0; i < 4; i++)
        out[i] = c < 0 ? source[i] : source[c];
}

// The scalar input of the trigonometric ops: x for a full selector, else the last named component.
static float ScalarInput(const float* source, int select)
{
    if (select == 15)
        return source[0];
    // Searches from w down to x, so the selector 5 (".xz") reads z. An empty selector falls
    // through to x.
    for (int i = 3; i >= 0; i--)
        if (select & (1 << i))
            return source[i];
    return source[0];
}

static float AbsoluteValue(float v)
{
    return v < 0.0f ? -v : v;
}

static float Dot3(const float* a, const float* b)
{
    float sum = a[0] * b[0];
    sum += a[1] * b[1];
    sum += a[2] * b[2];
    return sum;
}

static void WriteMasked(float* destination, const float result[4], int mask)
{
    for (int i = 0; i < 4; i++)
        if (mask & (1 << i))
            destination[i] = result[i];
}

// Computes an op's result into r; the caller writes it with the mask.
static void Compute(int opcode, const CpuVertexInstruction& in, const float* s1, const float* s2, float r[4])
{
    // Only the cases that call Selected or ScalarInput honour the source selectors; the others
    // read fixed components of s1 and s2 whatever the operand text named.
    float a[4];
    float b[4];
    switch (opcode)
    {
    case 0:
        Selected(s1, in.source1Select, r);
        return;
    case 1:
    case 2:
    case 3:
    case 11:
    case 12:
        Selected(s1, in.source1Select, a);
        Selected(s2, in.source2Select, b);
        for (int i = 0; i < 4; i++)
            r[i] = opcode == 1 ? a[i] + b[i]
                   : opcode == 2 ? a[i] - b[i]
                   : opcode == 3 ? a[i] * b[i]
                   : opcode == 11 ? (a[i] > b[i] ? a[i] : b[i])
                                  : (a[i] < b[i] ? a[i] : b[i]);
        return;
    case 4:
        // The scalar is w of the source: a w of 4 writes 0.25 to all four components.
        r[0] = r[1] = r[2] = r[3] = 1.0f / s1[3];
        return;
    case 5:
        // The magnitude is taken first, so a w of -4 gives 0.5 just as 4 does.
        r[0] = r[1] = r[2] = r[3] = 1.0f / (float)std::sqrt((double)AbsoluteValue(s1[3]));
        return;
    case 6:
    case 7:
        for (int i = 0; i < 4; i++)
            r[i] = (opcode == 6 ? s1[i] >= s2[i] : s1[i] < s2[i]) ? 1.0f : 0.0f;
        return;
    case 8:
    case 9:
        // Multiplies a row vector by a matrix stored row after row, so opcode 8 reads 16 floats
        // from s2. With an identity matrix whose last row is (5, 6, 7, 1), the source (1, 2, 3, 1)
        // gives (6, 8, 10, 1); opcode 9 leaves out that last row and gives (1, 2, 3, 0).
        for (int j = 0; j < 4; j++)
        {
            float sum = s1[0] * s2[j];
            sum += s1[1] * s2[4 + j];
            sum += s1[2] * s2[8 + j];
            if (opcode == 8)
                sum += s1[3] * s2[12 + j];
            r[j] = sum;
        }
        if (opcode == 9)
            r[3] = 0.0f;
        return;
    case 10:
        r[0] = s1[1] * s2[2] - s1[2] * s2[1];
        r[1] = s1[2] * s2[0] - s1[0] * s2[2];
        r[2] = s1[0] * s2[1] - s1[1] * s2[0];
        r[3] = 0.0f;
        return;
    case 13:
        r[0] = r[1] = r[2] = r[3] = Dot3(s1, s2);
        return;
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    {
        // The order must follow opcodes 14 to 19, since the opcode less 14 is the index.
        static double (*const functions[6])(double) = {std::sin, std::cos, std::tan, std::asin, std::acos, std::atan};
        const float v = (float)functions[opcode - 14]((double)ScalarInput(s1, in.source1Select));
        r[0] = r[1] = r[2] = r[3] = v;
        return;
    }
    case 20:
        r[0] = r[1] = r[2] = r[3] = (float)std::pow(2.0, (double)s1[3]);
        return;
    case 21:
    {
        // Zero gets a large negative number instead of the infinity log would give. Negative
        // inputs count by magnitude, so 8 and -8 both give about 3.
        const float v = s1[3] == 0.0f ? -1000000000.0f
                                      : (float)std::log((double)AbsoluteValue(s1[3])) / (float)std::log(2.0);
        r[0] = r[1] = r[2] = r[3] = v;
        return;
    }
    case 22:
    {
        // Takes away the part of s1 that lies along s2, which holds only for an s2 of length 1:
        // (1, 2, 3) against (0, 0, 1) has d = 3 and leaves (1, 2, 0).
        const float d = Dot3(s1, s2);
        for (int i = 0; i < 3; i++)
            r[i] = s1[i] - s2[i] * d;
        r[3] = 0.0f;
        return;
    }
    case 23:
        for (int i = 0; i < 4; i++)
        {
            const double v = (double)s1[i];
            // The cast drops the fraction towards zero, so -1.5 becomes -1. The range test comes
            // first because converting a value that int cannot hold is undefined; NaN fails both
            // comparisons and also takes the fixed result.
            r[i] = (v > -2147483649.0 && v < 2147483648.0) ? (float)(int)v : -2147483648.0f;
        }
        return;
    case 24:
    {
        const float limit = 127.99610137939453f;
        float p = s1[3];
        if (p < -limit)
            p = -limit;
        if (p > limit)
            p = limit;
        r[0] = 1.0f;
        r[1] = s1[0] > 0.0f ? s1[0] : 0.0f;
        // Both x and y must be above 0, or this component stays 0: (0.5, 0.5, 0, 2) gives (1, 0.5,
        // 0.25, 1).
        r[2] = (s1[0] > 0.0f && s1[1] > 0.0f) ? (float)std::pow((double)s1[1], (double)p) : 0.0f;
        r[3] = 1.0f;
        return;
    }
    case 25:
        // Reads s2 as a plane, with its normal in xyz and its offset in w.
        r[0] = r[1] = r[2] = r[3] = Dot3(s1, s2) + s2[3];
        return;
    case 26:
        // Builds the plane with normal s1 through the point s2. Opcode 25 with that plane as its
        // second source gives 0 for points on it, apart from rounding.
        r[0] = s1[0];
        r[1] = s1[1];
        r[2] = s1[2];
        r[3] = -Dot3(s1, s2);
        return;
    default:
        for (int i = 0; i < 4; i++)
            r[i] = AbsoluteValue(s1[i]);
        return;
    }
}

template <int Op> static void FullMask(const CpuVertexInstruction& in, float* d, const float* s1, const float* s2)
{
    // The result is complete before anything is written, so the destination may be the same
    // register as a source; a cross product written straight into its own source would read
    // components already replaced.
    float r[4];
    Compute(Op, in, s1, s2, r);
    memcpy(d, r, sizeof(r));
}

template <int Op> static void Masked(const CpuVertexInstruction& in, float* d, const float* s1, const float* s2)
{
    float r[4];
    Compute(Op, in, s1, s2, r);
    WriteMasked(d, r, in.writeMask);
}

#define CPU_OP_PAIR(n) FullMask<n>, Masked<n>
#define CPU_OP_TESTING(n) Masked<n>, Masked<n>
// Opcodes 24 to 27 write all four components even when the destination names fewer.
#define CPU_OP_ALL(n) FullMask<n>, FullMask<n>

// Two entries for each of the opcodes 0 to 27, in opcode order: EmitInstruction takes the first
// for a mask of 15 and the second for any other.
const CpuOpHandler g_CpuOpHandlers[56] = {
    CPU_OP_PAIR(0),     CPU_OP_PAIR(1),     CPU_OP_PAIR(2),     CPU_OP_PAIR(3),     CPU_OP_PAIR(4),
    CPU_OP_PAIR(5),     CPU_OP_PAIR(6),     CPU_OP_PAIR(7),     CPU_OP_PAIR(8),     CPU_OP_PAIR(9),
    CPU_OP_PAIR(10),    CPU_OP_PAIR(11),    CPU_OP_PAIR(12),    CPU_OP_PAIR(13),    CPU_OP_TESTING(14),
    CPU_OP_TESTING(15), CPU_OP_TESTING(16), CPU_OP_TESTING(17), CPU_OP_TESTING(18), CPU_OP_TESTING(19),
    CPU_OP_TESTING(20), CPU_OP_TESTING(21), CPU_OP_TESTING(22), CPU_OP_TESTING(23), CPU_OP_ALL(24),
    CPU_OP_ALL(25),     CPU_OP_ALL(26),     CPU_OP_ALL(27),
};

// A relative operand moved by the address register, kept inside its table: `last` is the highest
// index that still leaves room for what the operation reads.
static const float* Relative(const float* base, const float* table, int stride, int last, int offset)
{
    // The pointer is turned back into a register number before the offset is added: a base 16
    // floats into a table of stride 4 is index 4, and an offset of -6 leads to -2, which becomes
    // 0.
    int index = (int)((base - table) / stride) + offset;
    if (index < 0)
        index = 0;
    if (index > last)
        index = last;
    return table + (long)index * stride;
}

// Fills what the source lacks: z is used only for two-float sources, w for sources of two or
// three.
static void Load(float* r, const float* source, int n, float z, float w)
{
    r[0] = source[0];
    r[1] = source[1];
    r[2] = n > 2 ? source[2] : z;
    r[3] = n > 3 ? source[3] : w;
}

void CCpuVertexProgram::Execute(int vertexCount, const float* positions, const float* normals, const float* weights3,
                                const float* normals2, const float* diffuse, const float* specular,
                                const float* texCoords0, const float* texCoords1, int colourFloats, int,
                                const unsigned char* blendIndices, const float* weights4, int outputFlags)
{
    // The output arrays are allocated for exactly this many vertices.
    if (vertexCount > CPU_MAX_VERTICES)
        vertexCount = CPU_MAX_VERTICES;
    const int colourStride = colourFloats == 3 ? 3 : 4;
    for (int i = 0; i < vertexCount; i++)
    {
        // An array that is not given leaves its register unchanged, so values of an earlier call
        // remain in it. Positions get a w of 1, which lets opcode 8 add the last matrix row;
        // normals get 0, which cancels it.
        if (positions != nullptr)
            Load(inputs[0], positions + 3 * i, 3, 0.0f, 1.0f);
        if (normals != nullptr)
            Load(inputs[1], normals + 3 * i, 3, 0.0f, 0.0f);
        if (weights3 != nullptr)
            Load(inputs[7], weights3 + 3 * i, 3, 0.0f, 1.0f);
        if (normals2 != nullptr)
            Load(inputs[9], normals2 + 3 * i, 3, 0.0f, 0.0f);
        if (diffuse != nullptr)
            Load(inputs[2], diffuse + colourStride * i, colourStride, 0.0f, 0.0f);
        if (specular != nullptr)
            Load(inputs[3], specular + colourStride * i, colourStride, 0.0f, 0.0f);
        // Shares register 7 with the three-float weights and is loaded later, so it wins when both
        // are given.
        if (weights4 != nullptr)
            Load(inputs[7], weights4 + 4 * i, 4, 0.0f, 0.0f);
        // The indices stay whole numbers from 0 to 255 and are not scaled to the range 0 to 1.
        if (blendIndices != nullptr)
            for (int k = 0; k < 4; k++)
                inputs[8][k] = (float)blendIndices[4 * i + k];
        if (texCoords0 != nullptr)
            Load(inputs[4], texCoords0 + 2 * i, 2, 0.0f, 0.0f);
        if (texCoords1 != nullptr)
            Load(inputs[5], texCoords1 + 2 * i, 2, 0.0f, 0.0f);

        // Temporaries, a0 and outputs are not cleared between vertices, so an instruction that
        // reads one before writing it sees the value left by the previous vertex.
        for (int n = 0; n < instructionCount; n++)
        {
            const CpuVertexInstruction& in = instructions[n];
            const float* s1 = in.source1;
            // For operations with one source both may be null; their handlers do not read s2.
            const float* s2 = in.source2 != nullptr ? in.source2 : in.matrix;
            if (in.relative != 0)
            {
                // Read anew for each instruction, so an earlier one of the same program can set
                // it. The fraction is dropped: 2.9 moves the operand by 2 registers, or by 2 whole
                // matrix slots of 16 floats.
                const int t = (int)a0[0];
                const bool matrixOperation = in.opcode == 8 || in.opcode == 9;
                // A matrix operand in the constant table is four registers read in place, so the
                // last start is four below the count.
                const int lastConstant = CPU_CONSTANT_COUNT - (matrixOperation ? 4 : 1);
                if (in.relative == 1)
                    s1 = Relative(s1, constants[0], 4, CPU_CONSTANT_COUNT - 1, t);
                else if (in.source2 != nullptr)
                    s2 = Relative(s2, constants[0], 4, lastConstant, t);
                else if (in.matrix != nullptr)
                    s2 = Relative(s2, matrixSlots[0], 16, CPU_CONSTANT_COUNT - 1, t);
            }
            in.handler(in, in.destination, s1, s2);
        }

        // Position and diffuse need only their array; the other three also need their bit in
        // outputFlags. The arrays are null before AllocateOutputs, after FreeOutputs or when
        // malloc failed, and nothing is stored then.
        if (outPositions != nullptr)
            memcpy(outPositions + 3 * i, outputs[0], sizeof(float) * 3);
        if (outDiffuse != nullptr)
            memcpy(outDiffuse + 4 * i, outputs[2], sizeof(float) * 4);
        if ((outputFlags & 0x20) && outSpecular != nullptr)
            memcpy(outSpecular + 4 * i, outputs[3], sizeof(float) * 4);
        if ((outputFlags & 0x40) && outTexCoord0 != nullptr)
            memcpy(outTexCoord0 + 2 * i, outputs[4], sizeof(float) * 2);
        if ((outputFlags & 0x80) && outTexCoord1 != nullptr)
            memcpy(outTexCoord1 + 2 * i, outputs[5], sizeof(float) * 2);
    }
}
