// Character-level reading of a memory text stream for the script compiler. Every line end that
// a function passes (CR, or an LF that does not follow a CR) counts one line.
#pragma once

struct Tools;

constexpr int SCRIPT_STATEMENT_SIZE = 256;  // a statement text holds at most 255 characters

// The number, from 1, of the line the position is on: the line ends passed so far plus one.
int StreamLineNumber(const Tools* stream);
// Steps past blanks, tabs and line ends at the position, counting the line ends.
void StreamSkipBlanks(Tools* stream);

// Advances until the character at the position is ch (stopping on it) or the end.
void StreamSkipTo(Tools* stream, char ch);
// The character at the position, stepping past it; 0 at the end.
char StreamReadChar(Tools* stream);
// Copies characters until a or b or the end into out (outSize bytes, longer text is cut), then
// steps past the stop character; false when it stopped on b, true otherwise; false at once at
// the end.
bool StreamReadUntil(Tools* stream, char a, char b, char* out, int outSize);
// Advances to the next a or b; on b returns false; else copies what follows a up to the next b
// into out, steps past that b and returns true; true at once at the end.
bool StreamReadBetween(Tools* stream, char a, char b, char* out, int outSize);

// Reads one statement text: saves the position, then copies characters until, at parenthesis
// depth 0 or less, a ';' (kept), a line end or the end of the data; characters beyond 255 are
// dropped. A CR LF pair is one line end.
void StreamReadStatementText(Tools* stream, char* out);
// From the saved position: is the first ';' or '{' at parenthesis depth 0 or less a ';'?
// The position is left unchanged.
bool StreamHeaderEndsWithSemicolon(Tools* stream);
// From the saved position, moves past the first '(' and its matching ')'.
void StreamSkipPastCondition(Tools* stream);
// From the saved position, moves past the first "else".
void StreamSkipPastElse(Tools* stream);
