#include "scripts/definition_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/tools.h"
#include "scripts/script_compiler.h"
#include "scripts/script_program.h"
#include "scripts/text_functions.h"

int g_DefRectEndOffsetX = 0;
int g_DefRectEndOffsetY = 0;
float g_DefRectScale = 1.0f;
CScriptProgram* g_CurrentScriptProgram = nullptr;

namespace {

// Table positions of keywords, ordered by decreasing keyword length with the exchange rule the
// format has always used (for each i, for each j, swap when keyword i is longer than keyword j).
struct KeywordOrder {
  int positions[DEF_MAX_BLOCK_ENTRIES];
  int count;

  void Add(int position) {
    if (count < DEF_MAX_BLOCK_ENTRIES) positions[count++] = position;
  }
  void Sort(const DefinitionKeyword* table) {
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < count; ++j)
        if (strlen(table[positions[i]].keyword) > strlen(table[positions[j]].keyword)) {
          const int t = positions[i];
          positions[i] = positions[j];
          positions[j] = t;
        }
  }
};

bool HasKeyword(const DefinitionKeyword& e) { return e.keyword && e.keyword[0]; }

// True when the text holds a '}' outside double quotes (the comment already cut).
bool ClosesBlock(const char* line) {
  bool inside = false;
  for (const char* p = line; *p; ++p) {
    if (*p == '"') inside = !inside;
    if (*p == '}' && !inside) return true;
  }
  return false;
}

// Opening of a block: lines are read until one holds '{'.
void ReadOpeningBrace(Tools* stream) {
  char line[DEF_LINE_SIZE];
  while (!stream->IsAtEnd()) {
    line[0] = 0;
    stream->ReadLine(line, DEF_LINE_SIZE);
    if (TextHasOpenBrace(line)) return;
  }
}

void StoreIntList(const char* value, int* ints, const char* keyword) {
  if (!strchr(value, ',')) return;
  int count = 0;
  const char* piece = value;
  const char* comma;
  bool cut = false;
  while ((comma = strchr(piece, ',')) != nullptr) {
    if (count >= DEF_INT_LIST_ROW - 2) {
      cut = true;
      break;
    }
    char number[DEF_LINE_SIZE];
    snprintf(number, sizeof number, "%.*s", (int)(comma - piece), piece);
    sscanf(number, "%d", &ints[count++]);
    piece = comma + 1;
  }
  sscanf(piece, "%d", &ints[count]);
  ints[count + 1] = -1;
  if (cut)
    fprintf(stderr, "definition file: list %s holds more than %d ints; the rest is dropped\n", keyword,
            DEF_INT_LIST_ROW - 1);
}

