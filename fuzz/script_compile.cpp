// Compiles arbitrary text as the braced block of a script keyword (compile only).
#include <cstdint>

#include "fuzz_stream.h"
#include "scripts/definition_file.h"
#include "scripts/script_compiler.h"
#include "scripts/script_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CScriptProgram* program = new CScriptProgram;
  Tools stream;
  OpenFuzzStream(&stream, data, size);
  g_CurrentScriptProgram = program;
  ReadScriptBlock(&stream);
  g_CurrentScriptProgram = nullptr;
  stream.Close();
  program->Unload();
  return 0;
}
