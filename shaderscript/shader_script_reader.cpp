// First phase of a compilation: comments removed, the script read section by section, capability
// words of every technique collected, and the one technique the device can run chosen and compiled.
#include "shaderscript/render_states.h"
#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_lowering.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Register names written by SetScratchNames. They are global and so shared by all compiler
// objects; Compile sets them anew at its start.
char g_ScratchRegister0[8];
char g_ScratchRegister1[8];
char g_ScratchRegister2[8];

static const char k_NoTechniqueMessage[] = "No technique of the script can run on this device";

// Returns a malloc'd copy that the caller must free, or null when memory runs out. Text is only
// ever removed, so length + 1 bytes are enough.
char* StripComments(const char* text)
{
    const size_t length = strlen(text);
    char* buffer = (char*)malloc(length + 1);
    if (buffer == nullptr)
        return nullptr;
    size_t out = 0;
    for (size_t i = 0; i < length; i++)
    {
        // A '#' starts a comment anywhere in a line. For the last character, text[i + 1] reads the
        // terminator, which is still inside the string.
        if (text[i] == '#' || (text[i] == '/' && text[i + 1] == '/'))
        {
            // Stops on the line break, which is then copied below, so the words before and after a
            // comment stay apart.
            while (i < length && text[i] != '\n' && text[i] != '\r')
                i++;
            // A comment that ends the script without a line break leaves nothing more to copy.
            if (i >= length)
                break;
        }
        buffer[out++] = text[i];
    }
    buffer[out] = 0;
    return buffer;
}

// Model 3 takes r31, r30 and r29, the others r11, r10 and r9. Compile starts with the lower set
// and switches up for the Direct3D 10 flag or a MODEL3 word.
static void SetScratchNames(bool model3)
{
    snprintf(g_ScratchRegister0, sizeof(g_ScratchRegister0), "%s", model3 ? "r31" : "r11");
    snprintf(g_ScratchRegister1, sizeof(g_ScratchRegister1), "%s", model3 ? "r30" : "r10");
    snprintf(g_ScratchRegister2, sizeof(g_ScratchRegister2), "%s", model3 ? "r29" : "r9");
}

// Reads the next word with blanks removed and upper-cased into word; false at the end of the text.
static bool ReadUpperWord(const char* script, int* position, char* word, int size)
{
    // The word is copied before it is changed, since the reader returns a const text. A word
    // longer than the buffer is cut to size - 1 characters.
    const char* read = ReadNextWord(script, position);
    if (read == nullptr)
        return false;
    snprintf(word, (size_t)size, "%s", read);
    StripBlanks(word);
    UpperCaseText(word);
    return true;
}

// Ties a section tag to the number by which SectionMember finds its text in a pass slot.
struct SectionTag
{
    const char* tag;
    int member; // 0 position, 1 diffuse, 2 specular, 3..10 mapping, 11 shader, 12 functions, 13 psFunctions
};

static const SectionTag k_SectionTags[] = {
    {"[POSITION]", 0},  {"[DIFFUSE]", 1},   {"[SPECULAR]", 2},  {"[MAPPING0]", 3},    {"[MAPPING1]", 4},
    {"[MAPPING2]", 5},  {"[MAPPING3]", 6},  {"[MAPPING4]", 7},  {"[MAPPING5]", 8},    {"[MAPPING6]", 9},
    {"[MAPPING7]", 10}, {"[SHADER]", 11},   {"[FUNCTIONS]", 12}, {"[PSFUNCTIONS]", 13},
};

// Numbers 3 to 10 map to mapping[0] to mapping[7], so [MAPPING4], number 7, lands in mapping[4].
// Any number above 12 ends at psFunctions, so a new section needs its own test before that return.
static char** SectionMember(PassSectionTexts* slot, int member)
{
    if (member == 0)
        return &slot->position;
    if (member == 1)
        return &slot->diffuse;
    if (member == 2)
        return &slot->specular;
    if (member <= 10)
        return &slot->mapping[member - 3];
    if (member == 11)
        return &slot->shader;
    if (member == 12)
        return &slot->functions;
    return &slot->psFunctions;
}

