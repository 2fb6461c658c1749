// Small scanners and utilities over ranges of expression code text: what a range holds, where a
// character or comparison letter stands, decimal numbers read digit by digit, a copy of a range
// and the bits of an int as text, and absolute values.
#pragma once

// Flags of ClassifyExpressionText: the range is enclosed by one pair of parentheses, and which
// operator characters it holds anywhere (inside parentheses too).
enum {
  CODE_TEXT_ENCLOSED = 1 << 0,
  CODE_TEXT_HAS_PLUS = 1 << 1,
  CODE_TEXT_HAS_MINUS = 1 << 2,
  CODE_TEXT_HAS_TIMES = 1 << 3,
  CODE_TEXT_HAS_DIVIDE = 1 << 4,
  CODE_TEXT_HAS_REMAINDER = 1 << 5,
  CODE_TEXT_HAS_CROSS = 1 << 6,
  CODE_TEXT_HAS_DOT = 1 << 7,
};
// Flags of ClassifyConditionText.
enum {
  CODE_TEXT_HAS_OR = 1 << 1,
  CODE_TEXT_HAS_AND = 1 << 2,
};

int ClassifyExpressionText(const char* text, int start, int length);
int ClassifyConditionText(const char* text, int start, int length);
// Index in the text of the first ch within the range, -1 when none.
int FindCharInRange(const char* text, int start, int length, char ch);
// Index in the text of the first comparison letter ('a' to 'f') within the range, -1 when none.
int FindComparisonLetter(const char* text, int start, int length);
// True when the range holds as many '(' as ')'.
bool ParensBalanced(const char* text, int start, int length);
// value = value x 10 + digit over every character of the range (no sign, no check); the float
// form skips the '.' and divides by 10 to the number of characters after it.
int ParseDecimalInt(const char* text, int start, int length);
float ParseDecimalFloat(const char* text, int start, int length);
// True when the range is at least 6 characters long and starts with "malloc".
bool StartsWithMalloc(const char* text, int start, int length);
// The range (at most 511 characters), or the 32 bits of value as '0' and '1' with the least
// significant first, in one 512-byte buffer that the next call of either overwrites.
const char* CopyTextRange(const char* text, int start, int length);
const char* IntToBinaryText(int value);
int ScriptAbsInt(int value);
float ScriptAbsFloat(float value);
