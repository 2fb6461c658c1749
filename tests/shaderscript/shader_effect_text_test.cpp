/*
 * Compiles the game's scripts and small inline ones, and compares the generated text with what is
 * expected. Most tests call CompileScript, assert `ok`, and then read either the finished text
 * from EffectText or the line lists of the compiler that the result holds. Two tests fill a
 * CShaderCompiler by hand after Reset, which lets them reach the text builders without a script.
 * The capability flags, together with the word after [TECHNIQUE], decide whether assembly, ARB,
 * GLSL or HLSL comes out.
 */
#include "shaderscript/game_shader_scripts.h"
#include "shader_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Reads in binary mode so that line endings arrive unchanged and the comparison is byte for byte.
// A file that cannot be opened gives an empty string, not an error, so the caller has to test for
// that.
static std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The golden effect texts in golden/ were written by the compiler from the game's scripts and
// reviewed line by line against the compiler's rules (declarations, states, constants, program).
TEST(ShaderEffectText, GameScriptsCompileToTheirGoldenEffectTexts)
{
    struct Script
    {
        const char* name;
        const char* text;
    };
    const Script scripts[] = {
        {"text3d_textured", TEXT3D_TEXTURED_SCRIPT}, {"text3d_rays", TEXT3D_RAYS_SCRIPT},
        {"logo_chrome", LOGO_CHROME_SCRIPT},         {"logo_rays", LOGO_RAYS_SCRIPT},
        {"effect", EFFECT_SCRIPT},                   {"effectbriks", EFFECTBRIKS_SCRIPT},
        {"effectbriks2", EFFECTBRIKS2_SCRIPT},
    };
    for (const Script& script : scripts)
    {
        // The name is both the label in failure messages and the file name, so a new row needs a
        // golden file called name + ".fx".
        const std::string golden = ReadFile(std::string(RUVEX_TEST_DIR) + "/golden/" + script.name + ".fx");
        // A missing golden file reads as empty. The assertion ends the test here, so the failure
        // names the script instead of showing a long text difference.
        ASSERT_FALSE(golden.empty()) << script.name;
        // Their one technique has no capability words: every device gets the same text.
        for (int flags : {0x10002, GAME_FLAGS, 0x10002 | 0x800 | 0x1000 | 0x2000 | 0x40000})
        {
            const CompiledScript compiled = CompileScript(script.text, flags);
            ASSERT_TRUE(compiled.ok) << script.name << ": " << compiled.compiler->errorText;
            EXPECT_EQ(compiled.compiler->passCount, 1);
            EXPECT_EQ(compiled.compiler->effectFlags, 1);
            EXPECT_EQ(compiled.EffectText(), golden) << script.name;
        }
    }
    // strlen leaves out the terminating null. The two lengths pin the script sources themselves,
    // so an edit that happens to compile to the same effect text is still noticed.
    EXPECT_EQ(strlen(TEXT3D_TEXTURED_SCRIPT), 803u);
    EXPECT_EQ(strlen(TEXT3D_RAYS_SCRIPT), 881u);
}

TEST(ShaderEffectText, JoinIndentsByBraceDepth)
{
    CShaderCompiler c;
    c.Reset();
    // The lines go in without indentation; the builder adds it. The empty string is a line of its
    // own and not an end mark.
    for (const char* line : {"TECHNIQUE T0", "{", "PASS P0", "{", "A", "", "}", "}"})
        c.AppendText(&c.techniqueLines, line);
    char* text = c.BuildEffectText(0);
    // Two spaces per open brace. A closing brace is written at the depth outside it, so the depth
    // drops before that line is indented. The empty line at depth two still gets its four spaces
    // and its newline.
    EXPECT_STREQ(text, "TECHNIQUE T0\n{\n  PASS P0\n  {\n    A\n    \n  }\n}\n");
    free(text);
    // A list without lines builds an empty string, not null. The distinction matters because null
    // is how a builder reports a refused text.
    c.techniqueLines.Clear();
    text = c.BuildEffectText(0);
    EXPECT_STREQ(text, "");
    free(text);
}