// Relies on the slot having been zeroed at first, because free accepts null for sections the
// script did not have.
static void FreeSlot(PassSectionTexts* slot)
{
    // The bound must match the numbers SectionMember knows, 0 to 13, or a section text would leak.
    for (int member = 0; member < 14; member++)
    {
        char** text = SectionMember(slot, member);
        free(*text);
        *text = nullptr;
    }
}

// The pre-scan: model words and DEPTH of every [TECHNIQUE] line, before any technique is chosen.
static void PreScanTechniques(CShaderCompiler* c, const char* script, bool* modelThreeWords)
{
    int position = 0;
    char word[SHADER_TEXT_BUFFER];
    for (;;)
    {
        const char* read = ReadNextWord(script, &position);
        if (read == nullptr)
            return;
        if (strcmp(read, "[TECHNIQUE]") != 0)
            continue;
        for (;;)
        {
            const int start = position;
            if (!ReadUpperWord(script, &position, word, sizeof(word)))
                return;
            if (word[0] == '[')
            {
                // Steps back so that the outer loop reads the tag itself; otherwise a [TECHNIQUE]
                // directly after another would be missed.
                position = start;
                break;
            }
            if (strcmp(word, "DEPTH") == 0)
                c->depthOutput = 1;
            // Compile has already forced model 3 for Direct3D 10, so there only DEPTH matters.
            if (c->isD3D10)
                continue;
            if (strcmp(word, "MODEL3") == 0 || strcmp(word, "MODEL3NOFLOW") == 0)
            {
                c->isModel3 = 1;
                *modelThreeWords = true;
                SetScratchNames(true);
                // Applies to the whole compilation, whichever technique is accepted later.
                if (strcmp(word, "MODEL3NOFLOW") == 0)
                    c->effectFlags = 0;
            }
        }
    }
}

// Reads the capability words of a [TECHNIQUE] line into a bit word.
static int ReadTechniqueCaps(const char* script, int* position)
{
    int caps = 0;
    char word[SHADER_TEXT_BUFFER];
    for (;;)
    {
        const int start = *position;
        if (!ReadUpperWord(script, position, word, sizeof(word)))
            return caps;
        // The tag is left unread for Compile's main loop, which would otherwise lose the section.
        if (word[0] == '[')
        {
            *position = start;
            return caps;
        }
        // MODEL3 sets the MODEL2X bit as well, so the model 3 bit never stands alone. After a
        // MODEL2X word, a MODEL3 word adds nothing. Words not listed, such as DEPTH, are ignored.
        if (strcmp(word, "MULTITEXTURE") == 0)
            caps |= TECHNIQUE_MULTITEXTURE;
        else if (strcmp(word, "DOT3") == 0)
            caps |= TECHNIQUE_DOT3;
        else if (strcmp(word, "SHADERS") == 0)
            caps |= TECHNIQUE_SHADERS;
        else if (strcmp(word, "MODEL2X") == 0)
            caps |= TECHNIQUE_MODEL2X;
        else if ((strcmp(word, "MODEL3") == 0 || strcmp(word, "MODEL3NOFLOW") == 0) && !(caps & TECHNIQUE_MODEL2X))
            caps |= TECHNIQUE_MODEL2X | TECHNIQUE_MODEL3;
    }
}

// Every capability the technique names must be matched by its device flag: SHADERS with MODEL2X
// needs both SHADER_CAP_PS14 and SHADER_CAP_PS20. A technique without capability words is accepted
// on any device.
static bool TechniqueAccepted(int caps, int flags)
{
    // Model 3 has no row of its own; it is held to the MODEL2X row, whose bit it always carries.
    static const int needs[4][2] = {{TECHNIQUE_MODEL2X, SHADER_CAP_PS20},
                                    {TECHNIQUE_SHADERS, SHADER_CAP_PS14},
                                    {TECHNIQUE_MULTITEXTURE, SHADER_CAP_MULTITEXTURE},
                                    {TECHNIQUE_DOT3, SHADER_CAP_DOT3}};
    for (const auto& need : needs)
        if ((caps & need[0]) && !(flags & need[1]))
            return false;
    return true;
}

