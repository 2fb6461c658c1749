// Compiles, links and runs arbitrary script text against a small host, under a statement
// budget: nothing may crash, hang or touch memory outside the program's own storage.
#include <cstdint>
#include <cstring>

#include "fuzz_stream.h"
#include "scripts/definition_file.h"
#include "scripts/script_compiler.h"
#include "scripts/script_program.h"
#include "scripts/script_runtime.h"

namespace {

float g_Time = 1.0f;
int g_Flag = 0;

int NativeTwice(ScriptVariable* params) { return params[0].intValue * 2; }
float NativeHalf(ScriptVariable* params) { return params[0].floatValue / 2; }
// A null string gives -1, which a script can tell apart from the 0 of an empty one.
int NativeLength(ScriptVariable* params) { return params[0].stringValue ? (int)strlen(params[0].stringValue) : -1; }
float NativeDot(ScriptVariable* params) {
  const float* v = params[0].floatData;
  // The sum reads three floats of 4 bytes each, hence the 12-byte minimum; null or shorter data
  // gives 0. A vector of 1, 2, 3 gives 6.
  return v && params[0].dataBytes >= 12 ? v[0] + v[1] + v[2] : 0.0f;
}

// Two runs, each closed by SCRIPT_BIND_END: variables first, then native prototypes. A native
// fills the int or the float function column to match its declared result.
ScriptBinding g_Bindings[] = {
    {SCRIPT_BIND_FLOAT, "DELTA_T", nullptr, &g_Time, nullptr, nullptr},
    {SCRIPT_BIND_INT, "FLAG", &g_Flag, nullptr, nullptr, nullptr},
    {SCRIPT_BIND_END, nullptr, nullptr, nullptr, nullptr, nullptr},
    {SCRIPT_BIND_NATIVE, "int TWICE(int n)", nullptr, nullptr, NativeTwice, nullptr},
    {SCRIPT_BIND_NATIVE, "float HALF(float v)", nullptr, nullptr, nullptr, NativeHalf},
    {SCRIPT_BIND_NATIVE, "int LENGTH(char* s)", nullptr, nullptr, NativeLength, nullptr},
    {SCRIPT_BIND_NATIVE, "float SUM(vector v)", nullptr, nullptr, nullptr, NativeDot},
    {SCRIPT_BIND_END, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// Four named entries, as many as the floats of the host array below; the -1 entry ends the table.
ScriptThisField g_ThisFields[] = {{2, "THIS.x"}, {2, "THIS.y"}, {1, "THIS.life"}, {2, "THIS.speed"}, {-1, nullptr}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One program serves every input, so each pass has to end in Unload.
  static CScriptProgram* program = new CScriptProgram;
  g_ScriptStatementBudget = 20000;
  Tools stream;
  OpenFuzzStream(&stream, data, size);
  // ReadScriptBlock is handed only the stream; the program to compile into is passed through this
  // global, set just for the call.
  g_CurrentScriptProgram = program;
  ReadScriptBlock(&stream);
  g_CurrentScriptProgram = nullptr;
  stream.Close();
  if (program->Link(g_Bindings, g_ThisFields)) {
    float host[4] = {1.0f, 2.0f, 0.0f, 0.5f};
    program->RunLoop(host);
    // The second pass runs on whatever the first left in host and in the program.
    program->RunLoop(host);
    if (program->entryOpen) program->entryOpen->ExecuteInt(host, nullptr);
    // Running each function directly also reaches those the main loop never calls.
    for (CScriptFunction* f = program->functions; f; f = f->next) f->ExecuteFloat(host, nullptr);
  }
  program->Unload();
  return 0;
}