void StoreValue(const DefinitionKeyword& entry, const char* line, int n) {
  const char* const equals = strchr(line, '=');
  if (!equals) return;
  const char* const value = equals + 1;
  switch (entry.kind) {
    case DEFKEY_STRING: {
      if (!entry.stringDest) return;
      const char* const text = QuotedText(line);
      if (!text) {
        fprintf(stderr, "definition file: %s has no quoted text; ignored\n", entry.keyword);
        return;
      }
      const size_t len = strlen(text);
      char* const copy = (char*)malloc(len + 1);
      memcpy(copy, text, len + 1);
      // A keyword given again replaces its text; string destinations own their texts.
      free(entry.stringDest[n]);
      entry.stringDest[n] = copy;
      return;
    }
    case DEFKEY_INT:
      if (entry.intDest) sscanf(value, "%d", &entry.intDest[n]);
      return;
    case DEFKEY_RECT: {
      if (!entry.spriteDest) return;
      SpriteFrame& s = entry.spriteDest[n];
      sscanf(value, "(%f,%f),(%f,%f)", &s.u0, &s.v0, &s.u1, &s.v1);
      s.u1 -= (float)g_DefRectEndOffsetX;
      s.v1 -= (float)g_DefRectEndOffsetY;
      // A scale of 0 would turn every coordinate into infinity; it leaves them unscaled.
      if (g_DefRectScale != 0.0f) {
        s.u0 /= g_DefRectScale;
        s.v0 /= g_DefRectScale;
        s.u1 /= g_DefRectScale;
        s.v1 /= g_DefRectScale;
      }
      s.slot = 1;
      return;
    }
    case DEFKEY_VEC4:
      if (entry.vec4Dest) {
        float* const v = entry.vec4Dest + 4 * n;
        sscanf(value, "(%f,%f,%f,%f)", &v[0], &v[1], &v[2], &v[3]);
      }
      return;
    case DEFKEY_COLOR:
      if (entry.spriteDest) {
        SpriteFrame& s = entry.spriteDest[n];
        sscanf(value, "(%f,%f,%f,%f)", &s.r, &s.g, &s.b, &s.a);
      }
      return;
    case DEFKEY_INT_LIST:
      if (entry.intDest) StoreIntList(value, entry.intDest + DEF_INT_LIST_ROW * n, entry.keyword);
      return;
    case DEFKEY_FLOAT:
      if (entry.floatDest) sscanf(value, "%f", &entry.floatDest[n]);
      return;
    case DEFKEY_VEC3:
      if (entry.floatDest) {
        float* const v = entry.floatDest + 3 * n;
        sscanf(value, "(%f,%f,%f)", &v[0], &v[1], &v[2]);
      }
      return;
    case DEFKEY_VEC4F:
      if (entry.floatDest) {
        float* const v = entry.floatDest + 4 * n;
        sscanf(value, "(%f,%f,%f,%f)", &v[0], &v[1], &v[2], &v[3]);
      }
      return;
    default:
      return;
  }
}

// Reads the lines of one braced block. Sub-block keywords are looked for first; entries match
// by their exact key. element < 0 reads the block without storing anything.
void ReadBlockLines(Tools* stream, const DefinitionKeyword* table, const KeywordOrder* subBlocks,
                    const KeywordOrder& entries, int element) {
  char line[DEF_LINE_SIZE];
  bool closed = false;
  while (!stream->IsAtEnd() && !closed) {
    line[0] = 0;
    stream->ReadLine(line, DEF_LINE_SIZE);
    CutAt(line, '#');
    closed = ClosesBlock(line);

    bool handled = false;
    for (int i = 0; subBlocks && i < subBlocks->count && !handled; ++i) {
      const int pos = subBlocks->positions[i];
      if (!TextContains(line, table[pos].keyword)) continue;
      int n = 0;
      const char* const colon = strchr(line, ':');
      if (colon) sscanf(colon + 1, "%d", &n);
      ReadDefinitionSubBlock(stream, table, pos, n);
      handled = true;
    }
    if (handled) continue;
    for (int i = 0; i < entries.count; ++i) {
      const DefinitionKeyword& entry = table[entries.positions[i]];
      if (!DefinitionKeyMatches(line, entry.keyword)) continue;
      if (element >= 0) StoreValue(entry, line, element);
      break;
    }
  }
}

}  // namespace

void ReadDefinitionBlock(Tools* stream, const DefinitionKeyword* table, int blockPosition) {
  KeywordOrder subBlocks{{}, 0};
  KeywordOrder entries{{}, 0};
  for (int i = blockPosition + 1; table[i].kind != DEFKEY_END && table[i].kind != DEFKEY_BLOCK_END; ++i) {
    if (table[i].kind == DEFKEY_SUBBLOCK) {
      if (HasKeyword(table[i]) && subBlocks.count < DEF_MAX_SUBBLOCK_KEYWORDS) subBlocks.Add(i);
      while (table[i + 1].kind != DEFKEY_END && table[i + 1].kind != DEFKEY_SUBBLOCK_END) ++i;
      if (table[i + 1].kind == DEFKEY_SUBBLOCK_END) ++i;
      continue;
    }
    if (HasKeyword(table[i])) entries.Add(i);
  }
  subBlocks.Sort(table);
  entries.Sort(table);
  ReadOpeningBrace(stream);
  ReadBlockLines(stream, table, &subBlocks, entries, 0);
}