// Reads the whole script into pass slots first and compiles only afterwards, because the accepted
// technique is known only when all capability words have been read. Returns false for a failed
// allocation, a reported error or bad render states.
bool CShaderCompiler::Compile(const char* scriptText, int flags)
{
    char* script = StripComments(scriptText != nullptr ? scriptText : "");
    if (script == nullptr)
        return false;
    isModel2x = 0;
    isModel3 = 0;
    effectFlags = 1;
    SetScratchNames(false);

    // The last match wins, so flags with both the Direct3D and CPU bits give TARGET_CPU. Without a
    // target bit, target keeps its former value.
    if (flags & SHADER_TARGET_D3D)
        target = TARGET_D3D;
    if (flags & SHADER_TARGET_OPENGL)
        target = TARGET_OPENGL;
    if (flags & SHADER_TARGET_CPU)
        target = TARGET_CPU;
    pixelConstantCount = 0;

    int shaderInputs = (flags & SHADER_FLAG_SHADER_INPUTS) ? 1 : 0;
    bool modelThreeWords = false;
    if (flags & SHADER_FLAG_D3D10)
    {
        isD3D10 = 1;
        shaderInputs = 1;
        modelThreeWords = true;
        isModel2x = 1;
        isModel3 = 1;
        SetScratchNames(true);
    }
    // Must precede the main loop: ReadDefines is given modelThreeWords, and a [DEFINES] section
    // may stand before the technique line that sets it.
    PreScanTechniques(this, script, &modelThreeWords);

    int techniqueCount = 0;
    int currentPass = 0;
    int techniqueCaps[SHADER_MAX_TECHNIQUES] = {0, 0, 0, 0};
    int techniquePassCount[SHADER_MAX_TECHNIQUES] = {0, 0, 0, 0};
    // Technique t and pass p use slot t * 4 + p, so technique 2, pass 1 is slot 9. Zeroing makes
    // absent sections null, which CompileBlock and FreeSlot both accept.
    PassSectionTexts slots[SHADER_MAX_TECHNIQUES * SHADER_MAX_PASSES];
    memset(slots, 0, sizeof(slots));
    bool renderStatesOk = true;

    int position = 0;
    char word[SHADER_TEXT_BUFFER];
    while (ReadUpperWord(script, &position, word, sizeof(word)))
    {
        // Sections before the first [TECHNIQUE] go into the slots of technique 0 and so become
        // part of the first technique.
        const int t = techniqueCount > 0 ? techniqueCount - 1 : 0;
        // The count is the highest pass number plus one: a technique that has just [PASS2] with
        // sections counts three passes.
        if (techniquePassCount[t] < currentPass + 1)
            techniquePassCount[t] = currentPass + 1;
        if (word[0] != '[')
            continue;
        if (strcmp(word, "[TECHNIQUE]") == 0)
        {
            // A fifth technique has no slots to fill: its caps, pass count and section texts would
            // be written past the tables of four. It is refused.
            if (techniqueCount >= SHADER_MAX_TECHNIQUES)
            {
                ReportError(word, true);
                ReadTechniqueCaps(script, &position);
                continue;
            }
            const int n = techniqueCount++;
            currentPass = 0;
            techniqueCaps[n] = ReadTechniqueCaps(script, &position);
            // Marks every technique as model 3, so each then needs SHADER_CAP_PS20 to be accepted.
            if (isD3D10)
                techniqueCaps[n] |= TECHNIQUE_MODEL2X | TECHNIQUE_MODEL3;
            continue;
        }
        // Only the digits 0 to 3 pass, which keeps currentPass inside the four slots of a
        // technique.
        if (strlen(word) == 7 && strncmp(word, "[PASS", 5) == 0 && word[5] >= '0' && word[5] <= '3' && word[6] == ']')
        {
            currentPass = word[5] - '0';
            continue;
        }
        if (strcmp(word, "[VERTEXFORMAT]") == 0)
        {
            ReadVertexFormat(script, &position);
            continue;
        }
        if (strcmp(word, "[DEFINES]") == 0)
        {
            ReadDefines(script, &position, modelThreeWords, flags);
            continue;
        }
        if (strcmp(word, "[MACROS]") == 0)
        {
            char* macros = ReadMacroSection(script, &position);
            ExpandMacros(macros);
            free(macros);
            continue;
        }
        if (strcmp(word, "[RENDER_STATE]") == 0)
        {
            // The parser fills a global set of slots; without the reset, states of an earlier
            // section would carry over into this pass.
            ResetRenderStateSlots();
            const int ok = ParseRenderStates(script, &position);
            if (!ok && renderStatesOk)
            {
                // The failing pair becomes the reported statement, so its line can be found.
                ReportError(g_RenderStateFailedPair, true);
            }
            // One failure is final: states of later sections are no longer stored, yet the script
            // is still read and compiled before Compile returns false.
            renderStatesOk = renderStatesOk && ok;
            if (renderStatesOk)
                passRenderStates[t * 4 + currentPass] = g_RenderStateSlots;
            else
                snprintf(renderStateError, sizeof(renderStateError), "%s", g_RenderStateMessage);
            continue;
        }
        // A tag found in no table row changes nothing, and the words after it are skipped by the
        // bracket test above.
        for (const SectionTag& tag : k_SectionTags)
        {
            if (strcmp(word, tag.tag) != 0)
                continue;
            char** member = SectionMember(&slots[t * 4 + currentPass], tag.member);
            // A section repeated in the same pass replaces the earlier one, whose text is released
            // first.
            free(*member);
            *member = ReadCodeSection(script, &position);
            break;
        }
    }

    AddBuiltinConstants(flags);
    if (target == TARGET_D3D)
        WriteD3DDeclarations();

    bool accepted = false;
    // The first technique that fits wins, so the order in the script is the order of preference.
    for (int t = 0; t < techniqueCount && !accepted; t++)
    {
        if (!TechniqueAccepted(techniqueCaps[t], flags))
            continue;
        accepted = true;
        selectedTechnique = t;
        usesPixelShader14 = (techniqueCaps[t] & TECHNIQUE_SHADERS) ? 1 : 0;
        // Cleared because Direct3D 10 set it before reading; those techniques carry the MODEL2X
        // bit and get it back just below.
        isModel2x = 0;
        if (techniqueCaps[t] & TECHNIQUE_MODEL2X)
        {
            isModel2x = 1;
            if (techniqueCaps[t] & TECHNIQUE_MODEL3)
                isModel3 = 1;
            if (flags & SHADER_TARGET_D3D)
                AddBuiltinPixelConstants();
        }
        if (target == TARGET_OPENGL)
            WriteOpenGLDeclarations();
        // Passes a single target bit rather than flags, which may carry several and would then be
        // decided by the order of tests in SelectRegisterNames.
        SelectRegisterNames(target == TARGET_D3D ? SHADER_TARGET_D3D
                                                 : target == TARGET_OPENGL ? SHADER_TARGET_OPENGL : SHADER_TARGET_CPU);
        if (target == TARGET_D3D)
            AppendText(&techniqueLines, "");
        CompileTechnique(t, techniquePassCount[t], techniqueCaps[t], &slots[t * 4], shaderInputs);
    }

    if (target == TARGET_D3D)
        AppendText(&techniqueLines, "");
    else if (target == TARGET_OPENGL)
        AppendText(&vertexDeclarationLines, "");
    // Covers all slots, including those of techniques that were not accepted.
    for (PassSectionTexts& slot : slots)
        FreeSlot(&slot);
    free(script);

    // A script that no technique of fits the device has nothing to run: that is a failure.
    if (!accepted)
        ReportError(k_NoTechniqueMessage, true);
    if (hasModifierError || hasSyntaxError)
        return false;
    // Also false when the bad render states belong to a technique that was not accepted.
    return renderStatesOk;
}
