/*
 * Answers questions about a range of code text given as start and length, and turns ranges into
 * numbers and ints into text. The two classifiers share one flag builder and the two decimal
 * readers one digit loop. Null text counts as an empty range throughout, and the static text
 * buffer is the only state that outlives a call.
 */
#include "scripts/code_text_utilities.h"

#include <cmath>
#include <cstring>

#include "scripts/code_text_scan.h"

namespace {

char s_RangeText[512];

bool EnclosedByParens(const char* text, int start, int end) {
  // Comparing the match with the last index rejects "(a)+(b)", whose first '(' closes at index 2
  // and not at 6.
  return end - start >= 2 && text[start] == '(' && code_text::MatchParen(text, start, end) == end - 1;
}

int FlagsOf(const char* text, int start, int length, const char* characters, int firstBit) {
  if (!text || length <= 0) return 0;
  const int end = start + length;
  int flags = EnclosedByParens(text, start, end) ? 1 : 0;
  for (int k = 0; characters[k]; ++k)
    for (int i = start; i < end; ++i)
      if (text[i] == characters[k]) {
        flags |= 1 << (firstBit + k);
        break;
      }
  return flags;
}

// The digits of the range as one number, in 32-bit arithmetic that wraps as the machine's does
// (a signed overflow would be undefined); `afterDot` counts the characters after a '.'.
unsigned DigitValue(const char* text, int start, int length, int* afterDot) {
  unsigned value = 0;
  bool dot = false;
  *afterDot = 0;
  for (int i = start; text && i < start + length; ++i) {
    if (text[i] == '.') {
      dot = true;
      continue;
    }
    value = value * 10u + (unsigned)(text[i] - '0');
    if (dot) ++*afterDot;
  }
  return value;
}

}  // namespace

int ClassifyExpressionText(const char* text, int start, int length) {
  return FlagsOf(text, start, length, "+-*/%^|", 1);
}

int ClassifyConditionText(const char* text, int start, int length) {
  return FlagsOf(text, start, length, "|&", 1);
}

int FindCharInRange(const char* text, int start, int length, char ch) {
  for (int i = start; text && i < start + length; ++i)
    if (text[i] == ch) return i;
  return -1;
}

int FindComparisonLetter(const char* text, int start, int length) {
  for (int i = start; text && i < start + length; ++i)
    if (text[i] >= 'a' && text[i] <= 'f') return i;
  return -1;
}

bool ParensBalanced(const char* text, int start, int length) {
  int opened = 0, closed = 0;
  for (int i = start; text && i < start + length; ++i) {
    if (text[i] == '(') ++opened;
    if (text[i] == ')') ++closed;
  }
  return opened == closed;
}

int ParseDecimalInt(const char* text, int start, int length) {
  int afterDot = 0;
  return (int)DigitValue(text, start, length, &afterDot);
}

float ParseDecimalFloat(const char* text, int start, int length) {
  int afterDot = 0;
  // "12.5" gives 125 with one character after the dot, so the result is 125 / 10 = 12.5.
  const int value = (int)DigitValue(text, start, length, &afterDot);
  return (float)value / (float)pow(10.0, afterDot);
}

bool StartsWithMalloc(const char* text, int start, int length) {
  return text && length >= 6 && strncmp(text + start, "malloc", 6) == 0;
}

const char* CopyTextRange(const char* text, int start, int length) {
  // The limit of 511 leaves the buffer's last byte for the terminator.
  int n = length < 0 ? 0 : length > 511 ? 511 : length;
  if (!text) n = 0;
  if (n > 0) memcpy(s_RangeText, text + start, (size_t)n);
  s_RangeText[n] = 0;
  return s_RangeText;
}

const char* IntToBinaryText(int value) {
  const unsigned bits = (unsigned)value;
  // 6 becomes "011" followed by 29 zeros.
  for (int i = 0; i < 32; ++i) s_RangeText[i] = (bits >> i) & 1u ? '1' : '0';
  s_RangeText[32] = 0;
  return s_RangeText;
}

// Negating as unsigned avoids signed overflow for the lowest int, which comes back unchanged and
// still negative.
int ScriptAbsInt(int value) { return value < 0 ? (int)(0u - (unsigned)value) : value; }

float ScriptAbsFloat(float value) { return fabsf(value); }
