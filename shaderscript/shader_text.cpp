/*
 * Cuts a script text into words, lines, statements and arguments, and supplies the searches, tests
 * and extractions that take those pieces apart. A reader copies the next piece into a static
 * buffer and moves the caller's position on, so callers loop until null comes back. The line,
 * semicolon and character readers share one buffer and their Alt forms a second, while words,
 * arguments and extractions have their own. Nested loops therefore need readers over different
 * buffers, or a copy of the outer piece.
 */
#include "shaderscript/shader_text.h"

#include <cstdio>
#include <cstring>

int g_ShaderLineCounter = 0;

static char s_WordBuffer[SHADER_TEXT_BUFFER];
static char s_LineBuffer[SHADER_TEXT_BUFFER];
static char s_PieceBuffer[SHADER_TEXT_BUFFER];
static char s_ArgumentBuffer[SHADER_TEXT_BUFFER];
static char s_ExtractBuffer[SHADER_EXTRACT_BUFFER];
static float s_Vector[4];
static float s_FloatList[16];

// Copies text[start, end) into a buffer, cutting what does not fit.
static char* CopyPiece(char* buffer, int size, const char* text, int start, int end)
{
    // A reversed range gives an empty text. The size must be at least 1 to leave room for the
    // zero.
    int n = end - start;
    if (n > size - 1)
        n = size - 1;
    if (n < 0)
        n = 0;
    memcpy(buffer, text + start, (size_t)n);
    buffer[n] = 0;
    return buffer;
}

static bool IsWordBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Leading blanks are skipped, so a text that ends in blanks yields one last empty word before
// null; callers must expect it. A carriage return is not a blank here and stays in the word.
char* ReadNextWord(const char* text, int* position)
{
    int p = *position;
    if (text[p] == 0)
        return nullptr;
    while (IsWordBlank(text[p]))
        p++;
    const int start = p;
    while (text[p] != 0 && !IsWordBlank(text[p]))
        p++;
    CopyPiece(s_WordBuffer, SHADER_TEXT_BUFFER, text, start, p);
    *position = text[p] != 0 ? p + 1 : p;
    return s_WordBuffer;
}

// The common reader: the piece up to the delimiter (or the end) into the given buffer.
static char* ReadUntil(const char* text, int* position, char delimiter, char* buffer)
{
    int p = *position;
    if (text[p] == 0)
        return nullptr;
    // Neighbouring delimiters give an empty piece: "a;;b" reads as "a", "" and "b". A delimiter at
    // the very end gives none: "a;" reads as "a", then null.
    const int start = p;
    while (text[p] != 0 && text[p] != delimiter)
        p++;
    // Only the copy is cut to the buffer; the position still moves past the whole piece.
    CopyPiece(buffer, SHADER_TEXT_BUFFER, text, start, p);
    *position = text[p] != 0 ? p + 1 : p;
    return buffer;
}

char* ReadNextLine(const char* text, int* position)
{
    // Tested here as well as in ReadUntil, so that the end of the text does not raise the counter.
    if (text[*position] == 0)
        return nullptr;
    g_ShaderLineCounter++;
    return ReadUntil(text, position, '\n', s_LineBuffer);
}

char* ReadUntilSemicolon(const char* text, int* position)
{
    return ReadUntil(text, position, ';', s_LineBuffer);
}

char* ReadUntilSemicolonAlt(const char* text, int* position)
{
    return ReadUntil(text, position, ';', s_PieceBuffer);
}

char* ReadUntilChar(const char* text, int* position, char delimiter)
{
    return ReadUntil(text, position, delimiter, s_LineBuffer);
}

char* ReadUntilCharAlt(const char* text, int* position, char delimiter)
{
    return ReadUntil(text, position, delimiter, s_PieceBuffer);
}

// Commas inside parentheses do not separate: "max(a,b),c" reads as "max(a,b)" and then "c".
char* ReadArgument(const char* text, int* position)
{
    int p = *position;
    if (text[p] == 0)
        return nullptr;
    const int start = p;
    int depth = 0;
    while (text[p] != 0)
    {
        // A surplus ')' makes the depth negative; the comparison with <= keeps later commas
        // working as separators.
        if (text[p] == ',' && depth <= 0)
            break;
        if (text[p] == '(')
            depth++;
        else if (text[p] == ')')
            depth--;
        p++;
    }
    CopyPiece(s_ArgumentBuffer, SHADER_TEXT_BUFFER, text, start, p);
    *position = text[p] != 0 ? p + 1 : p;
    return s_ArgumentBuffer;
}

// Missing or unreadable components stay 0, so "1,2" gives 1, 2, 0, 0. The pieces go through the
// line buffer, so the text must not itself lie there, and a line read earlier is lost.
float* ParseVector4(const char* text)
{
    for (float& v : s_Vector)
        v = 0.0f;
    int position = 0;
    for (int i = 0; i < 4; i++)
    {
        const char* piece = ReadUntilChar(text, &position, ',');
        if (piece == nullptr)
            break;
        sscanf(piece, "%f", &s_Vector[i]);
    }
    return s_Vector;
}