TEST(ShaderEffectText, EachBuildRefusesItsOwnLineTooLongWhateverFailedBefore)
{
    // A program line of 510 characters takes its ";", one of 511 has no room for it: the text
    // built from it is refused, also when the compile or an earlier pass's text failed already.
    struct Build
    {
        const char* what;
        // Must return the same list that `build` reads, or the long line would not reach the text
        // under test. The lambdas capture nothing, which is what lets them convert to plain
        // function pointers.
        ShaderLineList* (*lines)(CShaderCompiler&);
        char* (*build)(CShaderCompiler&);
    };
    // The fragment row uses pass 1 so that pass 0 is free to be refused first on the same
    // compiler.
    const Build builds[] = {
        {"vertex program", [](CShaderCompiler& c) { return &c.passProgramLines[0]; },
         [](CShaderCompiler& c) { return c.BuildEffectText(0); }},
        {"fragment program of pass 1", [](CShaderCompiler& c) { return &c.passFragmentLines[1]; },
         [](CShaderCompiler& c) { return c.BuildFragmentProgramText(1); }},
    };
    // What has already gone wrong on the compiler when the build under test starts. In failure
    // messages the value prints as its number, 0 to 2.
    enum Before
    {
        NOTHING,
        COMPILE_FAILED,
        PASS0_REFUSED
    };
    for (const Build& b : builds)
    {
        for (const Before before : {NOTHING, COMPILE_FAILED, PASS0_REFUSED})
        {
            for (const size_t length : {510u, 511u})
            {
                // A new compiler for each combination: an error flag or a long line left from the
                // previous one would make the result meaningless.
                CShaderCompiler c;
                c.Reset();
                // No script is compiled here, so the target and the pixel shader form are set by
                // hand.
                c.target = TARGET_OPENGL;
                c.usesPixelShader14 = 1;
                const std::string line(length, 'p');
                c.AppendText(b.lines(c), line.c_str());
                if (before == COMPILE_FAILED)
                    c.hasSyntaxError = 1;
                if (before == PASS0_REFUSED)
                {
                    // This line is one character too long as well, which makes the text of pass 0
                    // null before the build under test runs.
                    c.AppendText(&c.passFragmentLines[0], std::string(511, 'z').c_str());
                    EXPECT_EQ(c.BuildFragmentProgramText(0), nullptr);
                }
                char* text = b.build(c);
                // 510 characters and the ";" make 511, and the terminating null fills the 512th
                // place. With 511 characters the ";" would need a place more.
                const bool fits = length == 510u;
                EXPECT_EQ(text != nullptr, fits) << b.what << ", before " << before << ", " << length;
                if (text != nullptr)
                {
                    // Looks for the whole line with its ";", so a text that was cut short would
                    // not pass as built.
                    EXPECT_NE(strstr(text, (line + ";").c_str()), nullptr) << b.what;
                }
                // free accepts null, so the refused case needs no branch of its own.
                free(text);
            }
        }
    }
}

TEST(ShaderPasses, AssemblyPassFrames)
{
    const CompiledScript compiled = CompileScript("[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos;\n[PASS1]\n[END]\n");
    ASSERT_TRUE(compiled.ok);
    // Two passes are opened, yet the count is 1. In HighLevelFunctionsOfAPass, where [PASS1] has a
    // [POSITION] section, the count is 2.
    EXPECT_EQ(compiled.compiler->passCount, 1);
    // A pass without any section still gets its whole frame.
    const std::vector<std::string> pass1 = compiled.Between("PASS P1", "TECHNIQUE-END");
    const std::vector<std::string> expected = {"{", "", "", "VertexShaderConstant1[0] = { 3.14159274f,0.15915494f,6.28318548f,4.71238899f };"};
    ASSERT_GE(pass1.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(pass1.begin(), pass1.begin() + 4), expected);
    // The version line is followed directly by the closing "};": the program of this pass has its
    // frame but no instruction.
    EXPECT_EQ(std::vector<std::string>(pass1.end() - 7, pass1.end()),
              (std::vector<std::string>{"vs.1.1", "};", "", "", "}", "}", ""}));
}

