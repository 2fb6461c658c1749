// Text helpers of the shader-script compiler: readers over a script text, searches, tests and
// extractions. Texts are plain zero-terminated 8-bit strings compared byte for byte. Functions that
// return a text return one of a few static buffers, valid until the next call that writes the same
// buffer; the compiler is not re-entrant.
#pragma once

// One output or work line: at most 511 characters and the terminating zero.
struct ShaderLine
{
    char text[512];
};

// Capacity of the word, line and piece buffers (1,023 characters and the zero).
constexpr int SHADER_TEXT_BUFFER = 1024;
// Capacity of the extraction buffer.
constexpr int SHADER_EXTRACT_BUFFER = 4096;

// Readers: null when the character at the position is the terminating zero; otherwise the piece in a
// static buffer, with the position moved past the piece's delimiter (or left at the end).
char* ReadNextWord(const char* text, int* position);
char* ReadNextLine(const char* text, int* position);
char* ReadUntilSemicolon(const char* text, int* position);
char* ReadUntilSemicolonAlt(const char* text, int* position);
char* ReadUntilChar(const char* text, int* position, char delimiter);
char* ReadUntilCharAlt(const char* text, int* position, char delimiter);
char* ReadArgument(const char* text, int* position);

// The line counter that ReadNextLine raises for every line it returns.
extern int g_ShaderLineCounter;

// Value parsers over static storage.
float* ParseVector4(const char* text);
float* ParseFloatList(const char* text);
int ParseThreeFloats(const char* text, float* a, float* b, float* c);

// Utilities.
void UpperCaseText(char* text);
void StripBlanks(char* text);
void StripControlChars(char* text);
int FindCharIndex(const char* text, char c);
bool ContainsSubstring(const char* text, const char* pattern);
bool ContainsSubstringBounded(const char* text, const char* pattern);
bool HasPrefix(const char* text, const char* prefix);
bool HasPrefixBounded(const char* text, const char* prefix);
bool TextEquals(const char* a, const char* b);
bool TextDiffers(const char* a, const char* b);
char* CopyText(char* buffer, int size, const char* text);
void CopySubstring(const char* text, int start, int n, char* destination, int destinationSize);
int CountDots(const char* text);
int FindTopLevelComma(const char* text);
int FindSwizzleDot(const char* text);
bool BracketsBalanced(const char* text);
bool IsWrappedInParentheses(const char* text);
char* ExtractParenthesised(const char* text);
char* ExtractBracketed(const char* text);
char* ExtractQuoted(const char* text);
bool IsDigitsOnly(const char* text);
bool IsNumberChar(char c);
bool IsNumberLiteral(const char* text);
bool IsSimpleOperand(const char* text);
// Splits "c[3]" into the prefix "c[" and 3, "c[i]" into "c[A0.x+" and 0, "c" into "c[" and 0.
void SplitIndexedName(const char* text, char* prefix, int prefixSize, int* index);
