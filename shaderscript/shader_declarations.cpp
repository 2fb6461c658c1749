// The [VERTEXFORMAT] and [DEFINES] sections, the built-in constants, and the declaration lines that
// each target writes before its technique text.
#include "shaderscript/shader_compiler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns the two script sections into symbol table entries, and later turns those entries into
// declaration lines. ReadVertexFormat and ReadDefines walk the script through ReadSectionWord,
// sharing a position that stops before the next "[" word. A constant whose values are known
// carries a heap text of them in its slot, and the writers use the presence of that text to tell a
// fixed constant from one supplied at run time. WriteD3DDeclarations appends to techniqueLines,
// while WriteOpenGLDeclarations fills the vertex and fragment declaration lists, so both have to
// run after the tables are filled.
struct VertexFormatWord
{
    const char* word;
    int bit;
};

static const VertexFormatWord k_VertexFormatWords[] = {
    {"XYZ", VF_XYZ},     {"NORMAL", VF_NORMAL}, {"DIFFUSE", VF_DIFFUSE}, {"SPECULAR", VF_SPECULAR},
    {"TEX0", VF_TEX0},   {"TEX1", VF_TEX1},     {"TEX2", VF_TEX2},       {"TEX3", VF_TEX3},
    {"BLEND", VF_BLEND}, {"MORPH", VF_MORPH},
};

// Reads the next word of a section with blanks removed and upper-cased; false before a word that
// begins with "[" (the position is set back to it) or at the end.
static bool ReadSectionWord(const char* script, int* position, char* word, int size)
{
    // Saved before the read so that a section header can be handed back; whoever reads next then
    // meets it as the first word.
    const int start = *position;
    const char* read = ReadNextWord(script, position);
    if (read == nullptr)
        return false;
    snprintf(word, (size_t)size, "%s", read);
    StripBlanks(word);
    UpperCaseText(word);
    if (word[0] == '[')
    {
        *position = start;
        return false;
    }
    return true;
}

// Builds the mask afresh, so a second section replaces the bits of the first, whereas hasBlend and
// hasMorph are only raised here and keep an earlier 1. Words outside the table are skipped. For
// example "xyz tex0 blend" gives VF_XYZ | VF_TEX0 | VF_BLEND and sets hasBlend.
void CShaderCompiler::ReadVertexFormat(const char* script, int* position)
{
    int mask = 0;
    char word[SHADER_TEXT_BUFFER];
    while (ReadSectionWord(script, position, word, sizeof(word)))
    {
        for (const VertexFormatWord& entry : k_VertexFormatWords)
        {
            if (strcmp(word, entry.word) != 0)
                continue;
            mask |= entry.bit;
            if (entry.bit == VF_BLEND)
                hasBlend = 1;
            if (entry.bit == VF_MORPH)
                hasMorph = 1;
        }
    }
    vertexFormat = mask;
}

// Returns a malloc copy for a table slot to own, or null when memory runs out. The slots are
// released with free, so a literal or a stack buffer has to pass through here before it is stored.
static char* DuplicateText(const char* text)
{
    const size_t n = strlen(text) + 1;
    char* copy = (char*)malloc(n);
    if (copy != nullptr)
        memcpy(copy, text, n);
    return copy;
}

// Formats n values as a value text: "%3.8ff" groups for the Direct3D target, "%3.8f" otherwise.
static void FormatValueText(char* out, int size, const float* values, int n, bool direct3D)
{
    int used = 0;
    out[0] = 0;
    // snprintf returns the length it wanted to write, so after a cut "used" can pass size; the
    // loop test stops there, before size - used turns negative. Eight decimals are kept: 1/5040
    // becomes "0.00019841f" for Direct3D and "0.00019841" otherwise.
    for (int i = 0; i < n && used < size; i++)
        used += snprintf(out + used, (size_t)(size - used), direct3D ? "%s%3.8ff" : "%s%3.8f", i ? "," : "",
                         (double)values[i]);
}

// Enters a vector constant with its four values and attaches the value text.
static void AddValuedConstant(CShaderCompiler* c, const char* name, const float* values, bool direct3D)
{
    c->AddConstant(name, CONSTANT_VECTOR);
    // The lookup confirms that the add left an entry; without it the text could land in the slot
    // of another constant.
    if (c->FindConstant(name) == nullptr)
        return;
    // The longest finite float takes 50 characters with its sign and "f", so four of them and
    // three commas need 203 and fit.
    char text[256];
    FormatValueText(text, sizeof(text), values, 4, direct3D);
    // lastSymbolRegister is taken as the slot of the constant just added and looked up, so no
    // other symbol call may come between.
    const int r = c->lastSymbolRegister;
    // The slot owns its text; releasing the old one first lets a repeated definition replace it
    // without a leak.
    free(c->constantValueTexts[r]);
    c->constantValueTexts[r] = DuplicateText(text);
    // For Direct3D the values are kept as text alone; the numeric copy is filled for the other
    // targets.
    if (!direct3D)
        memcpy(c->constantValues[r], values, sizeof(float) * 4);
}

