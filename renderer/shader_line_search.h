// Finding the script line behind a shader-script error: by the statement text the script
// compiler reports, or by a line of the effect text it built, through the line tables it kept.
// Line indices count the script's lines from 0; -1 means not found.
#pragma once

#include <string>

struct CShaderCompiler;

// The first line holding the statement (as written, or with X=X+Y and X+=Y exchanged); a
// statement split over two lines is found at its first line.
int FindStatementLine(const char* script, const char* statement);
// The first line at index `from` or later holding the text.
int FindLineFrom(const char* script, const char* text, int from);
// The first line of pass `pass` (counted by lines naming "PASS") whose part before any '='
// holds the text.
int FindLineInPass(const char* script, const char* text, int pass);
// The line number of an effect-compiler message "name(line,col): ...", -1 when it has none.
int EffectErrorLine(const char* message);
// The script line behind line `effectLine` of the effect text built by the compiler. Completes
// the compiler's function line tables: the entry after each pass's last function becomes the
// line of that pass's program.
int MapEffectLine(const char* script, CShaderCompiler* compiler, int effectLine, const char* effectText);
// The text's lines, each ended by CR LF; numbered lines start with four digits and a tab.
std::string JoinLines(const char* text, bool numbered);
