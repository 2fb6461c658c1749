// Section statements, the instruction mnemonics of the assembly targets, and the small rules that
// shape an operand's component mask to fit the other operands of an instruction.
#include "shaderscript/shader_shapes.h"

#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_scratch.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

const MnemonicPair g_MnemonicPairs[17] = {
    {"mul", "MUL"}, {"dp3", "DP3"}, {"dp4", "DP4"}, {"rsq", "RSQ"},  {"rcp", "RCP"}, {"add", "ADD"},
    {"sub", "SUB"}, {"max", "MAX"}, {"min", "MIN"}, {"mov", "MOV"},  {"sge", "SGE"}, {"exp", "EX2"},
    {"log", "LG2"}, {"expp", "EXP"}, {"mad", "MAD"}, {"slt", "SLT"}, {"lit", "LIT"},
};

static const char* const k_Masks[5] = {"", ".x", ".xy", ".xyz", ".xyzw"};

const char* MaskOfCount(int count)
{
    return count >= 1 && count <= 4 ? k_Masks[count] : "";
}

// Letters of the swizzle after the dot that FindSwizzleDot finds; -1 without a swizzle.
int SwizzleLetters(const char* operand)
{
    const int dot = FindSwizzleDot(operand);
    return dot < 0 ? -1 : (int)strlen(operand) - dot - 1;
}

// The letters of the operand's swizzle when they are component letters; -1 otherwise. A dot
// followed by a name is part of a register ("fragment.color", "fragment.texcoord[0]"): counted as
// a swizzle, the ARB inputs would have five or eleven components, and every sum or product that
// reads one would be refused as a width mismatch.
static int ComponentLetters(const char* operand)
{
    const int letters = SwizzleLetters(operand);
    if (letters <= 0)
        return letters;
    // The swizzle, if any, follows the last dot ("fragment.texcoord[1].xy").
    const char* last = strrchr(operand, '.');
    const char* bracket = strrchr(operand, ']');
    if (bracket != nullptr && bracket > last)
        return -1;
    const size_t length = strlen(last + 1);
    return length > 0 && strspn(last + 1, "xyzwrgba") == length ? (int)length : -1;
}

int OperandComponentCount(const char* operand)
{
    if (IsNumberLiteral(operand))
        return 0;
    const int letters = ComponentLetters(operand);
    return letters < 0 ? 4 : letters;
}

int CShaderCompiler::ComponentCountOf(const char* operand)
{
    if (IsNumberLiteral(operand))
        return 1;
    const int parameter = UserFunctionParameterCount(operand);
    if (parameter > 0)
        return parameter;
    const int letters = ComponentLetters(operand);
    return letters < 0 ? 4 : letters;
}

char* CShaderCompiler::SampleRegisterName(const char* text)
{
    char* out = NextScratchText();
    char work[SCRATCH_TEXT_SIZE];
    CopyText(work, (int)sizeof(work), text);
    while (work[0] == '(' && IsWrappedInParentheses(work))
    {
        const size_t length = strlen(work);
        memmove(work, work + 1, length);
        if (length >= 2 && work[length - 2] == ')')
            work[length - 2] = 0;
    }
    if (target != TARGET_D3D || !HasPrefix(work, "sample"))
        return out;
    const char* inside = ExtractParenthesised(work);
    if (inside == nullptr)
        return out;
    char arguments[SCRATCH_TEXT_SIZE];
    CopyText(arguments, (int)sizeof(arguments), inside);
    int position = 0;
    const char* first = ReadArgument(arguments, &position);
    if (first != nullptr && first[0] != 0 && IsDigitsOnly(first) && strlen(first) == 1 && first[0] <= '5')
        ScratchPrintf(out, "r%c", first[0]);
    return out;
}

void WidenToDestination(const char* destination, char* source)
{
    if (SwizzleLetters(source) >= 0)
        return;
    const int letters = SwizzleLetters(destination);
    if (letters >= 1 && letters <= 3)
        ScratchPrintf(source, "%s%s", source, k_Masks[letters]);
}

void MatchSourceSwizzle(const char* destination, char* source)
{
    if (IsNumberLiteral(source))
        return;
    const int count = SwizzleLetters(destination);
    const int letters = SwizzleLetters(source);
    if (letters < 0)
    {
        if (count >= 1 && count <= 4)
            ScratchPrintf(source, "%s%s", source, k_Masks[count]);
        return;
    }
    if (letters == 1)
    {
        // A destination without swizzle has four components.
        const int width = count >= 1 ? count : 4;
        const char letter = source[strlen(source) - 1];
        char repeated[8];
        int n = 0;
        for (int i = 0; i < width && i < 7; i++)
            repeated[n++] = letter;
        repeated[n] = 0;
        ScratchPrintf(source, "%s%s", source, repeated + 1);
    }
}

