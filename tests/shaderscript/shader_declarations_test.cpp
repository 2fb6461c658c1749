/*
 * Compiles short scripts and checks what their declarations leave behind: the vertex format, the
 * registers given to constants, the value texts and the declaration lines for each target. The
 * Find functions return a name and leave its register and size in the compiler's lastSymbol
 * fields, so those must be read before the next lookup. Registers are handed out in declaration
 * order and the built-in constants come last, which is why expected totals include five more. The
 * final tests cover temporary registers and the limits of tables and line length.
 */
#include "shader_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ShaderDeclarations, VertexFormatWords)
{
    struct Case
    {
        const char* words;
        int format;
    };
    // Each known word adds its bits, XYZ being 4. Letter case is ignored, and an unknown word adds
    // nothing and raises no error here.
    const Case cases[] = {
        {"XYZ NORMAL TEX0", 0x4c},
        {"xyz diffuse specular tex1 tex2 tex3 unknown", 0x3b4},
        {"XYZ BLEND", 0x8004},
        {"MORPH", 0x20000},
    };
    for (const Case& c : cases)
    {
        const CompiledScript compiled = CompileScript(std::string("[VERTEXFORMAT] ") + c.words + "\n[TECHNIQUE]\n");
        EXPECT_EQ(compiled.compiler->vertexFormat, c.format) << c.words;
    }
    // A second format line replaces the first, so only XYZ is left in the format, but the blend
    // flag set by the first stays.
    const CompiledScript blend = CompileScript("[VERTEXFORMAT] XYZ BLEND\n[VERTEXFORMAT] XYZ\n[TECHNIQUE]\n");
    EXPECT_EQ(blend.compiler->vertexFormat, 0x4);
    EXPECT_EQ(blend.compiler->hasBlend, 1);
}

TEST(ShaderDeclarations, ConstantsTakeRegistersInOrder)
{
    // A matrix takes four registers and the others one each: m gets 0 to 3, d 4, the two v 5 and
    // 6, the built-ins 7 to 11, and 12 is the next free one.
    const CompiledScript compiled = CompileScript("[DEFINES] MATRIX m; DWORD d; VECTOR v; VECTOR v;\n[TECHNIQUE]\n");
    CShaderCompiler& c = *compiled.compiler;
    EXPECT_STREQ(c.FindConstant("m"), "m");
    EXPECT_EQ(c.lastSymbolRegister, 0);
    EXPECT_EQ(c.lastSymbolSize, 4);
    EXPECT_STREQ(c.FindConstant("d"), "d");
    EXPECT_EQ(c.lastSymbolRegister, 4);
    // A name declared twice resolves to its later declaration.
    EXPECT_STREQ(c.FindConstant("v"), "v");
    EXPECT_EQ(c.lastSymbolRegister, 6);
    EXPECT_EQ(c.lastSymbolSize, 1);
    EXPECT_EQ(c.FindConstant("none"), nullptr);
    // The five built-in constants follow the script's own.
    EXPECT_STREQ(c.FindConstant("trigo_mod"), "trigo_mod");
    EXPECT_EQ(c.lastSymbolRegister, 7);
    EXPECT_EQ(c.constantNextRegister, 12);
}

TEST(ShaderDeclarations, ArraysPerTargetAndModel)
{
    // Without shader model 3 an array is split into one constant per element, named with its
    // index. BONES2 starts at 2 * 4 = 8.
    const CompiledScript elements = CompileScript("[DEFINES] MATRIX BONES[3];\n[TECHNIQUE]\n");
    EXPECT_STREQ(elements.compiler->FindConstant("BONES2"), "BONES2");
    EXPECT_EQ(elements.compiler->lastSymbolRegister, 8);
    const std::vector<std::string> lines = elements.TechniqueLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"MATRIX BONES0;", "MATRIX BONES1;", "MATRIX BONES2;"}));

    const CompiledScript array = CompileScript("[DEFINES] MATRIX BONES[3];\n[TECHNIQUE] MODEL3\n", GAME_FLAGS | SHADER_CAP_PS20);
    EXPECT_STREQ(array.compiler->FindConstant("BONES"), "BONES");
    // A whole array packs its length into the upper 16 bits of the type: 3 * 65536 for three
    // elements, plus the 1 in the lower half. It still takes 3 * 4 = 12 registers, followed by the
    // five built-ins.
    EXPECT_EQ(array.compiler->constantTypes[0], 1 + 3 * 65536);
    EXPECT_EQ(array.compiler->constantNextRegister, 12 + 5);
    EXPECT_EQ(array.TechniqueLines().front(), "MATRIX BONES;");

    // A zero size, a size that is no number and a missing bracket each declare nothing, so only
    // the built-ins hold registers.
    for (const char* bad : {"VECTOR v[0];", "VECTOR v[x];", "VECTOR v[2;"})
    {
        const CompiledScript none = CompileScript(std::string("[DEFINES] ") + bad + "\n[TECHNIQUE]\n");
        EXPECT_EQ(none.compiler->constantNextRegister, 5) << bad;
    }
}

