// Shared pieces of the intrinsic functions of the expression compiler.
#pragma once

#include "shaderscript/shader_lines.h"

struct CShaderCompiler;

// Compiles one intrinsic call: the compiler, the whole call text, its argument text (a scratch text),
// the destination and the line list; returns the operand that holds the value, or null when the
// call is not taken (the chain then goes on).
using IntrinsicCompile = char* (*)(CShaderCompiler* c, const char* expression, const char* arguments,
                                   const char* destination, ShaderLineList* list);

struct IntrinsicEntry
{
    const char* name;
    IntrinsicCompile compile;
};

// The parts of the chain, each in recognition order; CompileIntrinsic walks them in the order
// sampling head, arithmetic head, coord, arithmetic tail, rounding head, trigonometry, rounding tail.
extern const IntrinsicEntry g_SamplingHeadIntrinsics[];
extern const IntrinsicEntry g_ArithmeticHeadIntrinsics[];
extern const IntrinsicEntry g_CoordIntrinsics[];
extern const IntrinsicEntry g_ArithmeticTailIntrinsics[];
extern const IntrinsicEntry g_RoundingHeadIntrinsics[];
extern const IntrinsicEntry g_TrigonometricIntrinsics[];
extern const IntrinsicEntry g_RoundingTailIntrinsics[];

// Cuts the argument text at its first top-level comma into two scratch texts; false without one.
bool SplitTwoArguments(const char* arguments, char** a, char** b);
// A temporary named by the destination's selection: "r%d.x", "r%d.xy", "r%d.xyz" or "r%d".
char* ShapedTemporary(CShaderCompiler* c, const char* destination);
// The one-argument pattern: a temporary shaped by D taken first, the argument resolved or compiled
// into it, and the width check against D.
const char* OneArgument(CShaderCompiler* c, const char* argument, const char* destination, ShaderLineList* list);
// A copy of a text in a scratch text.
char* ScratchCopy(const char* text);
bool IsHighLevelForm(const CShaderCompiler* c);
// A function that only the GLSL and HLSL forms have a statement for: in the assembly and CPU
// programs nothing would write its destination, which the program would then read unset after a
// compile that said it succeeded, so there the statement fails instead.
void RefuseOutsideHighLevelForms(CShaderCompiler* c);
