/*
 * Searches, cuts and edits lines of definition and script text. Functions that return a piece of a
 * line copy it through CopyRange into one of two static buffers, so a result lasts only until the
 * next call that uses the same buffer. The two functions for the sides of an operator return heap
 * blocks instead, which the caller frees. The in-place edits never lengthen the text, so they need
 * no buffer size.
 */
#include "scripts/text_functions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scripts/script_numbers.h"

char g_TextScratch[TEXT_SCRATCH_SIZE];
static char s_WideScratch[TEXT_WIDE_SIZE];

const char* const g_ScriptOperatorTable[11] = {"", "==", "<=", ">=", "<", ">", "++", "--", "+=", "-=", "="};

bool TextContains(const char* text, const char* part) {
  // An empty text holds nothing here, not even an empty part, which strstr would find at its
  // start.
  if (!text || !*text) return false;
  return strstr(text, part) != nullptr;
}

int TextFind(const char* text, const char* part) {
  if (!text || !*text) return -1;
  const char* const at = strstr(text, part);
  return at ? (int)(at - text) : -1;
}

bool TextContainsOutsideQuotes(const char* text, const char* part) {
  if (!text || !*text) return false;
  const size_t n = strlen(part);
  bool inside = false;
  for (const char* p = text; *p; ++p) {
    // The state flips before the comparison, so an opening quote already counts as inside and a
    // closing one as outside. Only the start of a match is tested.
    if (*p == '"') inside = !inside;
    if (!inside && strncmp(p, part, n) == 0) return true;
  }
  return false;
}

bool TextStartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }
bool TextHasOpenBrace(const char* text) { return strchr(text, '{') != nullptr; }
bool TextHasCloseBrace(const char* text) { return strchr(text, '}') != nullptr; }

// Compares what is left of the first ':' or '=' once all blanks are gone: "Max Size = 4" becomes
// "MaxSize=4", then "MaxSize". A key that itself holds a blank can therefore not match.
bool DefinitionKeyMatches(const char* line, const char* key) {
  char bare[TEXT_SCRATCH_SIZE];
  int n = 0;
  for (const char* p = line; *p && n < TEXT_SCRATCH_SIZE - 1; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') continue;
    bare[n++] = *p;
  }
  bare[n] = 0;
  CutAt(bare, ':');
  CutAt(bare, '=');
  return strcmp(bare, key) == 0;
}

// Copies text[from, to) into a buffer of the given size, cut to fit.
static const char* CopyRange(char* out, int outSize, const char* from, const char* to) {
  int n = (int)(to - from);
  // Keeps one byte for the terminator, so 512 bytes hold at most 511 characters.
  if (n > outSize - 1) n = outSize - 1;
  if (n < 0) n = 0;
  memcpy(out, from, (size_t)n);
  out[n] = 0;
  return out;
}

const char* QuotedText(const char* text) {
  const char* const a = strchr(text, '"');
  if (!a) return nullptr;
  const char* const b = strchr(a + 1, '"');
  if (!b) return nullptr;
  return CopyRange(g_TextScratch, TEXT_SCRATCH_SIZE, a + 1, b);
}

const char* TextInQuotes(const char* text) {
  const char* const a = strchr(text, '"');
  if (!a) return nullptr;
  const char* b = strchr(a + 1, '"');
  // Unlike QuotedText, a missing closing quote is accepted and the result runs to the end of the
  // text.
  if (!b) b = a + 1 + strlen(a + 1);
  return CopyRange(g_TextScratch, TEXT_SCRATCH_SIZE, a + 1, b);
}

const char* TextInParens(const char* text) {
  const char* const a = strchr(text, '(');
  if (!a) return nullptr;
  const char* b = strchr(a + 1, ')');
  if (!b) b = a + 1 + strlen(a + 1);
  return CopyRange(g_TextScratch, TEXT_SCRATCH_SIZE, a + 1, b);
}