// The mask rule: a text without swizzle takes the mask of a swizzled operand that is no literal.
static bool TakeMask(char* out, const char* operand)
{
    if (SwizzleLetters(out) >= 0 || IsNumberLiteral(operand))
        return false;
    const int letters = SwizzleLetters(operand);
    if (letters < 0)
        return false;
    ScratchPrintf(out, "%s%s", out, MaskOfCount(letters));
    return true;
}

static void TakeLiteralMask(char* out, const char* operand)
{
    if (SwizzleLetters(out) < 0 && IsNumberLiteral(operand))
        ScratchPrintf(out, "%s.x", out);
}

void MaskLikeOperand(char* out, const char* text, const char* operand)
{
    ScratchPrintf(out, "%s", text);
    TakeMask(out, operand);
    TakeLiteralMask(out, operand);
}

void MaskLikeOperands2(char* out, const char* text, const char* a, const char* b)
{
    ScratchPrintf(out, "%s", text);
    if (!TakeMask(out, a))
        TakeMask(out, b);
    TakeLiteralMask(out, a);
    TakeLiteralMask(out, b);
}

void MaskLikeOperands3(char* out, const char* text, const char* a, const char* b, const char* c)
{
    ScratchPrintf(out, "%s", text);
    if (!TakeMask(out, a) && !TakeMask(out, b))
        TakeMask(out, c);
    TakeLiteralMask(out, a);
    TakeLiteralMask(out, b);
    TakeLiteralMask(out, c);
}

int SplitSumOperands(const char* text, char** left, char** right)
{
    *left = NextScratchText();
    *right = NextScratchText();
    const int length = (int)strlen(text);
    char before[SCRATCH_TEXT_SIZE];
    for (int i = 1; i < length - 1; i++)
    {
        if (text[i] != '-' && text[i] != '+')
            continue;
        snprintf(before, sizeof(before), "%.*s", i, text);
        if (!BracketsBalanced(before) || !BracketsBalanced(text + i + 1))
            continue;
        ScratchPrintf(*left, "%s", before);
        ScratchPrintf(*right, "%s", text + i + 1);
        return text[i] == '-' ? 1 : 2;
    }
    return 0;
}

int SplitArgumentList(const char* text, char** arguments, int capacity)
{
    int count = 0;
    int position = 0;
    while (count < capacity)
    {
        const char* argument = ReadArgument(text, &position);
        if (argument == nullptr)
            break;
        arguments[count] = NextScratchText();
        ScratchPrintf(arguments[count], "%s", argument);
        count++;
    }
    return count;
}

// The destination of an assignment: the text up to the '=', or one character earlier for "+=" and
// "-=".
static void DestinationOf(const char* statement, char* destination, int size)
{
    char copy[SCRATCH_TEXT_SIZE];
    snprintf(copy, sizeof(copy), "%s", statement);
    StripBlanks(copy);
    int equals = FindCharIndex(copy, '=');
    if (equals < 0)
        equals = (int)strlen(copy);
    if (equals > 0 && (copy[equals - 1] == '-' || copy[equals - 1] == '+'))
        equals--;
    copy[equals] = 0;
    snprintf(destination, (size_t)size, "%s", copy);
}

char* CShaderCompiler::DeclareDestination(const char* statement)
{
    char destination[SCRATCH_TEXT_SIZE];
    DestinationOf(statement, destination, sizeof(destination));
    return ResolveOperand(destination, 1);
}

void CShaderCompiler::CompileBlock(const char* sectionText, ShaderLineList* list)
{
    if (sectionText == nullptr)
        return;
    repeatDepth = 0;
    inMacroExpansion = 0;
    currentLines = list;

    // Every variable the section assigns gets its register before any statement is compiled.
    int position = 0;
    const char* word;
    while ((word = ReadNextWord(sectionText, &position)) != nullptr)
    {
        if (FindCharIndex(word, '=') < 0)
            continue;
        ResetScratchTexts();
        char statement[SCRATCH_TEXT_SIZE];
        snprintf(statement, sizeof(statement), "%s", word);
        DeclareDestination(statement);
    }

    std::vector<std::string> statements;
    position = 0;
    while ((word = ReadNextWord(sectionText, &position)) != nullptr)
        if (word[0] != 0)
            statements.push_back(word);
    for (size_t i = 0; i < statements.size(); i++)
    {
        const char* statement = statements[i].c_str();
        if (!hasSyntaxError && !hasModifierError)
            snprintf(errorText, sizeof(errorText), "%s", statement);
        ResetScratchTexts();
        const int last = (target == TARGET_OPENGL && inPixelProgram && i + 1 == statements.size()) ? 1 : 0;
        CompileStatement(statement, list, last);
        // Past the end of the scratch pool the statement's operands shared one spare text and its
        // lines are broken ("add r0,r2,"): it fails rather than compile as if it were sound.
        if (ScratchTextsExhausted())
            ReportError(statement, true);
    }
}