// Works as ParseVector4 does, for up to 16 values and with the same use of the line buffer.
float* ParseFloatList(const char* text)
{
    for (float& v : s_FloatList)
        v = 0.0f;
    if (text[0] == 0)
        return s_FloatList;
    int position = 0;
    for (int i = 0; i < 16; i++)
    {
        const char* piece = ReadUntilChar(text, &position, ',');
        if (piece == nullptr)
            break;
        sscanf(piece, "%f", &s_FloatList[i]);
    }
    return s_FloatList;
}

// Skips to the first digit, so an opening bracket does no harm: "(1 2 3)" stores three values and
// returns 3. The numbers must be separated by blanks; outputs beyond the returned count are not
// written.
int ParseThreeFloats(const char* text, float* a, float* b, float* c)
{
    while (*text != 0 && (*text < '0' || *text > '9'))
        text++;
    const int n = sscanf(text, "%f %f %f", a, b, c);
    // sscanf returns a negative value on an empty text, which counts as no numbers.
    return n < 0 ? 0 : n;
}

// Changes the letters a to z only, whatever the locale.
void UpperCaseText(char* text)
{
    for (; *text != 0; text++)
        if (*text >= 'a' && *text <= 'z')
            *text = (char)(*text - 'a' + 'A');
}

// Removes the characters of a set in place, keeping at most limit characters.
static void RemoveChars(char* text, const char* set, int limit)
{
    // The write index never overtakes the read index, so the text can be rewritten in place.
    int out = 0;
    for (int i = 0; text[i] != 0; i++)
    {
        if (strchr(set, text[i]) != nullptr)
            continue;
        if (out < limit)
            text[out++] = text[i];
    }
    text[out] = 0;
}

void StripBlanks(char* text)
{
    RemoveChars(text, " \t\r\n", SHADER_TEXT_BUFFER - 1);
}

// Keeps spaces, unlike StripBlanks, and allows texts as long as the extraction buffer.
void StripControlChars(char* text)
{
    RemoveChars(text, "\t\r\n", SHADER_EXTRACT_BUFFER - 1);
}

int FindCharIndex(const char* text, char c)
{
    for (int i = 0; text[i] != 0; i++)
        if (text[i] == c)
            return i;
    return -1;
}

bool ContainsSubstring(const char* text, const char* pattern)
{
    // An empty text contains nothing, not even an empty pattern, which strstr alone would find.
    if (text[0] == 0)
        return false;
    return strstr(text, pattern) != nullptr;
}

bool ContainsSubstringBounded(const char* text, const char* pattern)
{
    // A pattern of more than 127 characters counts as not found, even where it occurs.
    if (strlen(pattern) > 127)
        return false;
    return strstr(text, pattern) != nullptr;
}