// MATRIX or VECTOR, single or as an array; arrays are one entry for OpenGL and model 3, else one
// entry per element named with its index.
static void DeclareMatrixOrVector(CShaderCompiler* c, const char* declaration, int type, bool oneArrayEntry)
{
    const int bracket = FindCharIndex(declaration, '[');
    if (bracket < 0)
    {
        c->AddConstant(declaration, type);
        return;
    }
    const char* inside = ExtractBracketed(declaration);
    int length = 0;
    // A missing, non-numeric, zero or negative length drops the declaration without adding an
    // entry.
    if (inside == nullptr || sscanf(inside, "%d", &length) != 1 || length <= 0)
        return;
    char name[SHADER_TEXT_BUFFER];
    // With "bones[3]" the bracket is at 5 and the name is "bones"; the split form below then adds
    // bones0, bones1 and bones2.
    CopySubstring(declaration, 0, bracket, name, sizeof(name));
    if (oneArrayEntry)
    {
        c->AddConstantArray(name, type, length);
        return;
    }
    // A length beyond the table cannot fit; the adds reject it one entry at a time.
    if (length > SHADER_MAX_CONSTANTS)
        length = SHADER_MAX_CONSTANTS + 1;
    // The error flag ends the loop, so elements after a rejected one are not tried, and a flag
    // already set on entry means none is added.
    for (int i = 0; i < length && !c->hasSyntaxError; i++)
    {
        char element[SHADER_TEXT_BUFFER + 16];
        snprintf(element, sizeof(element), "%s%d", name, i);
        c->AddConstant(element, type);
    }
}

// The keyword picks the table, then the text up to the semicolon is split at "=":
// "half=0.5,0.5,0.5,1" gives the name "half" and the values from index 5 on. A word that is no
// keyword is passed over alone, and reading resumes with the word behind it. The flags decide the
// number format, while target and modelThreeWords decide how arrays are entered.
void CShaderCompiler::ReadDefines(const char* script, int* position, bool modelThreeWords, int flags)
{
    const bool direct3D = (flags & SHADER_TARGET_D3D) != 0;
    char keyword[SHADER_TEXT_BUFFER];
    while (ReadSectionWord(script, position, keyword, sizeof(keyword)))
    {
        // The position in this list is the case number in the switch below, so the two must change
        // together, along with the loop bound of 7.
        static const char* const keywords[] = {"MATRIX", "VECTOR", "DWORD", "CONST", "PSCONST", "PSMATRIX", "TEXTURE"};
        int which = -1;
        for (int i = 0; i < 7; i++)
            if (strcmp(keyword, keywords[i]) == 0)
                which = i;
        if (which < 0)
            continue;
        const char* read = ReadUntilSemicolon(script, position);
        char declaration[SHADER_TEXT_BUFFER];
        snprintf(declaration, sizeof(declaration), "%s", read != nullptr ? read : "");
        StripBlanks(declaration);

        char name[SHADER_TEXT_BUFFER];
        const int equals = FindCharIndex(declaration, '=');
        CopySubstring(declaration, 0, equals >= 0 ? equals : (int)strlen(declaration), name, sizeof(name));
        const char* values = equals >= 0 ? declaration + equals + 1 : "";
        switch (which)
        {
        case 0:
        case 1:
            // These two kinds get the whole declaration, because the array length is still to be
            // read from its brackets; no values are parsed for them.
            DeclareMatrixOrVector(this, declaration, which == 0 ? CONSTANT_MATRIX : CONSTANT_VECTOR,
                                  target == TARGET_OPENGL || modelThreeWords);
            break;
        case 2:
            AddConstant(declaration, CONSTANT_DWORD);
            break;
        case 3:
            AddValuedConstant(this, name, ParseVector4(values), direct3D);
            break;
        case 4:
        case 5:
        {
            const bool matrix = which == 5;
            const int count = matrix ? 16 : 4;
            const float* parsed = matrix ? ParseFloatList(values) : ParseVector4(values);
            float copy[16];
            // The parsed floats go into a local array before the table calls, and both the text
            // and the numeric copy are made from it.
            memcpy(copy, parsed, sizeof(float) * (size_t)count);
            if (matrix)
                AddPixelMatrix(name);
            else
                AddPixelVector(name);
            // This break leaves the switch only; the section goes on with its next word.
            if ((matrix ? FindPixelMatrix(name) : FindPixelVector(name)) == nullptr)
                break;
            char text[1024];
            FormatValueText(text, sizeof(text), copy, count, direct3D);
            const int i = lastSymbolRegister;
            free(pixelConstantValueTexts[i]);
            pixelConstantValueTexts[i] = DuplicateText(text);
            if (!direct3D)
                memcpy(pixelConstantValues[i], copy, sizeof(float) * (size_t)count);
            break;
        }
        default:
            AddTexture(declaration);
            break;
        }
    }
}