TEST(ShaderDeclarations, ValueTextsPerTarget)
{
    // Missing components are filled with zeros up to four, and a constant without a value becomes
    // all zeros. Direct3D texts carry an f suffix and OpenGL texts do not.
    const CompiledScript d3d = CompileScript("[DEFINES] CONST half=0.5; CONST zero; PSCONST k=1,2;\n[TECHNIQUE]\n");
    CShaderCompiler& c = *d3d.compiler;
    ASSERT_STREQ(c.FindConstant("half"), "half");
    // The register comes from the lookup just above, which has to succeed first; hence the fatal
    // check there.
    EXPECT_STREQ(c.constantValueTexts[c.lastSymbolRegister], "0.50000000f,0.00000000f,0.00000000f,0.00000000f");
    ASSERT_STREQ(c.FindConstant("zero"), "zero");
    EXPECT_STREQ(c.constantValueTexts[c.lastSymbolRegister], "0.00000000f,0.00000000f,0.00000000f,0.00000000f");
    ASSERT_STREQ(c.FindPixelVector("k"), "k");
    EXPECT_STREQ(c.pixelConstantValueTexts[0], "1.00000000f,2.00000000f,0.00000000f,0.00000000f");

    const CompiledScript gl = CompileScript("[DEFINES] CONST half=0.5; PSMATRIX p=1,2,3;\n[TECHNIQUE]\n", SHADER_TARGET_OPENGL);
    CShaderCompiler& g = *gl.compiler;
    ASSERT_STREQ(g.FindConstant("half"), "half");
    EXPECT_STREQ(g.constantValueTexts[0], "0.50000000,0.00000000,0.00000000,0.00000000");
    EXPECT_FLOAT_EQ(g.constantValues[0][0], 0.5f);
    ASSERT_STREQ(g.FindPixelMatrix("p"), "p");
    // A matrix counts as four registers, but its sixteen floats are read from one row of the value
    // table, with the components not given left at 0.
    EXPECT_EQ(g.lastSymbolSize, 4);
    EXPECT_FLOAT_EQ(g.pixelConstantValues[0][2], 3.0f);
    EXPECT_FLOAT_EQ(g.pixelConstantValues[0][15], 0.0f);
    // The built-ins without the Direct3D suffix.
    ASSERT_STREQ(g.FindConstant("trigo_cst4"), "trigo_cst4");
    EXPECT_STREQ(g.constantValueTexts[g.lastSymbolRegister], "-0.33333334,0.20000000,-0.14285715,0.25000000");
}

TEST(ShaderDeclarations, Direct3DDeclarationLines)
{
    const CompiledScript compiled = CompileScript("[DEFINES] MATRIX WORLD; MATRIX VIEWPROJ; CONST one=1; VECTOR alpha;"
                                                  " DWORD flags; TEXTURE tex; TEXTURE env;\n[TECHNIQUE]\n");
    const std::vector<std::string> lines = compiled.TechniqueLines();
    // Lines are grouped by kind and not by source order: textures first, then matrices, vectors
    // and DWORDs. The CONST named one gets no line at all.
    const std::vector<std::string> expected = {"TEXTURE tex;",  "TEXTURE env;", "MATRIX WORLD;", "MATRIX VIEWPROJ;",
                                               "VECTOR alpha;", "DWORD flags;", "",              "",
                                               "TECHNIQUE T0"};
    // Guards the range below, which would run past the end of a shorter list.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + (long)expected.size()), expected);
}