// Index of the closer matching the first opener, with its opener index; -1 when absent or open.
static int MatchingIndex(const char* text, char open, char close, int* openAt) {
  const char* const a = strchr(text, open);
  if (!a) return -1;
  int depth = 0;
  for (const char* p = a; *p; ++p) {
    if (*p == open) depth++;
    // The first opener has already raised the depth to 1, so 0 is reached at its own closer:
    // "a(b(c)d)e" gives opener 1 and closer 7, and Nested copies "b(c)d".
    if (*p == close && --depth == 0) {
      *openAt = (int)(a - text);
      return (int)(p - text);
    }
  }
  return -1;
}

static const char* Nested(const char* text, char open, char close, char* out, int outSize) {
  int openAt = 0;
  const int closeAt = MatchingIndex(text, open, close, &openAt);
  if (closeAt < 0) return nullptr;
  return CopyRange(out, outSize, text + openAt + 1, text + closeAt);
}

const char* TextInNestedParens(const char* text) { return Nested(text, '(', ')', g_TextScratch, TEXT_SCRATCH_SIZE); }
const char* TextInNestedBrackets(const char* text) {
  return Nested(text, '[', ']', g_TextScratch, TEXT_SCRATCH_SIZE);
}
const char* WideTextInNestedParens(const char* text) { return Nested(text, '(', ')', s_WideScratch, TEXT_WIDE_SIZE); }
const char* WideTextInNestedBrackets(const char* text) {
  return Nested(text, '[', ']', s_WideScratch, TEXT_WIDE_SIZE);
}
const char* WideTextInQuotes(const char* text) {
  const char* const a = strchr(text, '"');
  if (!a) return nullptr;
  const char* const b = strchr(a + 1, '"');
  if (!b) return nullptr;
  return CopyRange(s_WideScratch, TEXT_WIDE_SIZE, a + 1, b);
}

int ClosingParenIndex(const char* text) {
  int openAt = 0;
  return MatchingIndex(text, '(', ')', &openAt);
}

// Goes by the order of the list, not by the position in the text. The two-character operators come
// first because "<=" also contains "<": "a <= b" gives 2, its index in g_ScriptOperatorTable.
int ComparisonOperatorKind(const char* text) {
  static const char* const kinds[] = {"==", "<=", ">=", "<", ">"};
  for (int i = 0; i < 5; ++i)
    if (strstr(text, kinds[i])) return i + 1;
  return 0;
}

char* OperatorLeftSide(const char* text) {
  char* const out = (char*)calloc(256, 1);
  while (*text == '\t') ++text;
  const char* p = text;
  for (; *p; ++p) {
    if (*p == '=' || *p == '<' || *p == '>') break;
    // A lone sign belongs to the operand: "a+1 < b" gives "a+1 " with its blank, while "i++" stops
    // at the operator and gives "i".
    if ((*p == '+' || *p == '-') && (p[1] == '=' || p[1] == *p)) break;
  }
  CopyRange(out, 256, text, p);
  return out;
}

char* OperatorRightSide(const char* text) {
  char* const out = (char*)calloc(256, 1);
  const char* p = strpbrk(text, "=<>");
  // The block is zeroed, so a text without '=', '<' or '>', such as "i++;", gives an empty string
  // that still has to be freed.
  if (!p) return out;
  ++p;
  // Passes the second character of a comparison: "a <= b;" gives " b".
  if (*p == '=') ++p;
  const char* end = strchr(p, ';');
  if (!end) end = p + strlen(p);
  CopyRange(out, 256, p, end);
  return out;
}

void RemoveBlanks(char* text) {
  char* out = text;
  for (const char* in = text; *in; ++in)
    if (*in != ' ' && *in != '\t' && *in != '\r' && *in != '\n') *out++ = *in;
  *out = 0;
}

