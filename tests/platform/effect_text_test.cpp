// Effect texts: the compiler's texts of the game's scripts parse into techniques, passes, states
// and programs; malformed texts give one message naming the right line.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/d3dx_effect_text.h"

namespace {

// A file that can't be opened leaves the stream unread, so the result is an empty string, which
// the caller must check for. Binary mode hands over the bytes as stored, so line ends are not
// translated.
std::string ReadGolden(const char* name) {
    std::ifstream file(std::string(RUVEX_SOURCE_DIR) + "/tests/shaderscript/golden/" + name + ".fx",
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

const char* const kGameEffects[] = {"text3d_textured", "text3d_rays", "logo_chrome", "logo_rays",
                                    "effect",          "effectbriks", "effectbriks2"};

}  // namespace

TEST(EffectText, GameScriptTextsParse) {
    for (const char* name : kGameEffects) {
        const std::string text = ReadGolden(name);
        // Stops here when a golden text is absent; otherwise the parser would be blamed for a file
        // that was never read.
        ASSERT_FALSE(text.empty()) << name;
        ParsedEffect effect;
        std::string errors;
        ASSERT_EQ(ParseEffectText(text.data(), text.size(), "memory", &effect, &errors), 1)
            << name << ": " << errors;
        ASSERT_EQ(effect.techniques.size(), 1u) << name;
        EXPECT_EQ(effect.techniques[0].name, "T0");
        // A pass passes when at least one of its states holds a shader. The flag starts afresh for
        // each pass, so one pass with a shader cannot cover for another without.
        for (const EffectPassDecl& pass : effect.techniques[0].passes) {
            bool hasShader = false;
            for (const EffectStateLine& s : pass.states) {
                hasShader |= s.form == EVF_SHADER;
            }
            EXPECT_TRUE(hasShader) << name;
        }
        EXPECT_GE(FindEffectParam(effect, "WORLD"), 0) << name;
    }
}

TEST(EffectText, ReadsStatesBindingsAndPrograms) {
    const char text[] =
        "TEXTURE tex;\nMATRIX WORLD;\nVECTOR color = { 1.0f, 0.5, 0, 1 };\nDWORD coord0 = 0x1;\n"
        "MATRIX bones[3];\n"
        "TECHNIQUE T0\n{\n  PASS P0\n  {\n"
        "    Texture[0] = <tex>;\n"            // 10
        "    ColorOp[1] = addSigned;\n"
        "    Ccw_StencilPass = Decr;\n"
        "    AlphaRef = 0x80;\n"
        "    TexCoordIndex[0] = 1;\n"
        "    SrcBlend = invDestColor;\n"       // 15
        "    DepthBias = -0.5;\n"
        "    VertexShaderConstant4[0] = <WORLD>;\n"
        "    VertexShaderConstant1[8] = { 0.00000000f,1.0f,2,3 };\n"
        "    VertexShader = decl { } asm { vs.1.1\n dcl_position v0\n m4x4 oPos,v0,c0\n };\n"
        "    PixelShader = asm { ps.1.4\n mov r0, v0\n };\n"
        "  }\n  pass P1 { VertexShader = NULL; }\n}\ntechnique T1 { }\n";
    ParsedEffect effect;
    std::string errors;
    // The length leaves out the literal's closing NUL, which is not part of the effect text.
    ASSERT_EQ(ParseEffectText(text, sizeof(text) - 1, "memory", &effect, &errors), 1) << errors;
    ASSERT_EQ(effect.params.size(), 5u);
    // Parameters keep the order of declaration: tex is 0, WORLD 1, color 2, coord0 3 and bones 4.
    // Initial values are held as floats whatever the declared type, so the DWORD 0x1 reads back as
    // 1.0.
    EXPECT_EQ(effect.params[2].initial, (std::vector<float>{1.0f, 0.5f, 0, 1}));
    EXPECT_EQ(effect.params[3].initial, (std::vector<float>{1.0f}));
    EXPECT_EQ(effect.params[4].elements, 3);
    ASSERT_EQ(effect.techniques.size(), 2u);
    ASSERT_EQ(effect.techniques[0].passes.size(), 2u);
    // States keep the order of the text as well, so s[0] is the Texture line and s[10] the
    // PixelShader line.
    const std::vector<EffectStateLine>& s = effect.techniques[0].passes[0].states;
    ASSERT_EQ(s.size(), 11u);
    EXPECT_EQ(s[0].state->target, EST_TEXTURE);
    // The name in angle brackets is resolved to an index into params; tex was declared first.
    EXPECT_EQ(s[0].param, 0);
    // Codes and values are Direct3D 9's own numbers: ColorOp is texture stage state 1 and
    // addSigned is operation 8. Further down, Ccw_StencilPass is render state 188 with Decr as 8,
    // and invDestColor is blend factor 10.
    EXPECT_EQ(s[1].state->code, 1u);
    EXPECT_EQ(s[1].index, 1);
    EXPECT_EQ(s[1].value, 8u);
    EXPECT_EQ(s[2].state->code, 188u);
    EXPECT_EQ(s[2].value, 8u);
    EXPECT_EQ(s[3].value, 0x80u);
    EXPECT_EQ(s[5].value, 10u);
    float bias;
    // DepthBias is a float state kept in the integer value field as its bit pattern, so the bits
    // are copied out; a numeric cast would give a wrong number.
    memcpy(&bias, &s[6].value, 4);
    EXPECT_FLOAT_EQ(bias, -0.5f);
    // For a vertex shader constant the code equals the digit that ends its name, here 4, and the
    // index is the first register.
    EXPECT_EQ(s[7].state->code, 4u);
    EXPECT_EQ(s[7].index, 0);
    EXPECT_EQ(s[8].floats, (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(s[9].form, EVF_SHADER);
    EXPECT_EQ(s[10].form, EVF_SHADER);
    ASSERT_EQ(effect.shaders.size(), 2u);
    EXPECT_EQ(effect.shaders[0].code[0].line, 21);
    EXPECT_EQ(effect.shaders[1].kind, SHADER_PIXEL_1_4);
    EXPECT_EQ(effect.techniques[0].passes[1].states[0].form, EVF_NULL);
}

TEST(EffectText, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* prefix;
    };
    // Positions count from 1 and point at the offending token: in "  ColorOp[0] = Sideways;" the
    // value starts in column 16. A missing semicolon is reported at the token found instead, the
    // brace on the next line, while an unclosed asm block is reported at its opening brace in
    // column 22. The mul row fails at its second constant, since vs.1.1 can read just one constant
    // register per instruction.
    const Case cases[] = {
        {"MATRIX WORLD;\nTECHNIQUE T0 {\n PASS P0 {\n  Bogus = 1;\n }\n}\n", "memory(4,3): error"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  ColorOp[0] = Sideways;\n }\n}\n", "memory(3,16): error"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  Texture[0] = <nothere>;\n }\n}\n", "memory(3,17): error"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  ColorOp[9] = Modulate;\n }\n}\n", "memory(3,11): error X3000: invalid subscript 'ColorOp'"},
        // Numbers beyond what the field takes, infinity included, are refused before any
        // conversion to an integer.
        {"TECHNIQUE T0 {\n PASS P0 {\n  ColorOp[1e10] = Modulate;\n }\n}\n", "memory(3,11): error X3000: invalid subscript 'ColorOp'"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  ColorOp[1e999] = Modulate;\n }\n}\n", "memory(3,11): error X3000: invalid subscript 'ColorOp'"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  ZEnable = -1e21;\n }\n}\n", "memory(3,13): error X3000: number out of range '-1e21'"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  ZEnable = -1e999;\n }\n}\n", "memory(3,13): error X3000: number out of range '-1e999'"},
        {"DWORD d = 5e9;\n", "memory(1,11): error X3000: number out of range '5e9'"},
        {"VECTOR v[1e30];\n", "memory(1,10): error X3000: invalid array size '1e30'"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  ZEnable = True\n }\n}\n", "memory(4,2): error"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  ZEnable = True;\n", "memory(4,1): error"},
        {"MATRIX M;\nMATRIX M;\n", "memory(2,8): error"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  VertexShader = asm {\n vs.1.1\n mov oPos, v0\n mul r0, c1, c2\n };\n }\n}\n",
         "memory(6,14): error"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  VertexShader = asm {\n vs.1.1\n mov oPos, v0\n", "memory(3,22): error"},
        {"TECHNIQUE T0 {\n PASS P0 {\n  PixelShader = asm { vs.1.1\n mov oPos, v0 };\n }\n}\n", "memory(3,"},
        {"VECTOR v = { 1, 2,\n x };\n", "memory(2,2): error"},
        {"TEXTURE t;\nTECHNIQUE T0 { PASS P0 { VertexShaderConstant1[0] = <t>; } }\n", "memory(2,54): error"},
        {"}\n", "memory(1,1): error"},
    };
    for (const Case& c : cases) {
        ParsedEffect effect;
        std::string errors;
        EXPECT_EQ(ParseEffectText(c.text, strlen(c.text), "memory", &effect, &errors), 0) << c.text;
        // rfind from position 0 can match only at the very start, so this tests for a prefix. The
        // wording after the prefix may change without breaking a row.
        EXPECT_EQ(errors.rfind(c.prefix, 0), 0u) << c.text << "gave: " << errors;
    }
}
