// The CPU vertex program: a small register machine in the style of vertex-shader assembly, built
// instruction by instruction by the compiler for the CPU target and run over arrays of vertices.
#pragma once

constexpr int CPU_MAX_INSTRUCTIONS = 128;
constexpr int CPU_MAX_VERTICES = 20000;
constexpr int CPU_CONSTANT_COUNT = 256;
// The compiler hands out r0 to r31, so the machine has all 32.
constexpr int CPU_TEMPORARY_COUNT = 32;

struct CpuVertexInstruction;

// Performs one instruction on its effective operands: the destination, the first source and the
// second source or matrix (16 floats, four rows).
using CpuOpHandler = void (*)(const CpuVertexInstruction& instruction, float* destination, const float* source1,
                              const float* source2);

struct CpuVertexInstruction
{
    int opcode;
    CpuOpHandler handler;
    float* destination;
    float* source1;
    float* source2;
    float* matrix;
    int writeMask;
    int source1Select;
    int source2Select;
    unsigned char relative;
};

// Operand classes of ParseVertexOperand.
extern int g_OperandClass;
extern int g_OperandMask;
extern int g_OperandIndex;
extern const char* const g_CpuOpNames[24];
extern const CpuOpHandler g_CpuOpHandlers[56];

void ParseVertexOperand(const char* text);

struct CCpuVertexProgram
{
    CpuVertexInstruction instructions[CPU_MAX_INSTRUCTIONS];
    int instructionCount;
    float inputs[10][4];
    float outputs[7][4];
    float a0[4];
    float matrixSlots[CPU_CONSTANT_COUNT][16];
    float constants[CPU_CONSTANT_COUNT][4];
    float temporaries[CPU_TEMPORARY_COUNT][4];
    unsigned char constantDefined[CPU_CONSTANT_COUNT];
    float* outPositions;
    float* outDiffuse;
    float* outSpecular;
    float* outTexCoord0;
    float* outTexCoord1;

    CCpuVertexProgram();
    ~CCpuVertexProgram();
    CCpuVertexProgram(const CCpuVertexProgram&) = delete;
    CCpuVertexProgram& operator=(const CCpuVertexProgram&) = delete;

    // Appends one instruction; false (nothing appended) when the program is full or an operand
    // that the operation needs names no register. Such an instruction would run on a null
    // register, or read a matrix slot as the value of an unset constant; the compiler fails the
    // compile instead.
    bool EmitInstruction(int opcode, const char* destination, const char* source1, const char* source2);
    float* RegisterAddress();
    float* MatrixSlotAddress();
    void SetConstant3(int index, float x, float y, float z);
    void SetConstant4(int index, float x, float y, float z, float w);
    void SetMatrix(int index, const float values[16]);
    const char* RegisterName(const float* address) const;
    int AllocateOutputs();
    void FreeOutputs();

    // Runs the program over the vertices; at most CPU_MAX_VERTICES are processed.
    void Execute(int vertexCount, const float* positions, const float* normals, const float* weights3,
                 const float* normals2, const float* diffuse, const float* specular, const float* texCoords0,
                 const float* texCoords1, int colourFloats, int unused, const unsigned char* blendIndices,
                 const float* weights4, int outputFlags);
};
