// The behaviour-script compiler: a braced block of C-like source becomes the struct types,
// globals and functions of g_CurrentScriptProgram.
#pragma once

struct Tools;
struct CScriptProgram;
struct CScriptFunction;
struct ScriptStructType;

constexpr int SCRIPT_LINE_SIZE = 256;         // top-level and struct lines
constexpr int SCRIPT_DECLARATION_SIZE = 512;  // declaration lines read again

// Compiles one braced block into g_CurrentScriptProgram; false when a function body failed.
bool ReadScriptBlock(Tools* stream);
bool DefineStructType(ScriptStructType* slot, const char* name, Tools* stream);
bool ReadGlobalDeclaration(Tools* stream, CScriptProgram* program);
bool ReadLocalDeclaration(Tools* stream, CScriptFunction* function);
bool ReadParameterList(CScriptFunction* function, const char* text);
// Compiles a function's braced body; the parameter text may be null.
bool CompileFunctionBody(CScriptFunction* function, Tools* stream, const char* parameterText);
