/*
 * Checks how the text of a render-state section becomes effect-file lines. ParseRenderStates reads
 * pairs of state and value into a global slot table, and EmitRenderStates writes the filled slots
 * in an order of its own. The table and the error message are shared by all compilers, so slots
 * are reset before each parse and messages read before the next. The last test calls the lookups
 * between names, numbers and texts directly.
 */
#include "shaderscript/render_states.h"
#include "shader_test_util.h"

#include <gtest/gtest.h>

// Parses one section text with the texture "tex" declared and emits its state lines.
struct ParsedStates
{
    int result;
    std::vector<std::string> lines;
};

// Runs reset, parse and emit in the order they need. A failed parse is still emitted, so callers
// can see which pairs survived an error.
static ParsedStates ParseAndEmit(const char* section, bool model3 = false)
{
    CShaderCompiler c;
    c.Reset();
    c.AddTexture("tex");
    c.isModel3 = model3 ? 1 : 0;
    // Without this the states of the previous case would turn up in the lines of this one.
    c.ResetRenderStateSlots();
    int position = 0;
    ParsedStates parsed;
    parsed.result = c.ParseRenderStates(section, &position);
    ShaderLineList list;
    c.EmitRenderStates(&list);
    // The lines are copied out before the list is cleared.
    parsed.lines = LinesOf(list);
    list.Clear();
    return parsed;
}

TEST(RenderStates, SimplestScriptPassInEmitterOrder)
{
    // ShadeMode comes first in the section but near the end of the output, which shows that source
    // order is not kept. Some words are translated on the way: Smooth becomes Gouraud and TexCoo0
    // the plain index 0.
    const char* section = "ShadeMode Smooth Texture[0] tex ColorOp[0] Modulate ColorArg1[0] Texture "
                          "ColorArg2[0] Diffuse AlphaOp[0] SelectArg2 AlphaArg2[0] Diffuse ColorOp[1] Disable "
                          "AlphaOp[1] Disable Cull Ccw ZBuffer True ZBufferWrite True TextureCoordinate[0] TexCoo0";
    const ParsedStates parsed = ParseAndEmit(section);
    EXPECT_EQ(parsed.result, 1);
    const std::vector<std::string> expected = {
        "Texture[0] = <tex>;",      "AlphaOp[0] = SelectArg2;", "AlphaOp[1] = Disable;",
        "AlphaArg2[0] = Diffuse;",  "ColorOp[0] = Modulate;",   "ColorOp[1] = Disable;",
        "ColorArg1[0] = Texture;",  "ColorArg2[0] = Diffuse;",  "TexCoordIndex[0] = 0;",
        "ZEnable = True;",          "ZWriteEnable = True;",     "ShadeMode = Gouraud;",
        "CullMode = Ccw;",          ""};
    EXPECT_EQ(parsed.lines, expected);

    // The high-level target leaves out the texture bindings, coordinate indices and filters.
    const ParsedStates model3 = ParseAndEmit(section, true);
    // The section has one texture binding and one coordinate index, so 14 lines become 12.
    EXPECT_EQ(model3.lines.size(), expected.size() - 2);
    EXPECT_EQ(model3.lines.front(), "AlphaOp[0] = SelectArg2;");
}

TEST(RenderStates, ValuesAndPresets)
{
    struct Case
    {
        const char* section;
        std::vector<std::string> lines;
    };
    // Names and values match in any letter case. A lone hex digit counts as the high one, so 0X8
    // means 0x80. Presets such as Equal_One expand to several states and may repeat one already
    // given: after RenderTarget Render the script's Flat is followed by the preset's Gouraud. Even
    // an empty section emits one empty line.
    const Case cases[] = {
        {"bLeNd tRuE srcblend SRCALPHA", {"AlphaBlendEnable = True;", "SrcBlend = SrcAlpha;", ""}},
        {"AlphaRef 0X80", {"AlphaRef = 0x80;", ""}},
        {"AlphaRef 0X8", {"AlphaRef = 0x80;", ""}},
        {"ZBuffer Stencil", {"ZEnable = ;", ""}},
        {"Stencil Equal_One", {"StencilRef = 0x1;", "StencilFunc = Equal;", "StencilPass = Replace;", ""}},
        {"RenderTarget Render ShadeMode Flat", {"ShadeMode = Flat;", "StencilEnable = False;", "ShadeMode = Gouraud;", ""}},
        {"MIN[7] Linear AddressV[7] Repeat", {"MinFilter[7] = Linear;", "AddressV[7] = Wrap;", ""}},
        {"", {""}},
    };
    for (const Case& c : cases)
    {
        const ParsedStates parsed = ParseAndEmit(c.section);
        EXPECT_EQ(parsed.result, 1) << c.section;
        EXPECT_EQ(parsed.lines, c.lines) << c.section;
    }
    const ParsedStates twoSided = ParseAndEmit("Cull None RenderTarget TwoSided");
    ASSERT_EQ(twoSided.lines.size(), 20u);
    EXPECT_EQ(twoSided.lines[0], "CullMode = None;");
    EXPECT_EQ(twoSided.lines[18], "CullMode = None;\n");
}

