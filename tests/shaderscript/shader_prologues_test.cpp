/*
 * Checks the text that opens generated vertex and pixel programs, and the register spelling each
 * script name resolves to for a given target. The name tests prepare a compiler with Reset, then
 * flags, then SelectRegisterNames, and look aliases up afterwards. The prologue tests either
 * compile a whole script and read the emitted lines, or drive one emit method on a hand-prepared
 * compiler through a helper. Expected lines are compared as exact text, so a change in spacing,
 * order or number format fails them.
 */
#include "shaderscript/game_shader_scripts.h"
#include "shader_test_util.h"

#include <gtest/gtest.h>

// The alias that a name resolves to, or "-" when none.
static std::string InputAlias(CShaderCompiler& c, const char* name)
{
    const RegisterAlias* alias = c.FindInputAlias(name);
    return alias != nullptr ? alias->registerText : "-";
}

// Also serves names that a pixel program reads: "Tex4" resolves here to "fragment.texcoord[4]",
// not through the input lookup.
static std::string OutputAlias(CShaderCompiler& c, const char* name)
{
    const RegisterAlias* alias = c.FindOutputAlias(name);
    return alias != nullptr ? alias->registerText : "-";
}

TEST(ShaderRegisterNames, Direct3DAssembly)
{
    CShaderCompiler c;
    c.Reset();
    c.SelectRegisterNames(SHADER_TARGET_D3D);
    EXPECT_EQ(InputAlias(c, "iWeights"), "v1");
    // Two names may share one register: iWeights and iPos2 both give v1.
    EXPECT_EQ(InputAlias(c, "iPos2"), "v1");
    EXPECT_EQ(InputAlias(c, "iTexture2"), "v9");
    EXPECT_EQ(InputAlias(c, "Address"), "a0.x");
    EXPECT_EQ(OutputAlias(c, "oSpecular"), "oD1");
    EXPECT_EQ(OutputAlias(c, "oTexture7"), "oT7");
    EXPECT_EQ(OutputAlias(c, "Position"), "-");
    EXPECT_EQ(OutputAlias(c, "tex1"), "-");
}

TEST(ShaderRegisterNames, HighLevelAndFunctionBodies)
{
    CShaderCompiler c;
    c.Reset();
    c.isModel2x = c.isModel3 = 1;
    c.SelectRegisterNames(SHADER_TARGET_CPU);
    EXPECT_EQ(OutputAlias(c, "oDiffuse"), "o.v0");
    EXPECT_EQ(OutputAlias(c, "Tex1"), "i.t1");
    EXPECT_EQ(InputAlias(c, "iPos"), "-");
    // Set after SelectRegisterNames on purpose: the same lookup now gives "it1" where it gave
    // "i.t1", without selecting the names again.
    c.inFunctionBody = 1;
    EXPECT_EQ(OutputAlias(c, "Tex1"), "it1");
    EXPECT_EQ(OutputAlias(c, "Position"), "ip0");
}

TEST(ShaderRegisterNames, OpenGLFamilies)
{
    CShaderCompiler arb;
    arb.Reset();
    arb.SelectRegisterNames(SHADER_TARGET_OPENGL);
    // The name maps to itself because the assembly prologue declares it, as in "ATTRIB iPos =
    // vertex.attrib[0]".
    EXPECT_EQ(InputAlias(arb, "iPos"), "iPos");
    EXPECT_EQ(InputAlias(arb, "iTexture3"), "-");
    EXPECT_EQ(OutputAlias(arb, "Tex4"), "fragment.texcoord[4]");
    EXPECT_EQ(OutputAlias(arb, "Tex5"), "-");
    EXPECT_EQ(OutputAlias(arb, "Specular"), "fragment.color.secondary");

    CShaderCompiler glsl;
    glsl.Reset();
    glsl.isModel2x = 1;
    glsl.SelectRegisterNames(SHADER_TARGET_OPENGL);
    EXPECT_EQ(InputAlias(glsl, "iTexture3"), "MultiTexCoord3");
    EXPECT_EQ(OutputAlias(glsl, "oTexture7"), "gl_TexCoord[7]");
    EXPECT_EQ(OutputAlias(glsl, "Depth"), "-");
    CShaderCompiler depth;
    depth.Reset();
    depth.isModel2x = 1;
    // Must be set before the names are selected. The compiler above, which leaves it alone, has no
    // alias for Depth.
    depth.depthOutput = 1;
    depth.SelectRegisterNames(SHADER_TARGET_OPENGL);
    EXPECT_EQ(OutputAlias(depth, "Depth"), "gl_FragDepth");
    EXPECT_EQ(OutputAlias(depth, "position"), "-");
}