TEST(ShaderPasses, PixelProgramsCloseTheirBlocks)
{
    // One script serves both pixel forms. The %s takes the technique word, and that word together
    // with the capability flag selects ps.1.4 or ps.2.x.
    const char* script = "[DEFINES] PSCONST k=1; TEXTURE t;\n[TECHNIQUE] %s\n[PASS0]\n[DIFFUSE] oDiffuse=iPos;\n"
                         "[SHADER] r0=Diffuse*k;\n[RENDER_STATE] Texture[0] t\n";
    char text[512];
    snprintf(text, sizeof(text), script, "SHADERS");
    const CompiledScript ps14 = CompileScript(text, GAME_FLAGS | SHADER_CAP_PS14);
    ASSERT_TRUE(ps14.ok) << ps14.compiler->errorText;
    EXPECT_EQ(ps14.compiler->usesPixelShader14, 1);
    // "k=1" gives one number, and the other three components are filled with zero. Between leaves
    // out both marker lines, and the "};" that closes the program does not count as the marker
    // "}".
    EXPECT_EQ(ps14.Between("ps.1.4", "}"),
              (std::vector<std::string>{"", "def  c0, 1.00000000f,0.00000000f,0.00000000f,0.00000000f", "",
                                        "mul r0,v0,c0", "};", ""}));

    snprintf(text, sizeof(text), script, "MODEL2X");
    const CompiledScript ps20 = CompileScript(text, GAME_FLAGS | SHADER_CAP_PS20);
    ASSERT_TRUE(ps20.ok) << ps20.compiler->errorText;
    const std::vector<std::string> pixel = ps20.Between("ps.2.x", "}");
    ASSERT_GE(pixel.size(), 3u);
    // In ps.2.x the colour leaves through oC0, so a final mov is added after the same mul. In
    // ps.1.4 the register r0 is itself the output, which is why the first program has no such
    // line.
    EXPECT_EQ(std::vector<std::string>(pixel.end() - 4, pixel.end()),
              (std::vector<std::string>{"mul r0,v0,c0", "mov oC0,r0", "};", ""}));
    // The sampler of stage 0 is declared although no statement of [SHADER] reads the texture.
    EXPECT_NE(std::find(pixel.begin(), pixel.end(), "dcl_2d s0"), pixel.end());
}

TEST(ShaderPasses, OpenGLProgramTexts)
{
    // The OpenGL target without a pixel capability flag gives ARB programs; the second script
    // below adds SHADER_CAP_PS20 and MODEL2X and gives GLSL.
    const CompiledScript arb = CompileScript("[VERTEXFORMAT] XYZ\n[DEFINES] MATRIX M;\n[TECHNIQUE]\n[PASS0]\n"
                                             "[POSITION] oPos=iPos*4M;\n[DIFFUSE] oDiffuse=iPos;\n",
                                             SHADER_TARGET_OPENGL);
    ASSERT_TRUE(arb.ok);
    const std::vector<std::string> temps = LinesOf(arb.compiler->passTempLines[0]);
    ASSERT_EQ(temps.size(), 13u);
    // The list holds the line without ";". The finished text has "TEMP r0;", so the terminator is
    // added when the text is built.
    EXPECT_EQ(temps[11], "TEMP r11");
    // The matrix product of [POSITION] takes four DP4 lines, one per row, so [DIFFUSE] starts four
    // lines further on.
    EXPECT_EQ(arb.compiler->sectionLineStarts[0][1], arb.compiler->sectionLineStarts[0][0] + 4);
    const std::string text = arb.EffectText();
    // rfind with position 0 can match at the start alone, which makes this a test for the
    // beginning of the text.
    EXPECT_EQ(text.rfind("!!ARBvp1.0\nPARAM M[4] = { state.matrix.program[0] };\n", 0), 0u) << text;
    EXPECT_NE(text.find("TEMP r0;\n"), std::string::npos);
    EXPECT_NE(text.find("OUTPUT oPos = result.position;\n"), std::string::npos);
    EXPECT_NE(text.find("DP4 oPos.w,iPos,M[3];\nMOV oDiffuse,iPos;\nEND\n"), std::string::npos) << text;

    const CompiledScript glsl = CompileScript("[TECHNIQUE] MODEL2X\n[PASS0]\n[POSITION] oPos=iPos;\n"
                                              "[SHADER] Out=Diffuse;\n[RENDER_STATE] AlphaTest True AlphaFunc Greater\n",
                                              SHADER_TARGET_OPENGL | SHADER_CAP_PS20);
    ASSERT_TRUE(glsl.ok) << glsl.compiler->errorText;
    // Diffuse goes through r0 so that its alpha can be tested before gl_FragColor is written.
    // AlphaFunc Greater keeps alpha above the reference, hence the discard on "<=". The script
    // sets no AlphaRef; the 0.063 comes from the compiler.
    EXPECT_EQ(LinesOf(glsl.compiler->passFragmentLines[0]),
              (std::vector<std::string>{"", "vec4 r0", "", "r0 = gl_Color", "if (r0.a<=0.063) discard",
                                        "gl_FragColor = r0"}));
    const std::string vertex = glsl.EffectText();
    EXPECT_NE(vertex.find("void main(void)\n{\n"), std::string::npos);
    EXPECT_NE(vertex.find("  gl_Position = VertexPosition;\n}\n"), std::string::npos) << vertex;
}

