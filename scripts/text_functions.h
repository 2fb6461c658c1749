// Small text functions shared by the definition-file reader and the script compiler.
// Results returned as text live in g_TextScratch (or a 1,024-byte variant) until the next call.
#pragma once

constexpr int TEXT_SCRATCH_SIZE = 512;
extern char g_TextScratch[TEXT_SCRATCH_SIZE];

bool TextContains(const char* text, const char* part);
int TextFind(const char* text, const char* part);
bool TextContainsOutsideQuotes(const char* text, const char* part);
bool TextStartsWith(const char* text, const char* prefix);
bool TextHasOpenBrace(const char* text);
bool TextHasCloseBrace(const char* text);
bool DefinitionKeyMatches(const char* line, const char* key);
// Between the first two double quotes; null when the text holds fewer than two.
const char* QuotedText(const char* text);
const char* TextInQuotes(const char* text);
const char* TextInParens(const char* text);
const char* TextInNestedParens(const char* text);
const char* TextInNestedBrackets(const char* text);
int ClosingParenIndex(const char* text);
int ComparisonOperatorKind(const char* text);
// New 256-byte heap blocks (free them).
char* OperatorLeftSide(const char* text);
char* OperatorRightSide(const char* text);

// In-place edits.
void RemoveBlanks(char* text);
void RemoveBlanksOutsideQuotes(char* text);
void TabsToBlanks(char* text);
void RemoveNewlines(char* text);
void CutAt(char* text, char ch);  // ends the text at its first ch

int IndexOfChar(const char* text, char ch);
// From the last ch of the text, where the word before it starts (walking back to a blank or
// '*', or past an '='); -1 when the text holds no ch.
int NameStart(const char* text, char ch);
int AfterLastBlank(const char* text);
bool IsDeclarationText(const char* text);
// Assignment operator of a statement: -1 without ';', else 6 "++", 7 "--", 8 "+=", 9 "-=", 10 "=".
int OperatorIndex(const char* text);
int OperatorIndexOutsideQuotes(const char* text);
extern const char* const g_ScriptOperatorTable[11];

// 1,024-character variants used by the compiler.
constexpr int TEXT_WIDE_SIZE = 1024;
const char* WideTextInNestedParens(const char* text);
const char* WideTextInNestedBrackets(const char* text);
const char* WideTextInQuotes(const char* text);
// Next comma-separated field from *position into a 1,024-byte buffer; position moves past the comma.
const char* SplitCommaField(const char* text, int* position);
// Up to three comma-separated floats of a script's vector; missing ones are 0, and so are numbers
// that are not finite or beyond the float range (with one line, as any number of a script).
void ParseVectorText(const char* text, float out[3]);
