/*
 * Reads a script held as text in a Tools stream, one character at a time. Nearly all movement goes
 * through Step, which moves the position and the line count together, so the line number stays in
 * step with the text. The loops are bounded by AtEnd or an equal test, which makes a stream of the
 * wrong kind behave like one with nothing left. The last three functions start from the saved
 * position, so StreamReadStatementText has to save one at the statement's start before they are
 * used.
 */
#include "scripts/script_stream.h"

#include <cstring>

#include "foundation/tools.h"

static bool AtEnd(const Tools* s) { return s->kind != 2 || s->pos >= s->size; }

// Steps past the character at the position, counting a line end.
static void Step(Tools* s) {
  // Tested before the move, because the question is about the character being left.
  if (s->IsLineEndAt(s->pos)) s->lineCount++;
  s->pos++;
}

int StreamLineNumber(const Tools* stream) { return stream->GetLineCount() + 1; }

void StreamSkipBlanks(Tools* stream) {
  for (;;) {
    if (AtEnd(stream)) return;
    const char c = stream->data[stream->pos];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
    Step(stream);
  }
}

void StreamSkipTo(Tools* stream, char ch) {
  while (!AtEnd(stream) && stream->data[stream->pos] != ch) Step(stream);
}

char StreamReadChar(Tools* stream) {
  if (AtEnd(stream)) return 0;
  const char c = stream->data[stream->pos];
  Step(stream);
  return c;
}

bool StreamReadUntil(Tools* stream, char a, char b, char* out, int outSize) {
  if (outSize > 0) out[0] = 0;
  if (AtEnd(stream)) return false;
  int n = 0;
  while (!AtEnd(stream)) {
    const char c = stream->data[stream->pos];
    if (c == a || c == b) {
      Step(stream);
      if (outSize > 0) out[n] = 0;
      return c != b;
    }
    // Keeps one byte free for the closing zero; excess characters are still stepped past.
    if (n < outSize - 1) out[n++] = c;
    Step(stream);
  }
  if (outSize > 0) out[n] = 0;
  return true;
}

bool StreamReadBetween(Tools* stream, char a, char b, char* out, int outSize) {
  if (outSize > 0) out[0] = 0;
  if (AtEnd(stream)) return true;
  while (!AtEnd(stream) && stream->data[stream->pos] != a && stream->data[stream->pos] != b) Step(stream);
  if (AtEnd(stream)) return true;
  if (stream->data[stream->pos] == b) return false;
  Step(stream);
  // With b given as both stop characters the result says nothing new, so it is ignored.
  StreamReadUntil(stream, b, b, out, outSize);
  return true;
}

void StreamReadStatementText(Tools* stream, char* out) {
  stream->SavePosition();
  int n = 0;
  int depth = 0;
  while (!AtEnd(stream)) {
    const char c = stream->data[stream->pos];
    if (depth <= 0 && (c == '\r' || c == '\n')) {
      Step(stream);
      if (c == '\r' && !AtEnd(stream) && stream->data[stream->pos] == '\n') Step(stream);
      break;
    }
    if (c == '(') depth++;
    if (c == ')') depth--;
    // Only the copy is cut: depth goes on being tracked, so an overlong statement still ends at
    // its own ';'.
    if (n < SCRIPT_STATEMENT_SIZE - 1) out[n++] = c;
    Step(stream);
    if (depth <= 0 && c == ';') break;
  }
  out[n] = 0;
}

bool StreamHeaderEndsWithSemicolon(Tools* stream) {
  int depth = 0;
  for (unsigned p = stream->savedPos; stream->kind == 2 && p < stream->size; ++p) {
    const char c = stream->data[p];
    if (c == '(') depth++;
    if (c == ')') depth--;
    if (depth <= 0 && c == ';') return true;
    if (depth <= 0 && c == '{') return false;
  }
  return false;
}

void StreamSkipPastCondition(Tools* stream) {
  stream->RestorePosition();
  StreamSkipTo(stream, '(');
  int depth = 0;
  while (!AtEnd(stream)) {
    const char c = StreamReadChar(stream);
    if (c == '(') depth++;
    if (c == ')' && --depth == 0) return;
  }
}

void StreamSkipPastElse(Tools* stream) {
  stream->RestorePosition();
  while (!AtEnd(stream)) {
    // AtEnd has shown pos to be below size, so the subtraction cannot wrap, and the length test
    // keeps memcmp inside the data.
    if (stream->size - stream->pos >= 4 && memcmp(stream->data + stream->pos, "else", 4) == 0) {
      for (int i = 0; i < 4; ++i) Step(stream);
      return;
    }
    Step(stream);
  }
}