TEST(ShaderDeclarations, OpenGLDeclarationLines)
{
    const char* script = "[DEFINES] MATRIX M; MATRIX B[2]; VECTOR v; VECTOR a[3]; DWORD d; CONST k=1;\n[TECHNIQUE]\n";
    const CompiledScript arb = CompileScript(script, SHADER_TARGET_OPENGL);
    std::vector<std::string> lines = LinesOf(arb.compiler->vertexDeclarationLines);
    ASSERT_GE(lines.size(), 6u);
    // The first matrix is bound to the program matrix and uses no environment parameter. Numbering
    // therefore starts with B, whose two matrices take 0 to 7, then v takes 8 and a takes 9 to 11.
    // The constant k is written out as a literal.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
              (std::vector<std::string>{"PARAM M[4] = { state.matrix.program[0] };",
                                        "PARAM B[8] = { program.env[0..7] };", "PARAM v = program.env[8];",
                                        "PARAM a[3] = { program.env[9..11] };", "PARAM d;",
                                        "PARAM k = { 1.00000000,0.00000000,0.00000000,0.00000000 };"}));
    EXPECT_EQ(LinesOf(arb.compiler->fragmentDeclarationLines),
              (std::vector<std::string>{"PARAM zerocinq = { 0.5,0.5,0.5,0.0 };"}));

    // The script ends with its technique tag, so MODEL2X lands in that section. Together with the
    // capability flag it switches the output from ARB parameters to GLSL uniforms. The second
    // [DEFINES] shows that declarations may follow the technique tag.
    const CompiledScript glsl = CompileScript(std::string(script) + "MODEL2X\n[DEFINES] TEXTURE t; PSCONST p=1;\n",
                                              SHADER_TARGET_OPENGL | SHADER_CAP_PS20);
    lines = LinesOf(glsl.compiler->vertexDeclarationLines);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
              (std::vector<std::string>{"uniform mat4 M;", "uniform mat4 B[2];", "uniform vec4 v;", "uniform vec4 a;",
                                        "uniform uint d;",
                                        "const vec4 k = vec4( 1.00000000,0.00000000,0.00000000,0.00000000 );"}));
    EXPECT_EQ(LinesOf(glsl.compiler->fragmentDeclarationLines),
              (std::vector<std::string>{"uniform sampler2D t;",
                                        "vec4 p = vec4 ( 1.00000000,0.00000000,0.00000000,0.00000000 );"}));
}

TEST(ShaderDeclarations, BuiltinPixelConstantsOnlyForModel2xOnDirect3D)
{
    // Three built-ins appear for MODEL2X, one for MODEL3 and none for a technique without a model.
    const CompiledScript ps20 = CompileScript("[TECHNIQUE] MODEL2X\n", GAME_FLAGS | SHADER_CAP_PS20);
    CShaderCompiler& c = *ps20.compiler;
    // Fatal, since the lines below index the first three entries.
    ASSERT_EQ(c.pixelConstantCount, 3);
    EXPECT_STREQ(c.pixelConstantNames[0], "sc1");
    EXPECT_STREQ(c.pixelConstantValueTexts[1], "-0.020833334f, -0.12500000f, 1.0f, 0.50000000f");
    EXPECT_STREQ(c.pixelConstantValueTexts[2], "0.5f,0.5f,0.5f,0.0f");
    const CompiledScript model3 = CompileScript("[TECHNIQUE] MODEL3\n", GAME_FLAGS | SHADER_CAP_PS20);
    EXPECT_EQ(model3.compiler->pixelConstantCount, 1);
    EXPECT_EQ(CompileScript("[TECHNIQUE]\n").compiler->pixelConstantCount, 0);
}