TEST(RenderStates, BadValuesAndTexturesFailWithMessage)
{
    struct Case
    {
        const char* section;
        const char* message;
    };
    // AlphaRef takes hexadecimal only, so 128 is refused. Texture names are case sensitive, and
    // Tex is not tex. The message quotes these two as written, but state names and keyword values
    // in upper case.
    const Case cases[] = {
        {"AlphaRef 128", "Error: RS:'128'"},
        {"Texture[0] Tex", "Error: RS:'Tex'"},
        {"Texture[16] tex", "Error: RS:'TEXTURE[16]'"},
        {"Cull Sideways ZBuffer True", "Error: RS:'SIDEWAYS'"},
    };
    for (const Case& c : cases)
    {
        const ParsedStates parsed = ParseAndEmit(c.section);
        EXPECT_EQ(parsed.result, 0) << c.section;
        EXPECT_STREQ(g_RenderStateMessage, c.message);
    }
    // Parsing goes on after an error: the later pair is still stored.
    EXPECT_EQ(ParseAndEmit("Cull Sideways ZBuffer True").lines.front(), "ZEnable = True;");
}

TEST(RenderStates, SectionStopsAtNextTag)
{
    CShaderCompiler c;
    c.Reset();
    c.ResetRenderStateSlots();
    const char* text = " Cull Cw\n[END] Cull Ccw";
    // The position is moved past what was read and ends at the bracket of the next tag. Had
    // parsing gone on, the Ccw after the tag would have replaced the Cw stored in the slot checked
    // below.
    int position = 0;
    EXPECT_EQ(c.ParseRenderStates(text, &position), 1);
    EXPECT_EQ(std::string(text + position).find("[END]"), 0u);
    EXPECT_EQ(g_RenderStateSlots.states[80], 515);
}

TEST(RenderStates, ValueLookups)
{
    EXPECT_EQ(ParseRenderStateValue("OFFSET_7"), 556);
    EXPECT_EQ(ParseRenderStateValue("0XFF"), 255);
    // A prefix without digits reads as 0, not as the -1 of an unknown word.
    EXPECT_EQ(ParseRenderStateValue("0X"), 0);
    // "0X" read into a buffer that held a longer word: what lies past its end is not read.
    const char stale[] = {'0', 'X', 0, 'F', 0};
    EXPECT_EQ(ParseRenderStateValue(stale), 0);
    EXPECT_EQ(ParseRenderStateValue("NOPE"), -1);
    // A number without a name is written in hexadecimal, a named one as its word, and some values
    // have no text and give null.
    EXPECT_STREQ(RenderStateValueText(0x4b), "0x4B");
    EXPECT_STREQ(RenderStateValueText(566), "LINEAR");
    EXPECT_EQ(RenderStateValueText(545), nullptr);
    EXPECT_EQ(HexDigitValue('0'), 0);
    // Only upper-case digits count, so text must be raised to upper case before it gets here.
    EXPECT_EQ(HexDigitValue('f'), 0);
    EXPECT_EQ(HexDigitValue('F'), 15);
    // EXPECT_STREQ accepts null pointers: the filter state has no name in this table, while the
    // cull state does.
    EXPECT_STREQ(FindEffectStateNameModel3("MIP[0]"), nullptr);
    EXPECT_STREQ(FindEffectStateNameModel3("CULL"), "CullMode");
}
