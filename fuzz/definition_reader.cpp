// The definition-file reader over arbitrary text, against a table that uses every value kind,
// sub-blocks with a capacity and a script block.
#include <cstdint>
#include <cstdlib>

#include "fuzz_stream.h"
#include "scripts/definition_file.h"
#include "scripts/script_program.h"

namespace {

// Runs one input through ReadDefinitionStream with a table whose rows point into a Destinations on
// the stack. Rows directly in the block and rows inside its BOX sub-block share the same arrays,
// so both levels are given the same storage. The script row has no pointer of its own; its program
// is handed over through g_CurrentScriptProgram, which is set only around the read.
struct Destinations {
  char* strings[4];
  int ints[4];
  SpriteFrame sprites[4];
  float vec4[16];
  int lists[4 * DEF_INT_LIST_ROW];
  float floats[16];
  // The BOX row points here. The value 4 set below matches the four strings, ints and sprites, and
  // the four groups of four in vec4 and floats, so raising it needs larger arrays.
  int capacity;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One program serves all runs, so it is unloaded before each return.
  static CScriptProgram* program = new CScriptProgram;
  // Zeroed so that strings the input never fills stay null, which free accepts at the end.
  Destinations d{};
  d.capacity = 4;
  const DefinitionKeyword table[] = {
      {DEFKEY_BLOCK, "BLOC", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_STRING, "S", d.strings, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_INT, "I", nullptr, d.ints, nullptr, nullptr, nullptr},
      {DEFKEY_KEY4, "K4", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_KEY5, "K5", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_RECT, "R", nullptr, nullptr, d.sprites, nullptr, nullptr},
      {DEFKEY_VEC4, "V4", nullptr, nullptr, nullptr, d.vec4, nullptr},
      {DEFKEY_COLOR, "C", nullptr, nullptr, d.sprites, nullptr, nullptr},
      {DEFKEY_INT_LIST, "L", nullptr, d.lists, nullptr, nullptr, nullptr},
      {DEFKEY_FLOAT, "F", nullptr, nullptr, nullptr, nullptr, d.floats},
      {DEFKEY_VEC3, "P", nullptr, nullptr, nullptr, nullptr, d.floats},
      {DEFKEY_VEC4F, "Q", nullptr, nullptr, nullptr, nullptr, d.floats},
      {DEFKEY_SUBBLOCK, "BOX", nullptr, &d.capacity, nullptr, nullptr, nullptr},
      {DEFKEY_STRING, "S", d.strings, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_INT, "I", nullptr, d.ints, nullptr, nullptr, nullptr},
      {DEFKEY_RECT, "R", nullptr, nullptr, d.sprites, nullptr, nullptr},
      {DEFKEY_VEC4, "V4", nullptr, nullptr, nullptr, d.vec4, nullptr},
      {DEFKEY_COLOR, "C", nullptr, nullptr, d.sprites, nullptr, nullptr},
      {DEFKEY_INT_LIST, "L", nullptr, d.lists, nullptr, nullptr, nullptr},
      {DEFKEY_FLOAT, "F", nullptr, nullptr, nullptr, nullptr, d.floats},
      {DEFKEY_VEC3, "P", nullptr, nullptr, nullptr, nullptr, d.floats},
      {DEFKEY_VEC4F, "Q", nullptr, nullptr, nullptr, nullptr, d.floats},
      {DEFKEY_SUBBLOCK_END, "BOX", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_BLOCK_END, "BLOC", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_SCRIPT, "PROG", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  Tools stream;
  // The copy gets a newline and a NUL that the size leaves out: 10 input bytes make a 12-byte
  // buffer and a stream size of 10.
  OpenFuzzStream(&stream, data, size);
  g_CurrentScriptProgram = program;
  ReadDefinitionStream(&stream, table);
  g_CurrentScriptProgram = nullptr;
  stream.Close();
  program->Unload();
  for (char* s : d.strings) free(s);
  return 0;
}