TEST(ShaderDeclarations, TemporaryRegisters)
{
    CShaderCompiler c;
    c.Reset();
    // Held registers belong to variables and taken ones to the current statement. Both block
    // AllocTemporary, so with r0 held and r1 taken it returns 2.
    c.tempHeld[0] = 1;
    c.tempTaken[1] = 1;
    EXPECT_EQ(c.AllocTemporary(), 2);
    // Frees only what the statement took: r1 is available again, while r0 stays held and is
    // skipped.
    c.FreeTemporaries();
    EXPECT_EQ(c.AllocTemporary(), 1);
    c.tempTaken[3] = TEMPORARY_PINNED;
    c.FreeTemporaries();
    EXPECT_EQ(c.tempTaken[3], TEMPORARY_PINNED);
    // A register taken by the statement can hold a new variable; a pinned one cannot.
    c.tempTaken[1] = 1;
    EXPECT_EQ(c.ReserveRegister(), 1);
    // With r0 still held, r3 pinned and the others taken, nothing is free. The allocation returns
    // -1 and leaves the marks as they were.
    for (int r = 0; r < 32; r++)
        c.tempTaken[r] = r == 3 ? TEMPORARY_PINNED : 1;
    EXPECT_EQ(c.AllocTemporary(), -1);
    EXPECT_EQ(c.tempTaken[5], 1);
    // Resetting ends the hold of variables but keeps the record of use: r2, handed out by the
    // first allocation, still counts as used.
    c.ResetRegisterUse();
    EXPECT_EQ(c.tempHeld[0], 0);
    EXPECT_EQ(c.tempUsed[2], 1);
}

TEST(ShaderDeclarations, TableCapacitiesRejectOverflow)
{
    std::string defines = "[DEFINES]";
    // 70 matrices ask for 280 registers.
    for (int i = 0; i < 70; i++)
        defines += " MATRIX m" + std::to_string(i) + ";";
    for (int i = 0; i < 20; i++)
        defines += " TEXTURE t" + std::to_string(i) + ";";
    const CompiledScript compiled = CompileScript(defines + "\n[TECHNIQUE]\n");
    EXPECT_FALSE(compiled.ok);
    EXPECT_EQ(compiled.compiler->hasSyntaxError, 1);
    // The refused declarations must not push the counter past the table, and the texture count
    // stops exactly at its limit.
    EXPECT_LE(compiled.compiler->constantNextRegister, SHADER_MAX_CONSTANTS);
    EXPECT_EQ(compiled.compiler->textureCount, SHADER_MAX_TEXTURES);
}

TEST(ShaderDeclarations, ALineTooLongFailsTheCompileInsteadOfBeingCut)
{
    // A line holds 511 characters: the longest name that fits compiles whole, one more character
    // fails with the refused line in the error text, where a cut line would have declared another
    // name (a vector's longest line is its pass's "VertexShaderConstant1[0] = <name>;").
    struct Case
    {
        const char* keyword;
        size_t longestName;
        const char* longestLineStart;
    };
    // The lengths follow from 511: 28 characters up to the opening bracket, 481 of name and 2 of
    // ending for the vector, or 8, 502 and 1 for the texture. A change to either line's wording
    // shifts these numbers.
    for (const Case& c : {Case{"VECTOR", 481, "VertexShaderConstant1[0] = <"}, Case{"TEXTURE", 502, "TEXTURE "}})
    {
        // Both sides of the limit are tried, so a limit moved by one character in either direction
        // fails.
        for (size_t length : {c.longestName, c.longestName + 1})
        {
            const std::string name(length, 'n');
            const CompiledScript compiled =
                CompileScript(std::string("[DEFINES] ") + c.keyword + " " + name + ";\n[TECHNIQUE]\n");
            const bool fits = length == c.longestName;
            EXPECT_EQ(compiled.ok, fits) << c.keyword << " " << length;
            EXPECT_EQ(compiled.compiler->hasSyntaxError, fits ? 0 : 1) << c.keyword << " " << length;
            const std::vector<std::string> lines = compiled.TechniqueLines();
            const std::string declaration = std::string(c.keyword) + " " + name + ";";
            // The error text keeps at most 255 characters, so the expected line is cut to that
            // length before it is compared.
            if (fits)
                EXPECT_NE(std::find(lines.begin(), lines.end(), declaration), lines.end()) << c.keyword;
            else
                EXPECT_EQ(std::string(compiled.compiler->errorText), (c.longestLineStart + name).substr(0, 255));
        }
    }
}