TEST(ShaderPasses, HighLevelFunctionsOfAPass)
{
    const CompiledScript compiled = CompileScript(
        "[VERTEXFORMAT] XYZ BLEND\n[DEFINES] MATRIX W;\n[TECHNIQUE] MODEL3\n[PASS0]\n[POSITION] oPos=iPos*4W;\n"
        "[DIFFUSE] oDiffuse=iPos;\n[SHADER] r0=Diffuse;\n[PASS1]\n[POSITION] oPos=iPos;\n",
        GAME_FLAGS | SHADER_CAP_PS20);
    ASSERT_TRUE(compiled.ok) << compiled.compiler->errorText;
    CShaderCompiler& c = *compiled.compiler;
    EXPECT_EQ(c.passCount, 2);
    const std::vector<std::string> vertex = LinesOf(c.passVertexLines[0]);
    ASSERT_GE(vertex.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(vertex.begin(), vertex.begin() + 8),
              (std::vector<std::string>{"VS_OUTPUT0 RenderPassVS0(VS_INPUT i)", "{", "VS_OUTPUT0 o;", "", "",
                                        "o.v0 = float4(0.0f,0.0f,0.0f,0.0f);", "", ""}));
    EXPECT_EQ(std::vector<std::string>(vertex.end() - 6, vertex.end()),
              (std::vector<std::string>{"o.p0 = mul(i.v0,W);", "o.v0 = i.v0;", "", "o.v0 = clamp( o.v0, 0.0f, 1.0f);",
                                        "return o;", "}"}));
    EXPECT_NE(std::find(vertex.begin(), vertex.end(), "uint twi = i.v2;"), vertex.end());
    // Only [POSITION]: no zeroing and no clamp line; an output structure of its own.
    const std::vector<std::string> second = LinesOf(c.passVertexLines[1]);
    EXPECT_EQ(std::count(second.begin(), second.end(), "o.v0 = clamp( o.v0, 0.0f, 1.0f);"), 0);
    const std::vector<std::string> structs = LinesOf(c.structLines);
    const std::vector<std::string> tail(structs.end() - 5, structs.end());
    // The last structure belongs to the second pass. That pass writes a position and nothing else,
    // so the structure has one member.
    EXPECT_EQ(tail, (std::vector<std::string>{"struct VS_OUTPUT1", "{", "float4 p0 : POSITION;", "};", ""}));
    const std::vector<std::string> statics = LinesOf(c.staticLines);
    // Two passes are compiled, but the static variable must be declared once.
    EXPECT_EQ(std::count(statics.begin(), statics.end(), "static int4 WInd;"), 1);
    EXPECT_EQ(LinesOf(c.passPixelLines[0]),
              (std::vector<std::string>{"PS_OUTPUT RenderPassPS0(VS_OUTPUT0 i)", "{", "PS_OUTPUT o;", "iv0 = i.v0;", "",
                                        "float4 r0;", "", "r0 = i.v0;", "o.Out = r0;", "return o;", "}"}));
    const std::string text = compiled.EffectText();
    EXPECT_NE(text.find("    VertexShader = compile vs_3_0 RenderPassVS1();\n"), std::string::npos);
    EXPECT_NE(text.find("    PixelShader  = compile ps_3_0 RenderPassPS0();\n"), std::string::npos);
    // [PASS1] has no [SHADER] section, so the text must not name a pixel function for it.
    EXPECT_EQ(text.find("RenderPassPS1()"), std::string::npos);
}

TEST(ShaderPasses, Direct3D10StyleAlphaTest)
{
    const CompiledScript compiled =
        CompileScript("[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos;\n[SHADER] r0=Diffuse;\n"
                      "[RENDER_STATE] AlphaTest True AlphaRef 0X80 AlphaFunc Greater\n",
                      0x10002 | SHADER_CAP_PS20 | SHADER_FLAG_D3D10);
    ASSERT_TRUE(compiled.ok) << compiled.compiler->errorText;
    const std::vector<std::string> pixel = LinesOf(compiled.compiler->passPixelLines[0]);
    // 0X80 is 128, and 128 / 255 = 0.50196 is written as 0.502f. Greater keeps alpha above the
    // reference, so the pixel function discards the rest with "<=".
    EXPECT_NE(std::find(pixel.begin(), pixel.end(), "if (r0.a<=0.502f) discard;"), pixel.end());
    // The script's render states all concern the alpha test. Direct3D 10 has no such state, so the
    // test moves into the pixel function and no state line remains.
    EXPECT_EQ(compiled.compiler->passStateLines[0].GetCount(), 0);
    const std::string text = compiled.EffectText();
    EXPECT_NE(text.find("technique10 T0"), std::string::npos);
    EXPECT_NE(text.find("SetPixelShader(CompileShader(ps_4_0, RenderPassPS0()));"), std::string::npos);
}
