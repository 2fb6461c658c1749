// Run-time state shared by the interpreter and the evaluators: the stop flag of the current
// call chain, its statement budget and nesting depth, and the fault report.
#pragma once

struct CScriptFunction;
struct ScriptVariable;

// Statements one outermost call may run (nested calls included) before it is stopped.
constexpr long SCRIPT_STATEMENT_BUDGET = 1000000;
constexpr int SCRIPT_MAX_CALL_DEPTH = 64;

extern bool g_ScriptAbort;
extern long g_ScriptStatementsLeft;
extern int g_ScriptCallDepth;
extern int g_ScriptFaultCount;  // faults reported so far (tests read it)

// Stops the current call chain; the first fault of a function is reported on stderr.
void ScriptFault(CScriptFunction* f, const char* what, int value);

// The global, parameter or local that a code letter and number name; null when none.
ScriptVariable* ScriptVariableByCode(CScriptFunction* f, char letter, int number);
