// Code generation: statement texts become expression code (variables replaced by a letter and
// an index byte) and expression trees; plus the string pool that run-time string arguments use.
#pragma once

#include <string>

struct CScriptFunction;
struct ScriptExprNode;

constexpr int SCRIPT_POOL_COUNT = 1024;
constexpr int SCRIPT_POOL_ENTRY = 128;

void PoolInit();
char* PoolTake();          // null when every entry is in use
char* PoolTakeWrapping();  // when every entry is in use, all are marked free first
void PoolFreeAll();        // marks every entry free
void PoolFree();           // releases the pool

// Lookups by name in the function's context; -1 when absent.
int FindLocal(const CScriptFunction* f, const char* name);
int FindParam(const CScriptFunction* f, const char* name);
int FindGlobal(const CScriptFunction* f, const char* name);
int FindHostVariable(const CScriptFunction* f, const char* name);
int FindThisField(const CScriptFunction* f, const char* name);
int FindFunction(const CScriptFunction* f, const char* name);

std::string CodeExpression(CScriptFunction* f, const std::string& source);
std::string CodeCondition(CScriptFunction* f, const std::string& source);
std::string CodeArguments(CScriptFunction* f, const std::string& source);
std::string ConvertCharLiterals(const std::string& text);
int MemoryBuiltinKind(const char* text);
void GenerateFunctionCode(CScriptFunction* f);
ScriptExprNode* BuildArgumentList(CScriptFunction* f, CScriptFunction* callee, const std::string& codes);
// Splits at commas outside parentheses and double quotes.
void SplitArguments(const std::string& text, std::string pieces[], int maxPieces, int* count);
