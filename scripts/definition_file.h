// Reader of keyword definition files: a table of keywords, each with the kind of value it takes
// and the address the value goes to, is read against a file. Script keywords hand their braced
// block to the behaviour-script compiler, which fills g_CurrentScriptProgram.
#pragma once

#include <cstdint>

#include "scripts/sprite_frame.h"

struct Tools;
struct CScriptProgram;

enum {
  DEFKEY_END = 0,
  DEFKEY_BLOCK = 1,
  DEFKEY_STRING = 2,
  DEFKEY_INT = 3,
  DEFKEY_KEY4 = 4,  // accepted, stores nothing
  DEFKEY_KEY5 = 5,  // accepted, stores nothing
  DEFKEY_BLOCK_END = 6,
  DEFKEY_SUBBLOCK = 7,
  DEFKEY_SUBBLOCK_END = 8,
  DEFKEY_RECT = 9,
  DEFKEY_VEC4 = 10,
  DEFKEY_COLOR = 11,
  DEFKEY_INT_LIST = 12,
  DEFKEY_SCRIPT = 13,
  DEFKEY_FLOAT = 14,
  DEFKEY_VEC3 = 15,
  DEFKEY_VEC4F = 16,
};

// One entry of a keyword table. Only the destination that the kind uses need be set.
// A string destination holds null or a malloc'd text, which a later value for it frees.
// A sub-block keyword (kind 7) points intDest at the number of elements its destinations hold;
// an element outside 0..capacity - 1 is read and dropped. A table whose sub-block keyword names
// no capacity is reported once when a file is read against it, and those sub-blocks are dropped.
#pragma pack(push, 1)
struct DefinitionKeyword {
  uint8_t kind;
  const char* keyword;
  char** stringDest;
  int* intDest;
  SpriteFrame* spriteDest;
  float* vec4Dest;
  float* floatDest;
};
#pragma pack(pop)

// Limits of the format.
constexpr int DEF_LINE_SIZE = 512;
constexpr int DEF_WORD_SIZE = 512;
constexpr int DEF_MAX_TOP_KEYWORDS = 128;
constexpr int DEF_MAX_SUBBLOCK_KEYWORDS = 128;
constexpr int DEF_MAX_BLOCK_ENTRIES = 256;
constexpr int DEF_MAX_SUBBLOCK_ENTRIES = 64;
constexpr int DEF_INT_LIST_ROW = 32;  // ints in one list, the ending -1 included

// Reader settings, kept between reads.
extern int g_DefRectEndOffsetX;
extern int g_DefRectEndOffsetY;
extern float g_DefRectScale;
extern CScriptProgram* g_CurrentScriptProgram;

// Reads the whole file against the table; false when the file does not open.
bool ReadDefinitionFile(const DefinitionKeyword* table, const char* path);
// Reads from an open stream (the same as ReadDefinitionFile after opening). Every line on stderr
// about the text names it by `name` ("definition file" when null), and so do the lines of a
// script compiled from it. A value that does not read as its kind (a number that is not finite
// or beyond its type's range, fewer numbers than the form holds) gets one such line; the numbers
// before the fault are stored (a rectangle only whole) and the rest keep what they held.
void ReadDefinitionStream(Tools* stream, const DefinitionKeyword* table, const char* name = nullptr);
void ReadDefinitionBlock(Tools* stream, const DefinitionKeyword* table, int blockPosition);
void ReadDefinitionSubBlock(Tools* stream, const DefinitionKeyword* table, int subBlockPosition, int element);