TEST(ShaderPrologues, VertexPrologueOfTheGameScripts)
{
    // The constant lines include the five built-in constants, which carry values. The first empty
    // line ends the render states.
    const CompiledScript compiled = CompileScript(TEXT3D_TEXTURED_SCRIPT);
    ASSERT_TRUE(compiled.ok);
    // The index in brackets is the constant register. A matrix fills four, so WORLD takes 0 to 3,
    // VIEWPROJ 4 to 7, and the single vectors start at 8.
    const std::vector<std::string> expected = {
        "",
        "",
        "VertexShaderConstant4[0] = <WORLD>;",
        "VertexShaderConstant4[4] = <VIEWPROJ>;",
        "VertexShaderConstant1[8] = { 0.00000000f,0.00000000f,0.00000000f,0.00000000f };",
        "VertexShaderConstant1[9] = { 1.00000000f,1.00000000f,1.00000000f,1.00000000f };",
        "VertexShaderConstant1[10] = { 0.50000000f,0.00000000f,0.00000000f,0.00000000f };",
        "VertexShaderConstant1[11] = <alpha>;",
        "VertexShaderConstant1[12] = <color>;",
        "VertexShaderConstant1[13] = { 3.14159274f,0.15915494f,6.28318548f,4.71238899f };",
        "VertexShaderConstant1[14] = { 0.00000000f,1.57079637f,1.00000000f,3.14159274f };",
        "VertexShaderConstant1[15] = { 0.16666667f,0.00833333f,0.00019841f,0.50000000f };",
        "VertexShaderConstant1[16] = { 0.33333334f,0.13333334f,0.05396825f,0.10000000f };",
        "VertexShaderConstant1[17] = { -0.33333334f,0.20000000f,-0.14285715f,0.25000000f };",
        "",
        "VertexShader =",
        "decl",
        "{",
        "}",
        "asm",
        "{",
        "vs.1.1",
        "dcl_position v0",
        "dcl_normal v3",
        "dcl_texcoord0 v7",
    };
    // Neither marker line is part of the result, so the expected list ends at the last dcl line.
    const std::vector<std::string> lines = compiled.Between("CullMode = Ccw;", "m4x4 r0,v0,c0");
    EXPECT_EQ(lines, expected);
}

// Runs the vertex prologue alone on a compiler with a few constants.
static std::vector<std::string> VertexPrologue(int mode, bool model2x, int sectionMask = 0x4)
{
    CShaderCompiler c;
    c.Reset();
    c.isModel2x = model2x ? 1 : 0;
    c.AddConstant("M", CONSTANT_MATRIX);
    // Drops whatever the setup has written, so that the result holds the prologue alone.
    c.techniqueLines.Clear();
    c.EmitVertexPrologue(0, mode, sectionMask);
    // The destination depends on the form. Mode 0x1 | 0x4c has bit 2 clear and, without model2x,
    // its text is read from the program lines of pass 0; the other calls read the technique lines.
    std::vector<std::string> lines = LinesOf(model2x || (mode & 2) ? c.techniqueLines : c.passProgramLines[0]);
    if (model2x)
    {
        // In this form the inputs are numbered without gaps: position v0, normal v1, then texture
        // n at v(2+n), so iTexture2 is v4. The other Direct3D forms keep fixed slots, where it is
        // v9.
        EXPECT_EQ(InputAlias(c, "iNorm"), "v1");
        EXPECT_EQ(InputAlias(c, "iTexture2"), "v4");
    }
    c.Release();
    return lines;
}

