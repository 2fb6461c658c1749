// Operand resolution: a script operand ("tPos", "half.x", "-s", "tab[i+1].xyz", "0.5") becomes the
// text of the target program: a temporary, a constant register, an input or output register, a
// named uniform, a literal, or a relative form through the address register.
#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_scratch.h"

#include <cstdio>
#include <cstring>
#include <string>

// Rewrites one script operand in the notation of the target program. ResolveOperand peels the text
// in layers: the sign or "1-" in front, then number literals and script registers, which return
// early, then name, index and component suffix. The name is looked up in the operand caches, then
// among constants and aliases; a name found nowhere becomes a variable with a register, and the
// outcome is cached. ApplySourceModifier puts the sign back at the end. An index expression
// appends lines to currentLines on the way, so the line using the operand must be appended
// afterwards.
struct NamedScalar
{
    const char* name;
    const char* replacement;
};

// The replacements carry a component, so they are put in before the name is split: SCALAR_HALF
// becomes trigo_cst2.w and is then resolved as the constant trigo_cst2 with the suffix .w.
static const NamedScalar k_NamedScalars[] = {
    {"SCALAR_1DIV3", "trigo_cst3.x"}, {"SCALAR_1DIV5", "trigo_cst4.y"}, {"SCALAR_1DIV10", "trigo_cst3.w"},
    {"SCALAR_1DIV4", "trigo_cst4.w"}, {"SCALAR_HALF", "trigo_cst2.w"},  {"SCALAR_ZERO", "trigo_cst.x"},
    {"SCALAR_ONE", "trigo_cst.z"},    {"SCALAR_PI", "trigo_cst.w"},
};

char* ApplySourceModifier(const char* text, int mode)
{
    char* out = NextScratchText();
    if (mode == 0)
        ScratchPrintf(out, "%s", text);
    else if (mode == 1)
        ScratchPrintf(out, "-%s", text);
    else if (mode == 2)
        ScratchPrintf(out, "1-%s", text);
    return out;
}

// The number of a register written as "r<digits>" in the script: r0 to r11 always, r12 to r16 with
// model 2.x, r17 to r31 with model 3; other digits after the first are ignored.
static int ScriptRegisterNumber(const char* text, bool model2x, bool model3)
{
    // With model 2.x "r12" gives 12; without it the second digit is dropped and the result is 1.
    // The caller has checked that text[1] is a digit.
    const int first = text[1] - '0';
    if (text[2] >= '0' && text[2] <= '9')
    {
        const int n = first * 10 + (text[2] - '0');
        if (n == 10 || n == 11 || (model2x && n >= 12 && n <= 16) || (model3 && n >= 17 && n <= 31))
            return n;
    }
    return first;
}

// The destination is closed with a zero even when length is negative or larger than the buffer.
static void CopyBounded(char* destination, int size, const char* text, int length)
{
    if (length > size - 1)
        length = size - 1;
    if (length < 0)
        length = 0;
    memcpy(destination, text, (size_t)length);
    destination[length] = 0;
}

// A constant the target program reads by its name: false, with the text left empty, for a name
// longer than an operand holds, which cut short would name another constant.
static bool SetNamedOperand(ResolvedOperand* record, const char* name)
{
    // 127 characters fit with the closing zero; 128 are refused.
    const size_t length = strlen(name);
    if (length >= sizeof(record->text))
        return false;
    memcpy(record->text, name, length + 1);
    return true;
}

// Resolves a source operand: with destination 0, a variable that was not assigned before counts as
// a syntax error outside a macro.
char* CShaderCompiler::GetOperand(const char* operand)
{
    return ResolveOperand(operand, 0);
}

