#include "scripts/definition_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/tools.h"
#include "scripts/definition_numbers.h"
#include "scripts/script_compiler.h"
#include "scripts/script_messages.h"
#include "scripts/script_program.h"
#include "scripts/shown_value.h"
#include "scripts/text_functions.h"

int g_DefRectEndOffsetX = 0;
int g_DefRectEndOffsetY = 0;
float g_DefRectScale = 1.0f;
CScriptProgram* g_CurrentScriptProgram = nullptr;

namespace {

// The file being read, named by every line about it; whether a block left open by its end was
// reported (once a file: the blocks around it are open too); whether the line being stored is
// the last of a file that ends inside its block, whose value may be cut and is not reported
// (the cut is).
struct ReadingFile {
  const char* name;
  bool openBlockReported;
  bool lastLineOfCut;
};
ReadingFile s_Reading = {nullptr, false, false};

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  if (s_Reading.lastLineOfCut) return;
  va_list arguments;
  va_start(arguments, format);
  PrintSourceLine(s_Reading.name ? s_Reading.name : "definition file", format, arguments);
  va_end(arguments);
}

// The name of an entry in messages: its keyword, after the sub-block's "KEY:n" inside one.
struct EntryName {
  char text[160];
  EntryName(const char* subBlock, int element, const char* keyword) {
    if (subBlock)
      snprintf(text, sizeof text, "%s:%d %s", subBlock, element, keyword);
    else
      snprintf(text, sizeof text, "%s", keyword);
  }
};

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

// True when the text holds a '}' outside double quotes (the comment already cut): a '}' in a
// comment or in a quoted text would otherwise end the block there and read its remaining lines
// as top-level words.
bool ClosesBlock(const char* line) {
  bool inside = false;
  for (const char* p = line; *p; ++p) {
    if (*p == '"') inside = !inside;
    if (*p == '}' && !inside) return true;
  }
  return false;
}

// Opening of a block: lines are read until one holds '{'.
bool ReadOpeningBrace(Tools* stream) {
  char line[DEF_LINE_SIZE];
  while (!stream->IsAtEnd()) {
    line[0] = 0;
    stream->ReadLine(line, DEF_LINE_SIZE);
    if (TextHasOpenBrace(line)) return true;
  }
  return false;
}

// A file that ends inside a block has most likely been cut short.
void ReportOpenBlock(const char* keyword, int element, bool opened) {
  if (s_Reading.openBlockReported) return;
  s_Reading.openBlockReported = true;
  char name[160];
  if (element >= 0)
    snprintf(name, sizeof name, "%s:%d", keyword, element);
  else
    snprintf(name, sizeof name, "%s", keyword);
  Say("the file ends inside %s (%s); it may be cut short", name, opened ? "no closing '}'" : "no '{'");
}

// Reads the pieces of a list into ints (a piece without a number leaves its int as it was); false
// when a piece holds a number that is not finite or beyond the int range.
bool ReadIntPieces(const char* value, int* ints, int* count, bool* cut, const char* name) {
  const char* piece = value;
  const char* comma;
  while (true) {
    comma = strchr(piece, ',');
    if (comma && *count >= DEF_INT_LIST_ROW - 2) {
      *cut = true;
      comma = nullptr;
    }
    char number[DEF_LINE_SIZE];
    snprintf(number, sizeof number, "%.*s", comma ? (int)(comma - piece) : (int)strlen(piece), piece);
    const char* text = number;
    const NumberStatus status = ReadCheckedInt(&text, &ints[*count]);
    if (status == NumberStatus::NotFinite || status == NumberStatus::OutOfRange) {
      Say("%s %s: the piece %s %s; the list is ignored", name, ShownValue(value).text, ShownValue(number).text,
          NumberFault(status));
      return false;
    }
    ++*count;
    if (!comma) return true;
    piece = comma + 1;
  }
}

// A list holds at most one row of ints, its ending -1 included, also at block level: no table
// gives the size of a destination, and a longer list would write past it into whatever follows.
void StoreIntList(const char* value, int* ints, const char* name) {
  if (!strchr(value, ',')) return;
  int read[DEF_INT_LIST_ROW];
  memcpy(read, ints, sizeof read);
  int count = 0;
  bool cut = false;
  if (!ReadIntPieces(value, read, &count, &cut, name)) return;
  read[count] = -1;
  memcpy(ints, read, sizeof read);
  if (cut) Say("list %s holds more than %d ints; the rest is dropped", name, DEF_INT_LIST_ROW - 1);
}

