// Shared pieces of the intrinsic functions of the expression compiler.
#pragma once

#include "shaderscript/shader_lines.h"

struct CShaderCompiler;

// One intrinsic of the chain: the compiler, the argument text (a scratch text), the destination and
// the line list; returns the operand that holds the value, or null when the call is not taken.
struct IntrinsicEntry
{
    const char* name;
    char* (*compile)(CShaderCompiler* c, const char* arguments, const char* destination, ShaderLineList* list);
};

// Cuts the argument text at its first top-level comma into two scratch texts; false without one.
bool SplitTwoArguments(const char* arguments, char** a, char** b);
// A temporary named by the destination's selection: "r%d.x", "r%d.xy", "r%d.xyz" or "r%d".
char* ShapedTemporary(CShaderCompiler* c, const char* destination);