void CShaderCompiler::AddBuiltinConstants(int flags)
{
    const float pi = 3.14159265358979f;
    struct Builtin
    {
        const char* name;
        float values[4];
    };
    // The first three values of trigo_cst2 are 1/3!, 1/5! and 1/7!, the sizes of the sine series
    // terms without their signs. Those of trigo_cst3 are the tangent series coefficients after x,
    // and those of trigo_cst4 the arctangent ones with signs.
    const Builtin builtins[] = {
        {"trigo_mod", {pi, 1.0f / (2.0f * pi), 2.0f * pi, 3.0f * pi / 2.0f}},
        {"trigo_cst", {0.0f, pi / 2.0f, 1.0f, pi}},
        {"trigo_cst2", {1.0f / 6.0f, 1.0f / 120.0f, 1.0f / 5040.0f, 0.5f}},
        {"trigo_cst3", {1.0f / 3.0f, 2.0f / 15.0f, 17.0f / 315.0f, 0.1f}},
        {"trigo_cst4", {-1.0f / 3.0f, 1.0f / 5.0f, -1.0f / 7.0f, 0.25f}},
    };
    // Since these entries carry a value text, the Direct3D writer skips them and the OpenGL writer
    // emits them as fixed values.
    for (const Builtin& b : builtins)
        AddValuedConstant(this, b.name, b.values, (flags & SHADER_TARGET_D3D) != 0);
}

// Enters fixed pixel vectors as text only; pixelConstantValues is not filled for them. Under model
// 3 just the entry marked "always" is added. A text already in the slot is freed and replaced by
// the built-in one.
void CShaderCompiler::AddBuiltinPixelConstants()
{
    struct Builtin
    {
        const char* name;
        const char* text;
        bool always;
    };
    static const Builtin builtins[] = {
        {"sc1", "-1.5500992e-006f, -2.1701389e-005f,  0.0026041667f, 0.00026041668f", false},
        {"sc2", "-0.020833334f, -0.12500000f, 1.0f, 0.50000000f", false},
        {"zerocinq", "0.5f,0.5f,0.5f,0.0f", true},
    };
    for (const Builtin& b : builtins)
    {
        if (!b.always && isModel3)
            continue;
        AddPixelVector(b.name);
        if (FindPixelVector(b.name) == nullptr)
            continue;
        free(pixelConstantValueTexts[lastSymbolRegister]);
        pixelConstantValueTexts[lastSymbolRegister] = DuplicateText(b.text);
    }
}

// Constants with a value text get no line, and textures get none under model 3. In a Direct3D
// model 3 build RebuildHighLevel clears techniqueLines, so these lines do not reach that text.
void CShaderCompiler::WriteD3DDeclarations()
{
    char line[SHADER_TEXT_BUFFER];
    if (!isModel3)
    {
        for (int i = 0; i < SHADER_MAX_TEXTURES; i++)
        {
            if (textureNames[i] == nullptr)
                continue;
            snprintf(line, sizeof(line), "TEXTURE %s;", textureNames[i]);
            AppendText(&techniqueLines, line);
        }
    }
    static const char* const forms[4] = {nullptr, "MATRIX %s;", "VECTOR %s;", "DWORD %s;"};
    for (int r = 0; r < constantNextRegister; r++)
    {
        // The low 16 bits hold the type and the bits above them the array length. The range test
        // below also keeps the null at forms[0] from being used as a format.
        const int type = constantTypes[r] & 0xFFFF;
        if (constantNames[r] == nullptr || constantValueTexts[r] != nullptr || type < 1 || type > 3)
            continue;
        snprintf(line, sizeof(line), forms[type], constantNames[r]);
        AppendText(&techniqueLines, line);
    }
}

