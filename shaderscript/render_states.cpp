// The [RENDER_STATE] section: keyword and value pairs read into the 99 render-state slots, and the
// effect state lines written from the slots, with the stencil and render-target presets.
#include "shaderscript/render_states.h"

#include "shaderscript/shader_compiler.h"

#include <cstdio>
#include <cstring>

// Turns the keyword and value pairs of a [RENDER_STATE] section into numeric slots, and later
// writes the slots out as effect state lines. ParseRenderStates fills the global slots through the
// keyword and value tables; EmitRenderStates goes the other way, from slot number and code back to
// names. Codes above 255 stand for table keywords, codes up to 255 for a literal byte, and 500 for
// an unset slot. ResetRenderStateSlots has to run before the first parse: the global starts
// zeroed, and 0 is a valid byte that would be written as 0x00.
RenderStateSlots g_RenderStateSlots;

// Holds the latest failure and is not cleared by ParseRenderStates, so it describes a parse only
// when that parse returned 0.
char g_RenderStateMessage[2048];
char g_RenderStateFailedPair[SHADER_ERROR_TEXT];

static const char k_HexDigits[] = "0123456789ABCDEF";

const RenderStateKeyword* FindRenderStateKeywordRecord(const char* keyword)
{
    // The comparison is case-sensitive, so callers pass upper-case words. The scan relies on the
    // closing record with a null keyword.
    for (const RenderStateKeyword* k = g_RenderStateKeywords; k->keyword != nullptr; k++)
        if (strcmp(k->keyword, keyword) == 0)
            return k;
    return nullptr;
}

int FindRenderStateSlot(const char* keyword)
{
    const RenderStateKeyword* k = FindRenderStateKeywordRecord(keyword);
    return k != nullptr ? k->slot : -1;
}

const char* FindEffectStateName(const char* keyword)
{
    const RenderStateKeyword* k = FindRenderStateKeywordRecord(keyword);
    // Null covers two cases: a keyword not in the table, and a preset keyword, which has a slot
    // but no effect state of its own.
    return k != nullptr ? k->stateName : nullptr;
}

const char* FindEffectStateNameModel3(const char* keyword)
{
    const RenderStateKeyword* k = FindRenderStateKeywordRecord(keyword);
    return k != nullptr && k->model3 == 1 ? k->stateName : nullptr;
}

const char* FindRenderStateKeyword(int slot)
{
    // The first record with the slot wins. If two keywords fill one slot, the state is written
    // under the name of the earlier record, whichever keyword the script used.
    for (const RenderStateKeyword* k = g_RenderStateKeywords; k->keyword != nullptr; k++)
        if (k->slot == slot)
            return k->keyword;
    return nullptr;
}

const char* FindEffectValueName(const char* valueKeyword)
{
    if (valueKeyword == nullptr)
        return nullptr;
    for (const RenderStateValue* v = g_RenderStateValues; v->keyword != nullptr; v++)
        if (strcmp(v->keyword, valueKeyword) == 0)
            return v->effectValue;
    return nullptr;
}

