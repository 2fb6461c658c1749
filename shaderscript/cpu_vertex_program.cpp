// Building a CPU vertex program: operand texts of the assembly form ("r3.xy", "c12", "c[4+a0.x]",
// "v3", "oD0", "a0.x") resolved to the machine's registers, one instruction at a time.
#include "shaderscript/cpu_vertex_program.h"

#include "shaderscript/shader_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Result of the latest ParseVertexOperand, which RegisterAddress, MatrixSlotAddress and
// EmitInstruction read. The next parse overwrites all three, so they must be used before another
// operand is parsed.
int g_OperandClass = 0;
int g_OperandMask = 15;
int g_OperandIndex = 0;

// Indexed by opcode. Opcodes 24 to 27 have handlers but no name here.
const char* const g_CpuOpNames[24] = {"MOV", "ADD",  "SUB",  "MUL",  "RCP",  "RSQ", "SGE", "SLT",
                                      "M4X4", "M3X3", "CROSS", "MAX", "MIN",  "DP3", "SIN", "COS",
                                      "TAN", "ASIN", "ACOS", "ATAN", "EXP",  "LOG", "TGT", "FLOOR"};

// Input register of each "v" digit, as an index into inputs (iPos, iNorm, iDiffuse, iSpecular,
// iTexCoo, iTexCoo2, the tenth input, iWeights, iWIndices, iNorm2), and the class reported for it.
static const int k_InputOfV[10] = {0, 7, 8, 1, 9, 2, 3, 4, 5, 6};
// RegisterAddress looks a class up here and uses its position in k_InputOfV: "v1" has class 17 and
// leads to inputs[7].
static const int k_ClassOfV[10] = {3, 17, 18, 4, 20, 5, 6, 7, 8, 9};

struct OutputName
{
    const char* text;
    int cls;
};
static const OutputName k_OutputNames[6] = {{"oPos", 10}, {"oD0", 12}, {"oD1", 13},
                                            {"oT0", 14},  {"oT1", 15}, {"oT2", 16}};

// Reads the decimal number after the first letter; false when there is none.
static bool ReadIndex(const char* text, int* index)
{
    // Without this test sscanf would also accept a sign or leading blanks, as in "r-1".
    if (text[1] < '0' || text[1] > '9')
        return false;
    return sscanf(text + 1, "%d", index) == 1;
}

// Splits an operand into class, mask and index: "-c12.xy" gives class -2, mask 3 and index 12.
// Text it does not recognise gives class 0, for which RegisterAddress returns null.
void ParseVertexOperand(const char* text)
{
    int sign = 1;
    if (text[0] == '-')
    {
        sign = -1;
        text++;
    }
    char work[512];
    snprintf(work, sizeof(work), "%s", text);
    const char* close = strchr(work, ']');
    // In "c[4+a0.x].y" the first dot belongs to a0, so the search for the mask starts at the
    // bracket and finds only ".y".
    const char* suffix = close != nullptr ? close : work;
    int mask = 15;
    const char* dot = strchr(suffix, '.');
    if (dot != nullptr)
    {
        // The letters only set bits, so their order and repeats are lost: ".yx" is the same mask
        // as ".xy". Other characters are ignored.
        mask = 0;
        for (const char* c = dot + 1; *c != 0; c++)
        {
            if (*c == 'x' || *c == 'X')
                mask |= 1;
            else if (*c == 'y' || *c == 'Y')
                mask |= 2;
            else if (*c == 'z' || *c == 'Z')
                mask |= 4;
            else if (*c == 'w' || *c == 'W')
                mask |= 8;
        }
    }
    const bool bracket = close != nullptr;
    if (bracket)
    {
        // Leaves just the letter of "c[4+a0.x]". The number inside is not reported here; the index
        // becomes 0, and RelativeBase reads the 4 from the original text.
        char* open = strchr(work, '[');
        if (open != nullptr)
            *open = 0;
    }
    char* cut = strchr(work, '.');
    if (cut != nullptr)
        *cut = 0;

    int cls = 0;
    // An 'r' or 'c' without a number keeps the index of the previous operand, but its class stays
    // 0.
    int index = g_OperandIndex;
    switch (work[0])
    {
    case 'r':
        if (ReadIndex(work, &index))
            cls = 1;
        break;
    case 'c':
        if (bracket)
        {
            index = 0;
            cls = 2;
        }
        else if (ReadIndex(work, &index))
        {
            cls = 2;
        }
        break;
    case 'o':
        index = 0;
        for (const OutputName& name : k_OutputNames)
            if (strcmp(work, name.text) == 0)
                cls = name.cls;
        break;
    case 'v':
        index = 0;
        // Takes exactly one digit, so "v10" is not recognised.
        if (work[1] >= '0' && work[1] <= '9' && work[2] == 0)
            cls = k_ClassOfV[work[1] - '0'];
        break;
    case 'a':
        cls = 19;
        index = 0;
        break;
    default:
        break;
    }
    // A negative class matches none of the comparisons in RegisterAddress, so a negated plain
    // register resolves to null.
    g_OperandClass = cls * sign;
    g_OperandMask = mask;
    g_OperandIndex = index;
}