// Writes GLSL when isModel2x is set and ARB assembly otherwise. ARB slots are handed out in
// register order by two counters, environment for program.env and matrix for state.matrix.program,
// so the code that loads the values has to count the same way.
void CShaderCompiler::WriteOpenGLDeclarations()
{
    char line[2048];
    int environment = 0;
    int matrix = 0;
    for (int r = 0; r < constantNextRegister; r++)
    {
        const char* name = constantNames[r];
        const int type = constantTypes[r] & 0xFFFF;
        const int length = constantTypes[r] >> 16;
        if (name == nullptr || type == 0)
            continue;
        line[0] = 0;
        if (isModel2x)
        {
            // The value text is tested before the type, so a constant with known values becomes a
            // const rather than a uniform.
            if (constantValueTexts[r] != nullptr)
                snprintf(line, sizeof(line), "const vec4 %s = vec4( %s );", name, constantValueTexts[r]);
            else if (type == CONSTANT_MATRIX && length > 0)
                snprintf(line, sizeof(line), "uniform mat4 %s[%d];", name, length);
            else if (type == CONSTANT_MATRIX)
                snprintf(line, sizeof(line), "uniform mat4 %s;", name);
            else if (type == CONSTANT_VECTOR)
                snprintf(line, sizeof(line), "uniform vec4 %s;", name);
            else
                snprintf(line, sizeof(line), "uniform uint %s;", name);
        }
        else if (type == CONSTANT_VECTOR && constantValueTexts[r] != nullptr)
        {
            snprintf(line, sizeof(line), "PARAM %s = { %s };", name, constantValueTexts[r]);
        }
        else if (type == CONSTANT_MATRIX && length > 0)
        {
            // Each matrix takes four env vectors. After one plain vector in env[0], an array of 2
            // matrices is declared with size 8, bound to env[1..8], and environment moves from 1
            // to 9.
            snprintf(line, sizeof(line), "PARAM %s[%d] = { program.env[%d..%d] };", name, 4 * length, environment,
                     environment + 4 * length - 1);
            environment += 4 * length;
        }
        else if (type == CONSTANT_MATRIX)
        {
            // A single matrix binds to a tracked program matrix and uses no env slot, so
            // environment stays put.
            snprintf(line, sizeof(line), "PARAM %s[4] = { state.matrix.program[%d] };", name, matrix);
            matrix++;
        }
        else if (type == CONSTANT_VECTOR && length > 0)
        {
            snprintf(line, sizeof(line), "PARAM %s[%d] = { program.env[%d..%d] };", name, length, environment,
                     environment + length - 1);
            environment += length;
        }
        else if (type == CONSTANT_VECTOR)
        {
            snprintf(line, sizeof(line), "PARAM %s = program.env[%d];", name, environment);
            environment++;
        }
        else
        {
            snprintf(line, sizeof(line), "PARAM %s;", name);
        }
        AppendText(&vertexDeclarationLines, line);
    }

    // The ARB branch ends the method early because ARB fragment programs name texture units in
    // their instructions and need no sampler declarations.
    if (!isModel2x)
    {
        for (int i = 0; i < pixelConstantCount; i++)
        {
            if (pixelConstantNames[i] == nullptr)
                continue;
            snprintf(line, sizeof(line), "PARAM %s = { %s };", pixelConstantNames[i],
                     pixelConstantValueTexts[i] != nullptr ? pixelConstantValueTexts[i] : "");
            AppendText(&fragmentDeclarationLines, line);
        }
        AppendText(&fragmentDeclarationLines, "PARAM zerocinq = { 0.5,0.5,0.5,0.0 };");
        return;
    }
    for (int i = 0; i < SHADER_MAX_TEXTURES; i++)
    {
        if (textureNames[i] == nullptr)
            continue;
        snprintf(line, sizeof(line), "uniform sampler2D %s;", textureNames[i]);
        AppendText(&fragmentDeclarationLines, line);
    }
    for (int i = 0; i < pixelConstantCount; i++)
    {
        if (pixelConstantNames[i] == nullptr)
            continue;
        // Both formats take the same two strings, so the kind can choose between them; a kind
        // other than 1 is written as a matrix.
        snprintf(line, sizeof(line), pixelConstantKinds[i] == 1 ? "vec4 %s = vec4 ( %s );" : "mat4 %s = mat4 ( %s );",
                 pixelConstantNames[i], pixelConstantValueTexts[i] != nullptr ? pixelConstantValueTexts[i] : "");
        AppendText(&fragmentDeclarationLines, line);
    }
}