TEST(ShaderPrologues, VertexInputDeclarationsPerForm)
{
    const std::vector<std::string> vs2x = VertexPrologue(0x10002 | 0x4c, true);
    // Only the tail is compared, since the constant bindings come before it.
    EXPECT_EQ(std::vector<std::string>(vs2x.end() - 4, vs2x.end()),
              (std::vector<std::string>{"vs.2.x", "dcl_position v0", "dcl_normal v1", "dcl_texcoord0 v2"}));
    // Without 0x10000 the inputs are float arrays inside the decl block, sized by component count,
    // and no dcl lines follow vs.1.1.
    const std::vector<std::string> stream = VertexPrologue(0x2 | 0x4c, false);
    EXPECT_EQ(std::vector<std::string>(stream.end() - 8, stream.end()),
              (std::vector<std::string>{"{", "float v0[3];", "float v3[3];", "float v7[2];", "}", "asm", "{", "vs.1.1"}));
    const std::vector<std::string> morph = VertexPrologue(0x10002 | 0x20000, false);
    EXPECT_EQ(morph.back(), "dcl_texcoord v7");
    // The four section bits yield the four OUTPUT lines in the same order. The attribute numbers
    // 0, 2 and 8 are fixed slots, not a running count.
    const std::vector<std::string> arb = VertexPrologue(0x1 | 0x4c, false, 0x4 | 0x10 | 0x20 | 0x40);
    EXPECT_EQ(arb, (std::vector<std::string>{"ATTRIB iPos = vertex.attrib[0]", "ATTRIB iNorm = vertex.attrib[2]",
                                              "ATTRIB iTexture0 = vertex.attrib[8]", "",
                                              "OUTPUT oPos = result.position",
                                              "OUTPUT oDiffuse = result.color.primary",
                                              "OUTPUT oSpecular = result.color.secondary",
                                              "OUTPUT oTexture0 = result.texcoord[0]", "", "ADDRESS A0", ""}));
}

TEST(ShaderPrologues, Vs11BindsOnlyTheFirst96Constants)
{
    std::string defines = "[DEFINES]";
    // 25 matrices need 100 registers. m23 starts at 23*4 = 92 and ends at 95, the last one bound;
    // m24 would start at 96.
    for (int i = 0; i < 25; i++)
        defines += " MATRIX m" + std::to_string(i) + ";";
    const CompiledScript compiled = CompileScript(defines + "\n[TECHNIQUE]\n[PASS0]\n");
    const std::vector<std::string> lines = compiled.TechniqueLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "VertexShaderConstant4[92] = <m23>;"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "VertexShaderConstant4[96] = <m24>;"), lines.end());
    // Using the unbound constant is an error rather than a read of an unset register.
    EXPECT_TRUE(compiled.ok);
    // The two scripts differ only in the matrix used, so the second can fail only because of m24.
    EXPECT_TRUE(CompileScript(defines + "\n[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos*4m23;\n").ok);
    EXPECT_FALSE(CompileScript(defines + "\n[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos*4m24;\n").ok);
}

TEST(ShaderPrologues, HighLevelDeclarationsAndInputStructure)
{
    const CompiledScript compiled = CompileScript("[VERTEXFORMAT] XYZ TEX0\n[DEFINES] MATRIX B[3]; CONST k=1; TEXTURE t;\n"
                                                  "[TECHNIQUE] MODEL3\n[PASS0]\n[PASS1]\n",
                                                  GAME_FLAGS | SHADER_CAP_PS20);
    CShaderCompiler& c = *compiled.compiler;
    const std::vector<std::string> statics = LinesOf(c.staticLines);
    // Stops the test here if lines are missing, because the checks below index the first three.
    ASSERT_GE(statics.size(), 3u);
    EXPECT_EQ(statics[0], "Texture t;");
    EXPECT_EQ(statics[1], "float4x4 B[3];");
    // A single value fills the first component and the rest become zero.
    EXPECT_EQ(statics[2], "float4 k = { 1.00000000f,0.00000000f,0.00000000f,0.00000000f };");
    EXPECT_EQ(LinesOf(c.inputStructLines),
              (std::vector<std::string>{"struct VS_INPUT", "{", "float4 v0 : POSITION;", "float2 v7 : TEXCOORD0;", "};"}));
    // Texture n sits at v(7+n). The alias exists even though the vertex format, and so the
    // structure above, has only TEX0.
    EXPECT_EQ(InputAlias(c, "iTexture3"), "i.v10");
    EXPECT_EQ(InputAlias(c, "Address"), "-");
}