char* CShaderCompiler::ResolveOperand(const char* operand, int destination)
{
    char* result = NextScratchText();
    // suffix is read below even when the operand has no component, and result is returned
    // unwritten on errors, so both rely on NextScratchText handing out an empty text.
    char* suffix = NextScratchText();
    char* registerResult = NextScratchText();
    // One of these holds for each of the three targets: numbered registers, ARB text with named
    // constants, or a high-level language with indexing of its own.
    const bool assembly = target == TARGET_CPU || (target == TARGET_D3D && !isModel3);
    const bool arb = target == TARGET_OPENGL && !isModel2x;
    const bool highLevel = (target == TARGET_OPENGL && isModel2x) || (target == TARGET_D3D && isModel3);

    // Modifier.
    int mode = 0;
    const char* rest = operand;
    if (operand[0] == '-')
    {
        mode = 1;
        rest = operand + 1;
    }
    else if (operand[0] == '1' && operand[1] == '-')
    {
        mode = 2;
        rest = operand + 2;
    }
    char work[SCRATCH_TEXT_SIZE];
    snprintf(work, sizeof(work), "%s", rest);

    // Number literals.
    if ((mode == 1 && IsNumberLiteral(work)) || IsNumberLiteral(operand))
    {
        // The Direct3D assembly and the CPU program read registers only: a number there is a
        // syntax error of its statement, and the script names a constant instead.
        if (assembly && operand[0] != 0)
            hasSyntaxError = 1;
        // "0.5" becomes "0.5f" for Direct3D, while "2" stays as it is. The operand is printed with
        // its own sign, so no modifier is applied.
        if (target == TARGET_D3D && operand[0] != 0 && strchr(operand, '.') != nullptr)
            ScratchPrintf(result, "%sf", operand);
        else
            ScratchPrintf(result, "%s", operand);
        return result;
    }

    // Named scalars of the built-in trigonometry constants.
    for (const NamedScalar& scalar : k_NamedScalars)
    {
        if (strcmp(work, scalar.name) == 0)
        {
            snprintf(work, sizeof(work), "%s", scalar.replacement);
            break;
        }
    }

    // Registers written in the script.
    if (work[0] == 'r' && work[1] >= '0' && work[1] <= '9')
    {
        const int dot = FindCharIndex(work, '.');
        if (dot >= 0 && FindCharIndex(work, '[') < 0)
            ScratchPrintf(suffix, "%s", work + dot);
        const int n = ScriptRegisterNumber(work, isModel2x, isModel3);
        // tempUsed later decides which temporaries are declared; tempHeld keeps the register from
        // being given to a variable. Inside a macro r0 to r11 are marked used but not held.
        tempUsed[n] = 1;
        if (!(n <= 11 && inMacroExpansion))
            tempHeld[n] = 1;
        static const char* const forms[3] = {"r%d%s", "-r%d%s", "1 - r%d%s"};
        ScratchPrintf(registerResult, forms[mode], n, suffix);
        return registerResult;
    }

    // Name part and component suffix.
    char name[SCRATCH_TEXT_SIZE];
    snprintf(name, sizeof(name), "%s", work);
    const int dot = FindCharIndex(work, '.');
    // With an index the first dot may belong to the index, as in "tab[i.x]", so the suffix is then
    // taken from behind the ']' instead.
    if (dot >= 0 && FindCharIndex(work, '[') < 0)
    {
        name[dot] = 0;
        ScratchPrintf(suffix, "%s", work + dot);
    }

    // Index in square brackets.
    bool indexed = false;
    bool constantIndex = false;
    int indexValue = 0;
    const int bracket = FindCharIndex(name, '[');
    if (bracket >= 0)
    {
        const char* extracted = ExtractBracketed(work);
        char index[SCRATCH_TEXT_SIZE];
        snprintf(index, sizeof(index), "%s", extracted != nullptr ? extracted : "");
        char base[SCRATCH_TEXT_SIZE];
        CopyBounded(base, sizeof(base), name, bracket);
        if (IsDigitsOnly(index))
        {
            // For "tab[3]" OpenGL keeps the name "tab" and the number apart; elsewhere the element
            // is looked up under a name of its own, "tab3".
            sscanf(index, "%d", &indexValue);
            if (target == TARGET_OPENGL)
            {
                snprintf(name, sizeof(name), "%s", base);
                constantIndex = true;
            }
            else
            {
                snprintf(name, sizeof(name), "%.1000s%d", base, indexValue);
            }
        }
        else
        {
            // The temporary holds the index while its expression is compiled; high-level targets
            // use its .x, the others the whole register.
            const int t = AllocTemporary();
            if (t < 0)
            {
                hasSyntaxError = 1;
                return result;
            }
            char indexDestination[16];
            snprintf(indexDestination, sizeof(indexDestination), highLevel ? "r%d.x" : "r%d", t);
            const char* compiled = CompileExpression(index, indexDestination, currentLines);
            char compiledCopy[SCRATCH_TEXT_SIZE];
            snprintf(compiledCopy, sizeof(compiledCopy), "%s", compiled);
            FreeTemporaries();
            // The line that loads the address register, when the form has one.
            const char* load = nullptr;
            if (arb)
            {
                load = "ARL A0.x,";
                snprintf(name, sizeof(name), "%s", base);
            }
            else if (highLevel)
            {
                // The index stays in the name, as in "tab[r2.x]", and no address register is
                // loaded. The constant look-up below cuts it off again.
                snprintf(name, sizeof(name), "%.500s[%.500s]", base, compiledCopy);
            }
            else if (target == TARGET_CPU)
            {
                snprintf(name, sizeof(name), "%.1000s0", base);
            }
            else
            {
                // The name becomes that of the first element, "tab0", and a0.x supplies the
                // distance from it.
                load = isModel2x ? "mova a0.x," : "mov a0.x,";
                snprintf(name, sizeof(name), "%.1000s0", base);
            }
            if (load != nullptr)
                AppendLine(currentLines, (std::string(load) + compiledCopy).c_str());
            indexed = true;
        }
        const int close = FindCharIndex(work, ']');
        // The search starts at the ']', so its position is added to that of the bracket:
        // "tab[i+1].xyz" gives ".xyz".
        const int afterDot = close >= 0 ? FindCharIndex(work + close, '.') : -1;
        if (afterDot >= 0)
            ScratchPrintf(suffix, "%s", work + close + afterDot);
        else
            suffix[0] = 0;
    }

    // Look-ups: caches first, then the symbol tables.
    const ResolvedOperand* cached = nullptr;
    // A variable local to the macro hides one of the same name outside it.
    if (inMacroExpansion)
        cached = OperandCacheFind(&operandCaches[1], name);
    if (cached == nullptr)
        cached = OperandCacheFind(&operandCaches[0], name);

    char out[3 * SCRATCH_TEXT_SIZE];
    // In assembly the first letter of the cached register is dropped to build the relative form:
    // "c12" gives "c[12+a0.x]".
    if (cached != nullptr)
    {
        if (!indexed && constantIndex)
        {
            char cut[SCRATCH_TEXT_SIZE];
            snprintf(cut, sizeof(cut), "%s", name);
            int size = 1;
            if (FindConstant(cut) != nullptr)
                size = lastSymbolSize;
            snprintf(out, sizeof(out), "%s[%d]%s", cached->text, indexValue * size, suffix);
        }
        else if (!indexed)
            snprintf(out, sizeof(out), "%s%s", cached->text, suffix);
        else if (arb)
            snprintf(out, sizeof(out), "%s[A0.x]%s", cached->text, suffix);
        else if (highLevel)
            snprintf(out, sizeof(out), "%s%s", name, suffix);
        else
            snprintf(out, sizeof(out), "c[%s+a0.x]%s", cached->text[0] != 0 ? cached->text + 1 : "", suffix);
        return ApplySourceModifier(out, mode);
    }

    ResolvedOperand record;
    memset(&record, 0, sizeof(record));
    bool isConstant = false;
    bool isPixelConstant = false;
    char cut[SCRATCH_TEXT_SIZE];
    snprintf(cut, sizeof(cut), "%s", name);
    const int cutAt = FindCharIndex(cut, '[');
    if (cutAt >= 0)
        cut[cutAt] = 0;
    const RegisterAlias* alias = nullptr;
    // The order settles name clashes: pixel vectors or constants first, depending on the program,
    // then output aliases, input aliases, and last a new variable. The constant look-ups leave
    // their register number in lastSymbolRegister.
    if (inPixelProgram && FindPixelVector(name) != nullptr)
    {
        isConstant = isPixelConstant = true;
        record.kind = 1;
        if (target != TARGET_OPENGL && !isModel3)
            snprintf(record.text, sizeof(record.text), "c%d", lastSymbolRegister);
        else if (!SetNamedOperand(&record, name))
            ReportRefusedText(name);
    }
    else if (!inPixelProgram && FindConstant(cut) != nullptr)
    {
        // The register limit below is tested on the end of the constant: 4 registers from c92 give
        // 96 and pass, from c93 they give 97 and fail.
        isConstant = true;
        record.kind = 1;
        if (assembly)
            snprintf(record.text, sizeof(record.text), "c%d", lastSymbolRegister);
        else if (!SetNamedOperand(&record, name))
            ReportRefusedText(name);
        // vs.1.1 binds only c0 to c95: a constant beyond them would read an unset register.
        if (target == TARGET_D3D && !isModel2x && !isModel3 && lastSymbolRegister + lastSymbolSize > 96)
            hasSyntaxError = 1;
    }
    else if ((alias = FindOutputAlias(name)) != nullptr)
    {
        record.kind = 4;
        snprintf(record.text, sizeof(record.text), "%s", alias->registerText);
    }
    else if ((alias = FindInputAlias(name)) != nullptr)
    {
        record.kind = 3;
        snprintf(record.text, sizeof(record.text), "%s", alias->registerText);
    }
    else
    {
        // An undeclared name is a variable of the script with a register of its own.
        const int r = inMacroExpansion ? AllocTemporary() : ReserveRegister();
        if (r < 0)
        {
            hasSyntaxError = 1;
            return result;
        }
        if (!inMacroExpansion)
        {
            heldRegisterCount++;
            // Reading a variable that was not assigned before is an error. It still gets its
            // register and cache entry, so later uses of the name are not reported again.
            if (!destination)
                hasSyntaxError = 1;
        }
        record.kind = 2;
        snprintf(record.text, sizeof(record.text), "r%d", r);
    }
    char key[512];
    snprintf(key, sizeof(key), "%.511s", name);
    // Variables of a macro go to the second cache; constants and aliases met there go to the
    // first, as they mean the same outside it.
    OperandCacheAdd(&operandCaches[inMacroExpansion && record.kind == 2 ? 1 : 0], key, record);

    if (isConstant && indexed)
    {
        if (assembly)
            snprintf(out, sizeof(out), "c[%d+a0.x]%s", lastSymbolRegister, suffix);
        else if (arb && !isPixelConstant)
            snprintf(out, sizeof(out), "%s[A0.x]%s", name, suffix);
        else
            snprintf(out, sizeof(out), "%s%s", name, suffix);
    }
    else if (isConstant && constantIndex)
    {
        snprintf(out, sizeof(out), "%s[%d]%s", record.text, indexValue, suffix);
    }
    else
    {
        snprintf(out, sizeof(out), "%s%s", record.text, suffix);
    }
    return ApplySourceModifier(out, mode);
}

// Strips modifier and component as ResolveOperand does, but looks the name up without caching it
// or reserving a register.
bool CShaderCompiler::IsOutputAliasOperand(const char* operand)
{
    const char* rest = operand;
    if (operand[0] == '-')
        rest = operand + 1;
    else if (operand[0] == '1' && operand[1] == '-')
        rest = operand + 2;
    char name[SCRATCH_TEXT_SIZE];
    snprintf(name, sizeof(name), "%s", rest);
    const int dot = FindCharIndex(name, '.');
    if (dot >= 0 && FindCharIndex(name, '[') < 0)
        name[dot] = 0;
    return FindOutputAlias(name) != nullptr;
}

// "a.xyz" gives 5-1-1 = 3. The result is 0 without a component and also for an operand with an
// index.
int SwizzleLength(const char* operand)
{
    const int dot = FindCharIndex(operand, '.');
    if (dot < 0 || FindCharIndex(operand, '[') >= 0)
        return 0;
    return (int)strlen(operand) - dot - 1;
}