// A value of numbers in a form ("(n,n,n)"): the numbers read before the first that does not
// match its form are stored, the others keep their values.
bool ReadForm(const char* value, const char* form, float* values, const char* name) {
  const NumberStatus status = ReadFloatForm(value, form, values);
  if (status == NumberStatus::Read) return true;
  if (status == NumberStatus::Missing)
    Say("%s %s is not of the form %s; ignored", name, ShownValue(value).text, form);
  else
    Say("%s %s %s; ignored", name, ShownValue(value).text, NumberFault(status));
  return false;
}

void StoreValue(const DefinitionKeyword& entry, const char* line, int n, const char* subBlock) {
  const char* const equals = strchr(line, '=');
  if (!equals) return;
  const char* const value = equals + 1;
  const EntryName name(subBlock, n, entry.keyword);
  switch (entry.kind) {
    case DEFKEY_STRING: {
      if (!entry.stringDest) return;
      const char* const text = QuotedText(line);
      if (!text) {
        Say("%s has no quoted text; ignored", name.text);
        return;
      }
      const size_t len = strlen(text);
      char* const copy = (char*)malloc(len + 1);
      memcpy(copy, text, len + 1);
      // A keyword given again replaces its text; string destinations own their texts, and the
      // text replaced here would otherwise be lost with nothing left to free it.
      free(entry.stringDest[n]);
      entry.stringDest[n] = copy;
      return;
    }
    case DEFKEY_INT: {
      if (!entry.intDest) return;
      const char* text = value;
      const NumberStatus status = ReadCheckedInt(&text, &entry.intDest[n]);
      if (status != NumberStatus::Read)
        Say("%s %s %s; %d kept", name.text, ShownValue(value).text, NumberFault(status), entry.intDest[n]);
      return;
    }
    case DEFKEY_RECT: {
      if (!entry.spriteDest) return;
      // Stored whole or not at all: converting a rectangle whose second corner did not read
      // would take the offsets and the scale off that corner's old, converted values again.
      float v[4];
      if (!ReadForm(value, "(n,n),(n,n)", v, name.text)) return;
      SpriteFrame& s = entry.spriteDest[n];
      s.u0 = v[0];
      s.v0 = v[1];
      s.u1 = v[2] - (float)g_DefRectEndOffsetX;
      s.v1 = v[3] - (float)g_DefRectEndOffsetY;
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
      if (entry.vec4Dest) ReadForm(value, "(n,n,n,n)", entry.vec4Dest + 4 * n, name.text);
      return;
    case DEFKEY_COLOR:
      if (entry.spriteDest) {
        SpriteFrame& s = entry.spriteDest[n];
        float v[4] = {s.r, s.g, s.b, s.a};
        ReadForm(value, "(n,n,n,n)", v, name.text);
        s.r = v[0];
        s.g = v[1];
        s.b = v[2];
        s.a = v[3];
      }
      return;
    case DEFKEY_INT_LIST:
      if (entry.intDest) StoreIntList(value, entry.intDest + DEF_INT_LIST_ROW * n, name.text);
      return;
    case DEFKEY_FLOAT:
      if (entry.floatDest) ReadForm(value, "n", entry.floatDest + n, name.text);
      return;
    case DEFKEY_VEC3:
      if (entry.floatDest) ReadForm(value, "(n,n,n)", entry.floatDest + 3 * n, name.text);
      return;
    case DEFKEY_VEC4F:
      if (entry.floatDest) ReadForm(value, "(n,n,n,n)", entry.floatDest + 4 * n, name.text);
      return;
    default:
      return;
  }
}

void ReadSubBlock(Tools* stream, const DefinitionKeyword* table, int subBlockPosition, int element, bool readable);

// Reads the lines of one braced block. Sub-block keywords are looked for first; entries match
// by their exact key. element < 0 reads the block without storing anything; inside a sub-block,
// subBlock names its keyword for messages. False when the file ended before the block's '}'.
bool ReadBlockLines(Tools* stream, const DefinitionKeyword* table, const KeywordOrder* subBlocks,
                    const KeywordOrder& entries, int element, const char* subBlock) {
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
      bool readable = true;
      if (const char* const colon = strchr(line, ':')) {
        const char* text = colon + 1;
        const NumberStatus status = ReadCheckedInt(&text, &n);
        if (status == NumberStatus::NotFinite || status == NumberStatus::OutOfRange) {
          Say("%s:%s %s; ignored", table[pos].keyword, ShownValue(colon + 1).text, NumberFault(status));
          readable = false;
        }
      }
      ReadSubBlock(stream, table, pos, n, readable);
      handled = true;
    }
    if (handled) continue;
    for (int i = 0; i < entries.count; ++i) {
      const DefinitionKeyword& entry = table[entries.positions[i]];
      if (!DefinitionKeyMatches(line, entry.keyword)) continue;
      s_Reading.lastLineOfCut = !closed && stream->IsAtEnd();
      if (element >= 0) StoreValue(entry, line, element, subBlock);
      s_Reading.lastLineOfCut = false;
      break;
    }
  }
  return closed;
}