// Runs the pixel prologue alone: one PSCONST k, texture stage 0 bound, [DIFFUSE] and [MAPPING0].
static std::vector<std::string> PixelPrologue(bool model2x, bool model3, int pass, CShaderCompiler* c)
{
    c->Reset();
    c->isModel2x = model2x ? 1 : 0;
    c->isModel3 = model3 ? 1 : 0;
    c->AddTexture("tex");
    c->AddPixelVector("k");
    // The setter below takes no name, so this lookup has to come directly before it to direct the
    // text to k.
    c->FindPixelVector("k");
    c->SetPixelConstantValueText("0.5f,0.5f,0.5f,0.5f");
    // Never receives a value, so the expected lists hold a def for c0 only.
    c->AddPixelVector("novalue");
    c->SelectRegisterNames(SHADER_TARGET_D3D);
    c->ResetRenderStateSlots();
    // The slots are global and outlive this call, hence the reset just before. The stage bound
    // here is what leads to "dcl_2d s0" in the 2.x form.
    g_RenderStateSlots.textures[0] = c->textureNames[0];
    c->techniqueLines.Clear();
    c->EmitPixelPrologue(pass, 0x10 | 0x40);
    return LinesOf(model3 ? c->structLines : c->techniqueLines);
}

TEST(ShaderPrologues, PixelPrologueForms)
{
    CShaderCompiler c;
    EXPECT_EQ(PixelPrologue(true, false, 0, &c),
              (std::vector<std::string>{"PixelShader =", "asm", "{", "ps.2.x", "", "def  c0, 0.5f,0.5f,0.5f,0.5f", "",
                                        "dcl v0", "dcl t0", "", "dcl_2d s0", ""}));
    EXPECT_EQ(OutputAlias(c, "Depth"), "oDepth");
    EXPECT_EQ(c.phaseDeclared, 1);
    EXPECT_STREQ(c.pixelOutputOperand, "r0");

    // The 1.4 form defines the constant but declares no inputs or samplers. Reusing the compiler
    // also shows that phaseDeclared does not stay at 1 from the run before.
    EXPECT_EQ(PixelPrologue(false, false, 0, &c),
              (std::vector<std::string>{"PixelShader =", "asm", "{", "ps.1.4", "", "def  c0, 0.5f,0.5f,0.5f,0.5f", ""}));
    EXPECT_EQ(c.phaseDeclared, 0);

    const std::vector<std::string> first = PixelPrologue(false, true, 0, &c);
    EXPECT_EQ(first[0], "float4  k = { 0.5f,0.5f,0.5f,0.5f };");
    EXPECT_NE(std::find(first.begin(), first.end(), "struct PS_OUTPUT"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "Texture = <tex>;"), first.end());
    // A later pass emits only its own structure, with the pass number as suffix. The constants,
    // PS_OUTPUT and the texture binding appear in pass 0 and are not repeated.
    const std::vector<std::string> later = PixelPrologue(false, true, 1, &c);
    EXPECT_EQ(later, (std::vector<std::string>{"", "struct VS_OUTPUT1", "{", "float4 p0 : POSITION;",
                                               "float4 v0 : COLOR0;", "float4 t0 : TEXCOORD0;", "};", ""}));
    c.Release();
}