bool HasPrefix(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool HasPrefixBounded(const char* text, const char* prefix)
{
    if (strlen(prefix) > 127)
        return false;
    return HasPrefix(text, prefix);
}

bool TextEquals(const char* a, const char* b)
{
    return strcmp(a, b) == 0;
}

bool TextDiffers(const char* a, const char* b)
{
    return strcmp(a, b) != 0;
}

char* CopyText(char* buffer, int size, const char* text)
{
    // The precision shows the compiler the bound it cuts at.
    snprintf(buffer, (size_t)size, "%.*s", size - 1, text);
    return buffer;
}

// Start and count are clamped to the text: from "abcdef", start 4 and count 5 give "ef".
void CopySubstring(const char* text, int start, int n, char* destination, int destinationSize)
{
    const int length = (int)strlen(text);
    if (start < 0)
        start = 0;
    if (start > length)
        start = length;
    if (n > length - start)
        n = length - start;
    CopyPiece(destination, destinationSize, text, start, start + (n < 0 ? 0 : n));
}

int CountDots(const char* text)
{
    int n = 0;
    for (; *text != 0; text++)
        if (*text == '.')
            n++;
    return n;
}

// Returns the index in the whole text, 8 for "max(a,b),c". Unlike ReadArgument it needs a depth of
// exactly 0, so a surplus ')' hides the commas after it.
int FindTopLevelComma(const char* text)
{
    int depth = 0;
    for (int i = 0; text[i] != 0; i++)
    {
        if (text[i] == '(')
            depth++;
        else if (text[i] == ')')
            depth--;
        if (text[i] == ',' && depth == 0)
            return i;
    }
    return -1;
}

int FindSwizzleDot(const char* text)
{
    // Names beginning with 'i' or 'o' are searched from their third character, without regard to
    // brackets.
    if (text[0] == 'i' || text[0] == 'o')
    {
        const int length = (int)strlen(text);
        if (length <= 2)
            return -1;
        for (int i = 2; i < length; i++)
            if (text[i] == '.')
                return i;
        return -1;
    }
    // A dot inside an index is no swizzle: in "c[A0.x+3].xyz" the one at 4 is passed over and 9 is
    // returned.
    int depth = 0;
    for (int i = 0; text[i] != 0; i++)
    {
        if (text[i] == '[')
            depth++;
        else if (text[i] == ']')
            depth--;
        if (text[i] == '.' && depth == 0)
            return i;
    }
    return -1;
}

// Compares totals only, so the order of the brackets is not examined. An empty text counts as
// unbalanced.
bool BracketsBalanced(const char* text)
{
    if (text[0] == 0)
        return false;
    int square = 0;
    int round = 0;
    for (; *text != 0; text++)
    {
        square += (*text == '[') - (*text == ']');
        round += (*text == '(') - (*text == ')');
    }
    return square == 0 && round == 0;
}

bool IsWrappedInParentheses(const char* text)
{
    if (text[0] != '(')
        return false;
    int depth = 1;
    for (int i = 1; text[i] != 0; i++)
    {
        if (text[i] == '(')
            depth++;
        else if (text[i] == ')')
            depth--;
        // The first parenthesis closing before the end means it does not enclose everything:
        // "(a)*(b)" is refused at index 2, while "(a*b)" passes.
        if (depth == 0 && text[i + 1] != 0)
            return false;
    }
    return true;
}

// The text between the first opening character and its matching closing one.
static char* ExtractBetween(const char* text, char open, char close)
{
    // Nested pairs are counted, so "max(a,min(b,c))" gives "a,min(b,c)". An empty pair gives an
    // empty text, whereas null means that no pair was opened or the first was never closed.
    const int start = FindCharIndex(text, open);
    if (start < 0)
        return nullptr;
    int depth = 1;
    for (int i = start + 1; text[i] != 0; i++)
    {
        if (text[i] == open)
            depth++;
        else if (text[i] == close)
            depth--;
        if (depth == 0)
            return CopyPiece(s_ExtractBuffer, SHADER_EXTRACT_BUFFER, text, start + 1, i);
    }
    return nullptr;
}

char* ExtractParenthesised(const char* text)
{
    return ExtractBetween(text, '(', ')');
}

char* ExtractBracketed(const char* text)
{
    return ExtractBetween(text, '[', ']');
}

// Without a closing quote the rest of the text is taken. The result shares its buffer with the
// bracket extractions.
char* ExtractQuoted(const char* text)
{
    const int start = FindCharIndex(text, '\'');
    if (start < 0)
        return nullptr;
    int end = start + 1;
    while (text[end] != 0 && text[end] != '\'')
        end++;
    return CopyPiece(s_ExtractBuffer, SHADER_EXTRACT_BUFFER, text, start + 1, end);
}

// True for an empty text as well.
bool IsDigitsOnly(const char* text)
{
    for (; *text != 0; text++)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// Tests characters, not grammar: digits, dots and minus signs may stand in any order, and an empty
// text passes. An 'f' is accepted only as the last character and not alone, so "1.5f" passes but
// "f" and "2f3" do not.
bool IsNumberLiteral(const char* text)
{
    const int f = FindCharIndex(text, 'f');
    const int length = (int)strlen(text);
    if (f >= 0 && (f != length - 1 || f == 0))
        return false;
    const int end = f >= 0 ? f : length;
    for (int i = 0; i < end; i++)
        if (!IsNumberChar(text[i]) && text[i] != '-')
            return false;
    return true;
}

// A leading "-" or "1-" is a source modifier, not an operation, and is set aside first: "1-r0" is
// simple, "r0-r1" is not.
bool IsSimpleOperand(const char* text)
{
    if (IsNumberLiteral(text))
        return true;
    const char* rest = text;
    if (text[0] == '-')
    {
        if (IsNumberLiteral(text + 1))
            return true;
        rest = text + 1;
    }
    else if (text[0] == '1' && text[1] == '-')
    {
        rest = text + 2;
    }
    return strpbrk(rest, "+-*/|(^") == nullptr;
}

void SplitIndexedName(const char* text, char* prefix, int prefixSize, int* index)
{
    *index = 0;
    const int bracket = FindCharIndex(text, '[');
    if (bracket < 0)
    {
        snprintf(prefix, (size_t)prefixSize, "%.510s[", text);
        return;
    }
    char name[512];
    char inside[512];
    CopyPiece(name, sizeof(name), text, 0, bracket);
    const char* extracted = ExtractBracketed(text);
    // Copied out of the shared extraction buffer; an index without its closing bracket is treated
    // as empty.
    snprintf(inside, sizeof(inside), "%.511s", extracted != nullptr ? extracted : "");
    // An empty index passes this test and leaves the index at 0.
    if (IsDigitsOnly(inside))
    {
        sscanf(inside, "%d", index);
        snprintf(prefix, (size_t)prefixSize, "%s[", name);
    }
    else
    {
        // The text of a variable index is dropped, since the address register stands in for it.
        snprintf(prefix, (size_t)prefixSize, "%s[A0.x+", name);
    }
}