void ReadDefinitionSubBlock(Tools* stream, const DefinitionKeyword* table, int subBlockPosition, int element) {
  KeywordOrder entries{{}, 0};
  for (int i = subBlockPosition + 1; table[i].kind != DEFKEY_END && table[i].kind != DEFKEY_SUBBLOCK_END; ++i)
    if (HasKeyword(table[i]) && entries.count < DEF_MAX_SUBBLOCK_ENTRIES) entries.Add(i);

  // The destinations hold a known number of elements; an index outside them is read and dropped.
  // Without a capacity nothing is known to be safe to write (the table was reported at start).
  const DefinitionKeyword& key = table[subBlockPosition];
  const int capacity = key.intDest ? *key.intDest : 0;
  if (!key.intDest) {
    element = -1;
  } else if (element < 0 || element >= capacity) {
    fprintf(stderr, "definition file: %s:%d is outside 0..%d; ignored\n", key.keyword, element, capacity - 1);
    element = -1;
  }
  ReadOpeningBrace(stream);
  ReadBlockLines(stream, table, nullptr, entries, element);
}

void ReadDefinitionStream(Tools* stream, const DefinitionKeyword* table) {
  for (int i = 0; table[i].kind != DEFKEY_END; ++i)
    if (table[i].kind == DEFKEY_SUBBLOCK && !table[i].intDest)
      fprintf(stderr, "definition file: sub-block keyword %s names no capacity; its blocks are ignored\n",
              table[i].keyword ? table[i].keyword : "");
  KeywordOrder top{{}, 0};
  for (int i = 0; table[i].kind != DEFKEY_END; ++i)
    if ((table[i].kind == DEFKEY_BLOCK || table[i].kind == DEFKEY_SCRIPT) && HasKeyword(table[i]) &&
        top.count < DEF_MAX_TOP_KEYWORDS)
      top.Add(i);
  top.Sort(table);

  // One byte more than a word may hold, so that an over-long word can be told apart.
  char word[DEF_WORD_SIZE + 1];
  while (!stream->IsAtEnd()) {
    word[0] = 0;
    stream->ReadWord(word, sizeof word);
    if (stream->IsAtEnd()) break;
    // A word ended by the CR of a CR LF pair is ended by the whole pair, as with a lone LF.
    if (stream->pos >= 1 && stream->data[stream->pos - 1] == '\r' && stream->pos < stream->size &&
        stream->data[stream->pos] == '\n')
      stream->pos++;
    if (strlen(word) >= DEF_WORD_SIZE) {
      fprintf(stderr, "definition file: a word of more than %d characters is skipped\n", DEF_WORD_SIZE - 1);
      continue;
    }
    if (strchr(word, '#')) {
      // A comment runs to the end of its line; when the word ended the line, it is over.
      const char delimiter = stream->pos > 0 ? stream->data[stream->pos - 1] : 0;
      if (delimiter != '\r' && delimiter != '\n') {
        char rest[DEF_LINE_SIZE];
        stream->ReadLine(rest, DEF_LINE_SIZE);
      }
      continue;
    }
    if (!word[0]) continue;
    for (int i = 0; i < top.count; ++i) {
      const DefinitionKeyword& entry = table[top.positions[i]];
      if (!TextContains(word, entry.keyword)) continue;
      if (entry.kind == DEFKEY_SCRIPT) {
        if (g_CurrentScriptProgram) {
          ReadScriptBlock(stream);
        } else {
          // Without a program the block is still compiled, so that its text is not read as
          // keywords, and then thrown away.
          fprintf(stderr, "definition file: script block %s without a program; ignored\n", entry.keyword);
          CScriptProgram* const scratch = new CScriptProgram;
          g_CurrentScriptProgram = scratch;
          ReadScriptBlock(stream);
          g_CurrentScriptProgram = nullptr;
          delete scratch;
        }
      } else {
        ReadDefinitionBlock(stream, table, top.positions[i]);
      }
      break;
    }
  }
}

// The stream opens game data through the case-insensitive path resolver.
bool ReadDefinitionFile(const DefinitionKeyword* table, const char* path) {
  Tools stream;
  if (!stream.FileOpen(path)) return false;
  ReadDefinitionStream(&stream, table);
  stream.Close();
  return true;
}