void RemoveBlanksOutsideQuotes(char* text) {
  char* out = text;
  bool inside = false;
  for (const char* in = text; *in; ++in) {
    if (*in == '"') inside = !inside;
    if (!inside && (*in == ' ' || *in == '\t' || *in == '\r' || *in == '\n')) continue;
    *out++ = *in;
  }
  *out = 0;
}

void TabsToBlanks(char* text) {
  char* out = text;
  for (const char* in = text; *in; ++in) {
    // Line ends are dropped rather than turned into blanks.
    if (*in == '\r' || *in == '\n') continue;
    *out++ = *in == '\t' ? ' ' : *in;
  }
  *out = 0;
}

void RemoveNewlines(char* text) {
  char* out = text;
  for (const char* in = text; *in; ++in)
    if (*in != '\n') *out++ = *in;
  *out = 0;
}

void CutAt(char* text, char ch) {
  char* const at = strchr(text, ch);
  if (at) *at = 0;
}

int IndexOfChar(const char* text, char ch) {
  const char* const at = strchr(text, ch);
  return at ? (int)(at - text) : -1;
}

// With '[' as ch, "float *speed[3]" gives 7, the 's' after the star. A blank directly before ch
// stops the walk at once, and the result is the index of ch itself.
int NameStart(const char* text, char ch) {
  const char* const at = strrchr(text, ch);
  if (!at) return -1;
  int i = (int)(at - text);
  while (i > 0) {
    const char c = text[i - 1];
    if (c == ' ' || c == '*' || c == '\t') break;
    if (c == '=') break;
    --i;
  }
  return i;
}

// Without a blank the whole text is the last word, hence 0; after a trailing blank the result is
// the index of the terminator.
int AfterLastBlank(const char* text) {
  const char* const at = strrchr(text, ' ');
  return at ? (int)(at - text) + 1 : 0;
}

bool IsDeclarationText(const char* text) {
  static const char* const words[] = {"float", "int", "vector", "matrix", "char *", "char*"};
  for (const char* w : words)
    if (strstr(text, w)) return true;
  return false;
}

int OperatorIndex(const char* text) {
  if (!strchr(text, ';')) return -1;
  // "=" is tried last because "+=" and "-=" contain it: "n += 2;" gives 8, "n = 2;" gives 10.
  for (int i = 6; i <= 10; ++i)
    if (strstr(text, g_ScriptOperatorTable[i])) return i;
  return -1;
}

// Searches a copy without the quoted parts, so neither an operator nor a ';' inside a string
// counts: s = "a+=b"; is searched as s = ; and gives 10.
int OperatorIndexOutsideQuotes(const char* text) {
  char copy[TEXT_WIDE_SIZE];
  int n = 0;
  bool inside = false;
  for (const char* p = text; *p && n < TEXT_WIDE_SIZE - 1; ++p) {
    if (*p == '"') {
      inside = !inside;
      continue;
    }
    if (!inside) copy[n++] = *p;
  }
  copy[n] = 0;
  return OperatorIndex(copy);
}

// On "1,2,3" successive calls starting at 0 leave the position at 2, 4 and 5. A field too long for
// the buffer is cut, but the position still moves past all of it.
const char* SplitCommaField(const char* text, int* position) {
  const int len = (int)strlen(text);
  int p = *position;
  if (p > len) p = len;
  const char* const start = text + p;
  const char* end = strchr(start, ',');
  if (!end) end = text + len;
  CopyRange(s_WideScratch, TEXT_WIDE_SIZE, start, end);
  *position = (int)(end - text) + (*end == ',' ? 1 : 0);
  return s_WideScratch;
}

// The text must not lie in s_WideScratch: SplitCommaField writes each field and its terminator to
// the start of that buffer.
void ParseVectorText(const char* text, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  int position = 0;
  const int len = (int)strlen(text);
  for (int i = 0; i < 3 && position < len; ++i) {
    const char* const field = SplitCommaField(text, &position);
    ReadScriptFloat(field, &out[i], 0.0f);
  }
}