CCpuVertexProgram::CCpuVertexProgram()
{
    // Each slot starts as the identity: 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix.
    for (float(&slot)[16] : matrixSlots)
        for (int i = 0; i < 16; i++)
            slot[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    // Must be null before the first AllocateOutputs, which frees the old pointers.
    outPositions = outDiffuse = outSpecular = outTexCoord0 = outTexCoord1 = nullptr;
    instructionCount = 0;
    memset(constantDefined, 0, sizeof(constantDefined));
    memset(instructions, 0, sizeof(instructions));
    memset(inputs, 0, sizeof(inputs));
    memset(outputs, 0, sizeof(outputs));
    memset(a0, 0, sizeof(a0));
    memset(constants, 0, sizeof(constants));
    memset(temporaries, 0, sizeof(temporaries));
}

CCpuVertexProgram::~CCpuVertexProgram()
{
    FreeOutputs();
}

// Turns the operand parsed last into a pointer to its four floats inside this object, or null when
// there is no such register.
float* CCpuVertexProgram::RegisterAddress()
{
    const int cls = g_OperandClass;
    if (cls == 1)
        return g_OperandIndex >= 0 && g_OperandIndex < CPU_TEMPORARY_COUNT ? temporaries[g_OperandIndex] : nullptr;
    if (cls == 2)
    {
        // A constant counts only once it has a value, so SetConstant calls must come before the
        // instructions that name it. For a matrix operation the null is the cue to use the matrix
        // slot of that number.
        if (g_OperandIndex < 0 || g_OperandIndex >= CPU_CONSTANT_COUNT || !constantDefined[g_OperandIndex])
            return nullptr;
        return constants[g_OperandIndex];
    }
    for (int v = 0; v < 10; v++)
        if (cls == k_ClassOfV[v])
            return inputs[k_InputOfV[v]];
    static const int outputOfClass[7] = {0, 1, 2, 3, 4, 5, 6};
    if (cls >= 10 && cls <= 16)
        return outputs[outputOfClass[cls - 10]];
    if (cls == 19)
        return a0;
    return nullptr;
}

float* CCpuVertexProgram::MatrixSlotAddress()
{
    if (g_OperandIndex < 0 || g_OperandIndex >= CPU_CONSTANT_COUNT)
        return nullptr;
    return matrixSlots[g_OperandIndex];
}

void CCpuVertexProgram::SetConstant3(int index, float x, float y, float z)
{
    SetConstant4(index, x, y, z, 0.0f);
}

void CCpuVertexProgram::SetConstant4(int index, float x, float y, float z, float w)
{
    if (index < 0 || index >= CPU_CONSTANT_COUNT)
        return;
    constants[index][0] = x;
    constants[index][1] = y;
    constants[index][2] = z;
    constants[index][3] = w;
    // Instructions emitted from now on read this constant instead of the matrix slot with the same
    // number; those already emitted keep their pointer.
    constantDefined[index] = 1;
}

// Sets no defined flag, so a slot serves only register numbers without a constant value.
// Instructions point at the slot, so new values reach the next Execute without emitting again.
void CCpuVertexProgram::SetMatrix(int index, const float values[16])
{
    if (index >= 0 && index < CPU_CONSTANT_COUNT)
        memcpy(matrixSlots[index], values, sizeof(matrixSlots[index]));
}

// Finds a register by its start address. Null stands for a matrix operand, since such instructions
// have no source2, and an address that matches no named register is "Cst".
const char* CCpuVertexProgram::RegisterName(const float* address) const
{
    if (address == nullptr)
        return "CstMatrix";
    if (address == a0)
        return "a0";
    // Shared by all calls: the name of a temporary lasts until the next temporary is named.
    static char s_Name[8];
    for (int r = 0; r < CPU_TEMPORARY_COUNT; r++)
    {
        if (address == temporaries[r])
        {
            snprintf(s_Name, sizeof(s_Name), "r%d", r);
            return s_Name;
        }
    }
    static const char* const inputNames[10] = {"iPos",    "iNorm",    "iDiffuse",  "iSpecular", "iTexCoo",
                                               "iTexCoo2", nullptr,   "iWeights",  "iWIndices", "iNorm2"};
    static const char* const outputNames[7] = {"oPos", "oNorm", "oDiffuse", "oSpecular", "oTexCoo", "oTexCoo2", nullptr};
    for (int i = 0; i < 10; i++)
        if (address == inputs[i] && inputNames[i] != nullptr)
            return inputNames[i];
    for (int i = 0; i < 7; i++)
        if (address == outputs[i] && outputNames[i] != nullptr)
            return outputNames[i];
    return "Cst";
}

int CCpuVertexProgram::AllocateOutputs()
{
    // Arrays of an earlier call are freed first, or they would leak; the instructions stay.
    free(outPositions);
    free(outDiffuse);
    free(outSpecular);
    free(outTexCoord0);
    free(outTexCoord1);
    outPositions = (float*)malloc(sizeof(float) * 3 * CPU_MAX_VERTICES);
    outDiffuse = (float*)malloc(sizeof(float) * 4 * CPU_MAX_VERTICES);
    outSpecular = (float*)malloc(sizeof(float) * 4 * CPU_MAX_VERTICES);
    outTexCoord0 = (float*)malloc(sizeof(float) * 2 * CPU_MAX_VERTICES);
    outTexCoord1 = (float*)malloc(sizeof(float) * 2 * CPU_MAX_VERTICES);
    // Constants must be set again before further instructions name them. Their values stay in
    // place, and instructions emitted earlier still read them.
    memset(constantDefined, 0, sizeof(constantDefined));
    // The result is 0 even when malloc fails; the array concerned is then null and Execute skips
    // it.
    return 0;
}

void CCpuVertexProgram::FreeOutputs()
{
    free(outPositions);
    free(outDiffuse);
    free(outSpecular);
    free(outTexCoord0);
    free(outTexCoord1);
    // The null pointers keep a later call, such as the one from the destructor, from freeing the
    // arrays twice. The program is emptied as well, while constants and matrices stay.
    outPositions = outDiffuse = outSpecular = outTexCoord0 = outTexCoord1 = nullptr;
    instructionCount = 0;
}

// Reads N of a relative operand "c[N+a0.x]"; -1 when the text has no such form or N is out of range.
static int RelativeBase(const char* text)
{
    const char* inside = ExtractBracketed(text);
    if (inside == nullptr || strchr(inside, '+') == nullptr)
        return -1;
    int n = -1;
    // The number has to come first: "4+a0.x" gives 4, while for "a0.x+4" sscanf converts nothing
    // and the operand is refused.
    if (sscanf(inside, "%d", &n) != 1 || n < 0 || n >= CPU_CONSTANT_COUNT)
        return -1;
    return n;
}

// Operations that read a second source, and those whose second source may be a matrix.
static bool HasSecondSource(int opcode)
{
    return (opcode >= 1 && opcode <= 3) || opcode == 6 || opcode == 7 || (opcode >= 8 && opcode <= 13) ||
           opcode == 22 || opcode == 25 || opcode == 26;
}

// Resolves the operand texts to pointers once, so Execute parses nothing. The instruction is built
// in a local and added only at the end, so a false result leaves the program as it was. The
// pointers lead into this object's own arrays, and a plain copy of the object would still use the
// registers of the first.
bool CCpuVertexProgram::EmitInstruction(int opcode, const char* destination, const char* source1, const char* source2)
{
    if (instructionCount >= CPU_MAX_INSTRUCTIONS || opcode < 0 || opcode > 27 || destination == nullptr ||
        source1 == nullptr || strlen(destination) > 127 || strlen(source1) > 127 ||
        (source2 != nullptr && strlen(source2) > 127))
        return false;
    CpuVertexInstruction in;
    memset(&in, 0, sizeof(in));
    in.opcode = opcode;
    ParseVertexOperand(destination);
    in.destination = RegisterAddress();
    in.writeMask = g_OperandMask;

    if (strchr(source1, '[') != nullptr)
    {
        // When this fails, source1 stays null and the instruction is refused below.
        const int n = RelativeBase(source1);
        ParseVertexOperand(source1);
        if (n >= 0)
        {
            in.relative = 1;
            in.source1 = constants[n];
        }
    }
    else
    {
        ParseVertexOperand(source1);
        in.source1 = RegisterAddress();
    }
    in.source1Select = g_OperandMask;

    if (source2 != nullptr)
    {
        const bool matrixOperation = opcode == 8 || opcode == 9;
        if (strchr(source2, '[') != nullptr)
        {
            const int n = RelativeBase(source2);
            ParseVertexOperand(source2);
            if (n >= 0)
            {
                in.relative = 2;
                // The base register N itself decides whether the source is a constant: c0's flag
                // says nothing about N, and a table based above an unused c0 would be read as a
                // matrix (or not at all) instead of from its own registers.
                if (constantDefined[n])
                    in.source2 = constants[n];
                else if (matrixOperation)
                    in.matrix = matrixSlots[n];
            }
        }
        else
        {
            ParseVertexOperand(source2);
            in.source2 = RegisterAddress();
            // A constant without a value is the matrix slot of its register number; a defined
            // constant register starts four rows read in place.
            if (in.source2 == nullptr && g_OperandClass == 2 && matrixOperation)
                in.matrix = MatrixSlotAddress();
            // Rows read in place must be constants, with three more registers after the first.
            // Otherwise source2 and matrix are both null and the check below refuses the
            // instruction.
            if (in.source2 != nullptr && matrixOperation && (g_OperandClass != 2 || g_OperandIndex > CPU_CONSTANT_COUNT - 4))
                in.source2 = nullptr;
        }
        in.source2Select = g_OperandMask;
    }

    if (in.destination == nullptr || in.source1 == nullptr)
        return false;
    // Operations with one source ignore a second operand that did not resolve.
    if (HasSecondSource(opcode) && in.source2 == nullptr && in.matrix == nullptr)
        return false;
    // Opcode 3 with the mask ".xy" takes entry 7, the masked one; with all four components it
    // takes entry 6.
    in.handler = g_CpuOpHandlers[opcode * 2 + (in.writeMask == 15 ? 0 : 1)];
    instructions[instructionCount++] = in;
    return true;
}