// A sub-block whose index did not read (reported already) is read and dropped.
void ReadSubBlock(Tools* stream, const DefinitionKeyword* table, int subBlockPosition, int element, bool readable) {
  KeywordOrder entries{{}, 0};
  for (int i = subBlockPosition + 1; table[i].kind != DEFKEY_END && table[i].kind != DEFKEY_SUBBLOCK_END; ++i)
    if (HasKeyword(table[i]) && entries.count < DEF_MAX_SUBBLOCK_ENTRIES) entries.Add(i);

  // The destinations hold a known number of elements; an index outside them is read and dropped.
  // Without a capacity nothing is known to be safe to write (the table was reported at start).
  const DefinitionKeyword& key = table[subBlockPosition];
  const int given = element;
  const int capacity = key.intDest ? *key.intDest : 0;
  if (!key.intDest || !readable) {
    element = -1;
  } else if (element < 0 || element >= capacity) {
    Say("%s:%d is outside 0..%d; ignored", key.keyword, element, capacity - 1);
    element = -1;
  }
  const bool opened = ReadOpeningBrace(stream);
  if (!ReadBlockLines(stream, table, nullptr, entries, element, key.keyword))
    ReportOpenBlock(key.keyword, given, opened);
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
  const bool opened = ReadOpeningBrace(stream);
  if (!ReadBlockLines(stream, table, &subBlocks, entries, 0, nullptr))
    ReportOpenBlock(table[blockPosition].keyword, -1, opened);
}

void ReadDefinitionSubBlock(Tools* stream, const DefinitionKeyword* table, int subBlockPosition, int element) {
  ReadSubBlock(stream, table, subBlockPosition, element, true);
}

void ReadDefinitionStream(Tools* stream, const DefinitionKeyword* table, const char* name) {
  s_Reading = {name, false, false};
  for (int i = 0; table[i].kind != DEFKEY_END; ++i)
    if (table[i].kind == DEFKEY_SUBBLOCK && !table[i].intDest)
      Say("sub-block keyword %s names no capacity; its blocks are ignored", table[i].keyword ? table[i].keyword : "");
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
    // The lines of a script block read next are said by their number in the file.
    stream->FinishWordLine();
    if (strlen(word) >= DEF_WORD_SIZE) {
      Say("a word of more than %d characters is skipped", DEF_WORD_SIZE - 1);
      continue;
    }
    if (strchr(word, '#')) {
      // A comment runs to the end of its line; when the word ended the line, it is over: reading
      // a line then would swallow the next line, which may open a block.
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
          g_CurrentScriptProgram->SetSourceName(name);
          ReadScriptBlock(stream);
        } else {
          // Without a program the block is still compiled, so that its text is not read as
          // keywords, and then thrown away.
          Say("script block %s without a program; ignored", entry.keyword);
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
  s_Reading = {nullptr, false, false};
}

// The stream opens game data through the case-insensitive path resolver.
bool ReadDefinitionFile(const DefinitionKeyword* table, const char* path) {
  Tools stream;
  if (!stream.FileOpen(path)) return false;
  ReadDefinitionStream(&stream, table, path);
  stream.Close();
  return true;
}
