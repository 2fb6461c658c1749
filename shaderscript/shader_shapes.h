// Instruction mnemonics of the assembly targets and the operand-shape helpers of the statement and
// expression compilers. Texts changed in place are scratch texts (shader_scratch.h).
#pragma once

struct MnemonicPair
{
    const char* direct3D;
    const char* arb;
};

// Operations of g_MnemonicPairs.
enum MnemonicOperation
{
    OP_MUL, OP_DP3, OP_DP4, OP_RSQ, OP_RCP, OP_ADD, OP_SUB, OP_MAX, OP_MIN,
    OP_MOV, OP_SGE, OP_EXP, OP_LOG, OP_EXPP, OP_MAD, OP_SLT, OP_LIT
};

extern const MnemonicPair g_MnemonicPairs[17];

// ".x", ".xy", ".xyz", ".xyzw" for 1 to 4, else "".
const char* MaskOfCount(int count);
// Letters after the swizzle dot of FindSwizzleDot, or -1 without a swizzle.
int SwizzleLetters(const char* operand);
int OperandComponentCount(const char* operand);
void WidenToDestination(const char* destination, char* source);
void MatchSourceSwizzle(const char* destination, char* source);
void MaskLikeOperand(char* out, const char* text, const char* operand);
void MaskLikeOperands2(char* out, const char* text, const char* a, const char* b);
void MaskLikeOperands3(char* out, const char* text, const char* a, const char* b, const char* c);
// Splits at the first '+' or '-' with balanced, non-empty sides: 1 for '-', 2 for '+', 0 for none.
int SplitSumOperands(const char* text, char** left, char** right);
// Copies each top-level argument into a scratch text; returns their number.
int SplitArgumentList(const char* text, char** arguments, int capacity);
// The source modifier applied to a text: 0 none, 1 "-", 2 "1-".
char* ApplySourceModifier(const char* text, int mode);
int SwizzleLength(const char* operand);