int HexDigitValue(char c)
{
    if (c >= '1' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // The digit 0, the terminator, lower-case letters and anything else all end here, so a bad
    // digit cannot be told from a zero.
    return 0;
}

char HexDigitChar(int value)
{
    return k_HexDigits[value & 15];
}

int ParseRenderStateValue(const char* word)
{
    // Named values are tried before the hexadecimal form. Their codes must lie above 255, or
    // RenderStateValueText would print them as a byte, and must differ from 500, which
    // EmitRenderStates skips as unset.
    for (const RenderStateValue* v = g_RenderStateValues; v->keyword != nullptr; v++)
        if (strcmp(v->keyword, word) == 0)
            return v->code;
    if (word[0] == '0' && word[1] == 'X')
    {
        const int high = HexDigitValue(word[2]);
        // "0X" alone: its fourth character lies past the end of the word, where a longer word
        // read into the same buffer before may have left a digit that would change the value.
        const int low = word[2] != 0 ? HexDigitValue(word[3]) : 0;
        // For example "0X1F" gives 1 * 16 + 15 = 31. Characters after the second digit are not
        // read.
        return high * 16 + low;
    }
    // Outside the byte range 0 to 255, so it cannot be mistaken for a parsed number. Plain decimal
    // text also ends here unless the table lists it.
    return -1;
}

const char* RenderStateValueText(int code)
{
    // Room for "0x", two digits and the terminator. The next call with a byte code overwrites it,
    // so use or copy the result first.
    static char s_Text[5];
    if (code > 255)
    {
        for (const RenderStateValue* v = g_RenderStateValues; v->keyword != nullptr; v++)
            if (v->code == code)
                return v->keyword;
        return nullptr;
    }
    // HexDigitChar keeps only the low four bits of its argument, so code 31 gives 31 >> 4 = 1 and
    // 31 & 15 = 15, the text "0x1F".
    snprintf(s_Text, sizeof(s_Text), "0x%c%c", HexDigitChar(code >> 4), HexDigitChar(code));
    return s_Text;
}

const char* FormatHexByte(int value)
{
    static char s_Text[5];
    snprintf(s_Text, sizeof(s_Text), "0x%c%c", HexDigitChar(value >> 4), HexDigitChar(value));
    return s_Text;
}

void CShaderCompiler::ResetRenderStateSlots()
{
    // The slots are shared by all compiler objects, and ParseRenderStates does not clear them:
    // settings of an earlier section stay in force until this runs.
    for (int& state : g_RenderStateSlots.states)
        state = RENDER_STATE_UNDEFINED;
    for (const char*& texture : g_RenderStateSlots.textures)
        texture = nullptr;
}

// Notes a failed pair: the message names the word; the first failing pair of the section is kept
// as written so that the caller can find its line in the script.
static void FailRenderState(const char* word, const char* keyword, const char* value, bool* failed)
{
    snprintf(g_RenderStateMessage, sizeof(g_RenderStateMessage), "Error: RS:'%.2000s'", word);
    // Two parts of at most 127 characters and the terminator take 255 bytes, which fits the buffer
    // of 256. Only the first failure writes here, while the message above is replaced by each
    // later one.
    if (!*failed)
        snprintf(g_RenderStateFailedPair, sizeof(g_RenderStateFailedPair), "%.127s%.127s", keyword, value);
    *failed = true;
}

int CShaderCompiler::ParseRenderStates(const char* script, int* position)
{
    int result = 1;
    bool failed = false;
    g_RenderStateFailedPair[0] = 0;
    char word[SHADER_TEXT_BUFFER];
    char value[SHADER_TEXT_BUFFER];
    for (;;)
    {
        // Remembered so that a section header can be handed back unread to the caller.
        const int start = *position;
        const char* read = ReadNextWord(script, position);
        if (read == nullptr)
            break;
        // Copied so that the keyword is still at hand for the failure report after the value has
        // been read.
        snprintf(word, sizeof(word), "%s", read);
        StripBlanks(word);
        UpperCaseText(word);
        if (word[0] == '[')
        {
            *position = start;
            break;
        }
        if (ContainsSubstring(word, "TEXTURE["))
        {
            int stage = -1;
            for (int n = 0; n < RENDER_STATE_TEXTURE_COUNT && stage < 0; n++)
            {
                char expected[16];
                // Comparing with the whole expected text rejects stages past 15 and words that
                // merely contain "TEXTURE[".
                snprintf(expected, sizeof(expected), "TEXTURE[%d]", n);
                if (strcmp(word, expected) == 0)
                    stage = n;
            }
            if (stage < 0)
            {
                FailRenderState(word, word, "", &failed);
                result = 0;
                // The value has not been read yet, so the next round takes it as a keyword.
                continue;
            }
            read = ReadNextWord(script, position);
            snprintf(value, sizeof(value), "%s", read != nullptr ? read : "");
            // Not upper-cased, unlike the other values: the texture names are compared exactly as
            // declared.
            StripBlanks(value);
            const char* bound = nullptr;
            for (int i = 0; i < SHADER_MAX_TEXTURES; i++)
                if (textureNames[i] != nullptr && strcmp(textureNames[i], value) == 0)
                    bound = textureNames[i];
            // An unknown name also clears whatever an earlier line bound to this stage.
            g_RenderStateSlots.textures[stage] = bound;
            if (bound == nullptr)
            {
                FailRenderState(value, word, value, &failed);
                result = 0;
            }
            continue;
        }
        const int slot = FindRenderStateSlot(word);
        // An unknown word is passed over without an error, and the word after it is tried as a
        // keyword in turn.
        if (slot < 0)
            continue;
        read = ReadNextWord(script, position);
        snprintf(value, sizeof(value), "%s", read != nullptr ? read : "");
        StripBlanks(value);
        UpperCaseText(value);
        const int code = ParseRenderStateValue(value);
        if (code == -1)
        {
            FailRenderState(value, word, value, &failed);
            result = 0;
            // The slot keeps its previous code, and parsing goes on, so one call can meet several
            // failures.
            continue;
        }
        g_RenderStateSlots.states[slot] = code;
    }
    return result;
}

struct PresetGroup
{
    const char* value;
    // Unused entries are null and skipped by EmitPreset. The longest preset, TWOSIDED, fills 18 of
    // the 19.
    const char* lines[19];
};

static const PresetGroup k_StencilPresets[] = {
    {"INCREMENT", {"StencilRef = 0x1;", "StencilMask = 0xffffffff;", "StencilWriteMask = 0xffffffff;", "StencilPass = Incr;"}},
    {"DECREMENT", {"StencilRef = 0x1;", "StencilMask = 0xffffffff;", "StencilWriteMask = 0xffffffff;", "StencilPass = Decr;"}},
    {"SET_ONE", {"StencilRef = 0x1;", "StencilMask = 0xffffffff;", "StencilWriteMask = 0xffffffff;", "StencilPass = Replace;"}},
    {"EQUAL_ZERO", {"StencilRef = 0x0;", "StencilFunc = Equal;", "StencilPass = Replace;"}},
    {"EQUAL_ONE", {"StencilRef = 0x1;", "StencilFunc = Equal;", "StencilPass = Replace;"}},
    {"ALWAYS", {"StencilRef = 0x1;", "StencilFunc = Always;", "StencilPass = Replace;"}},
    {"NOT_ONE", {"StencilRef = 0x1;", "StencilFunc = NotEqual;", "StencilPass = Replace;"}},
    {"NOT_ZERO", {"StencilRef = 0x0;", "StencilFunc = NotEqual;", "StencilPass = Replace;"}},
    {"LEQUAL_ONE", {"StencilRef = 0x1;", "StencilFunc = LessEqual;", "StencilPass = Replace;"}},
    {"GEQUAL_ONE", {"StencilRef = 0x1;", "StencilFunc = GreaterEqual;", "StencilPass = Replace;"}},
};

static const PresetGroup k_RenderTargetPresets[] = {
    {"STENCIL", {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "StencilFunc = Always;",
                 "StencilZFail = Keep;", "StencilFail = Keep;", "StencilEnable = True;", "ShadeMode = Flat;"}},
    {"RENDER", {"StencilEnable = False;", "ShadeMode = Gouraud;"}},
    {"BOTH", {"StencilEnable = True;", "StencilZFail = Keep;", "StencilFail = Keep;", "ShadeMode = Gouraud;"}},
    {"STENCIL_NOZTEST", {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "StencilFunc = Always;",
                         "StencilZFail = Replace;", "StencilFail = Keep;", "StencilEnable = True;", "ShadeMode = Flat;"}},
    {"ZBUFFER", {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "ZWriteEnable = True;"}},
    {"TWOSIDED", {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "StencilEnable = True;",
                  "ShadeMode = Flat;", "StencilRef = 0x1;", "StencilMask = 0xffffffff;",
                  "StencilWriteMask = 0xffffffff;", "TwoSidedStencilMode = True;", "StencilPass = Incr;",
                  "StencilZFail = Keep;", "StencilFunc = Always;", "StencilFail = Keep;", "Ccw_StencilPass = Decr;",
                  "Ccw_StencilZFail = Keep;", "Ccw_StencilFunc = Always;", "Ccw_StencilFail = Keep;",
                  "CullMode = None;\n"}},
};

// Appends the lines of the preset group that the slot's code names, if any.
static void EmitPreset(CShaderCompiler* c, ShaderLineList* list, const PresetGroup* groups, int count, int code)
{
    // Presets are chosen by keyword, so a byte code selects none. An unset slot holds 500 and
    // yields no lines as long as no table value uses that code.
    const char* keyword = code > 255 ? RenderStateValueText(code) : nullptr;
    if (keyword == nullptr)
        return;
    for (int g = 0; g < count; g++)
    {
        if (strcmp(groups[g].value, keyword) != 0)
            continue;
        for (const char* line : groups[g].lines)
            if (line != nullptr)
                c->AppendText(list, line);
        return;
    }
}

void CShaderCompiler::EmitRenderStates(ShaderLineList* list)
{
    char line[SHADER_TEXT_BUFFER];
    if (!isModel3)
    {
        // Texture bindings are written only when the high-level target is off.
        for (int n = 0; n < RENDER_STATE_TEXTURE_COUNT; n++)
        {
            if (g_RenderStateSlots.textures[n] == nullptr)
                continue;
            snprintf(line, sizeof(line), "Texture[%d] = <%.900s>;", n, g_RenderStateSlots.textures[n]);
            AppendText(list, line);
        }
    }
    // Stops before slots 81 and 82, which hold the render-target and stencil presets and are
    // expanded into several lines below.
    for (int slot = 0; slot <= 80; slot++)
    {
        const int code = g_RenderStateSlots.states[slot];
        if (code == RENDER_STATE_UNDEFINED)
            continue;
        const char* keyword = FindRenderStateKeyword(slot);
        if (keyword == nullptr)
            continue;
        const char* name = isModel3 ? FindEffectStateNameModel3(keyword) : FindEffectStateName(keyword);
        if (name == nullptr)
            continue;
        // A named code goes back to its keyword and from there to the effect text, so values
        // sharing a code all get the text of the first record.
        const char* value = code > 255 ? FindEffectValueName(RenderStateValueText(code)) : RenderStateValueText(code);
        snprintf(line, sizeof(line), "%s = %s;", name, value != nullptr ? value : "");
        AppendText(list, line);
    }
    // The order matters where both presets set the same state: EQUAL_ONE writes "StencilFunc =
    // Equal;", and the render target STENCIL then adds "StencilFunc = Always;" as the later
    // assignment.
    EmitPreset(this, list, k_StencilPresets, (int)(sizeof(k_StencilPresets) / sizeof(k_StencilPresets[0])),
               g_RenderStateSlots.states[RS_SLOT_STENCIL]);
    EmitPreset(this, list, k_RenderTargetPresets,
               (int)(sizeof(k_RenderTargetPresets) / sizeof(k_RenderTargetPresets[0])),
               g_RenderStateSlots.states[RS_SLOT_RENDERTARGET]);
    AppendText(list, "");
}
