/*
 * Compiles small scripts and checks which technique was chosen, what was emitted and how failures
 * are reported. Most tests go through CompileScript, which resets a new CShaderCompiler, runs
 * Compile and hands back the compiler with the result, so its public fields can be read
 * afterwards. VertexInstructions reduces the emitted lines to the instructions of a vertex
 * program, and ScriptLineOf turns an error text back into a line index counted from zero. The
 * scratch register names are globals rather than compiler fields, so a test must read them before
 * it compiles another script.
 */
#include "shader_test_util.h"
#include "platform/gcc_false_positives.h"

#include <gtest/gtest.h>

#include <cstring>

// A comment ends before '\r' or '\n', so both kinds of line end survive and later lines keep their
// numbers. The blank in front of the comment stays too: "a=b/c; # note" becomes "a=b/c; ". The '/'
// of a division must not be taken for the start of "//".
TEST(ShaderSections, StripCommentsKeepsLineEndsAndSingleSlash)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a=b/c; # note\nd=e;", "a=b/c; \nd=e;"},
        {"a=1; // note\r\nb=2;", "a=1; \r\nb=2;"},
        {"x=y;//end", "x=y;"},
        {"#only", ""},
    };
    for (const Case& c : cases)
    {
        // The caller owns the returned text and gives it back with free, not delete.
        char* stripped = StripComments(c.text);
        EXPECT_STREQ(stripped, c.expected);
        free(stripped);
    }
}

// The two techniques write oPos differently, a plain copy against a matrix product, so the emitted
// instruction shows which one was compiled.
static const char* const k_TwoTechniques = "[TECHNIQUE] MODEL2X\n[PASS0]\n[POSITION]\noPos=iPos;\n"
                                           "[TECHNIQUE]\n[PASS0]\n[POSITION]\noPos=iPos*4WORLD;\n[END]\n";

TEST(ShaderSections, FirstTechniqueTheDeviceRunsIsCompiled)
{
    const std::string script = std::string("[DEFINES] MATRIX WORLD;\n") + k_TwoTechniques;
    const CompiledScript plain = CompileScript(script, 0x10002);
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.compiler->selectedTechnique, 1);
    EXPECT_EQ(plain.compiler->isModel2x, 0);
    EXPECT_EQ(plain.compiler->isModel3, 0);
    // WORLD is the one constant defined, so its rows start at c0, and iPos*4WORLD becomes a single
    // m4x4 that reads v0.
    EXPECT_EQ(VertexInstructions(plain), (std::vector<std::string>{"m4x4 oPos,v0,c0"}));

    const CompiledScript capable = CompileScript(script, 0x10002 | SHADER_CAP_PS20);
    ASSERT_TRUE(capable.ok);
    // Technique 1 asks for no capability and could run here as well, but the first accepted
    // technique wins, so the order in the script sets the preference.
    EXPECT_EQ(capable.compiler->selectedTechnique, 0);
    EXPECT_EQ(capable.compiler->isModel2x, 1);
    EXPECT_EQ(VertexInstructions(capable), (std::vector<std::string>{"mov oPos,v0"}));
}

// Words after the tag are demands that must be met together: DOT3 MULTITEXTURE fails when just the
// multitexture flag is given. Text without a capability word, such as "All cards", demands
// nothing. The 1.4 flag satisfies SHADERS but not MODEL2X.
TEST(ShaderSections, CapabilityWordsNeedTheirFlags)
{
    struct Case
    {
        const char* words;
        int flags;
        bool accepted;
    };
    const Case cases[] = {
        {"", 0x10002, true},
        {"All cards", 0x10002, true},
        {"MULTITEXTURE", 0x10002, false},
        {"MULTITEXTURE", 0x10002 | SHADER_CAP_MULTITEXTURE, true},
        {"DOT3 MULTITEXTURE", 0x10002 | SHADER_CAP_MULTITEXTURE, false},
        {"SHADERS", 0x10002 | SHADER_CAP_PS14, true},
        {"MODEL2X", 0x10002 | SHADER_CAP_PS14, false},
    };
    for (const Case& c : cases)
    {
        const std::string script = std::string("[TECHNIQUE] ") + c.words + "\n[PASS0]\n[POSITION]\noPos=iPos;\n";
        const CompiledScript compiled = CompileScript(script, c.flags);
        EXPECT_EQ(compiled.ok, c.accepted) << c.words;
        // A refused technique must leave no pass counted, even though its [PASS0] was present in
        // the text.
        EXPECT_EQ(compiled.compiler->passCount, c.accepted ? 1 : 0) << c.words;
    }
}

TEST(ShaderSections, NoAcceptedTechniqueFailsWithAMessage)
{
    // The first script has a technique that the device refuses, the second has no technique at
    // all; both must end in the same message.
    for (const char* script : {"[TECHNIQUE] SHADERS\n[PASS0]\n[POSITION]\noPos=iPos;\n", "[VERTEXFORMAT] XYZ\n"})
    {
        const CompiledScript compiled = CompileScript(script, 0x10002);
        EXPECT_FALSE(compiled.ok);
        EXPECT_EQ(compiled.compiler->passCount, 0);
        EXPECT_EQ(compiled.compiler->hasSyntaxError, 1);
        EXPECT_STREQ(compiled.compiler->errorText, "No technique of the script can run on this device");
    }
}

TEST(ShaderSections, AFifthTechniqueIsRefused)
{
    // Four techniques fill the technique tables; a fifth fails the compile named by its tag.
    std::string script;
    // The script grows by one technique per round, so rounds 0 to 3 compile one to four techniques
    // and round 4 compiles five.
    for (int t = 0; t < 5; t++)
    {
        script += "[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos;\n";
        const CompiledScript compiled = CompileScript(script);
        EXPECT_EQ(compiled.ok, t < 4) << t + 1 << " techniques";
        // After a success errorText still holds the text of a statement, so a filled errorText
        // alone does not mean failure; the result of Compile decides.
        EXPECT_STREQ(compiled.compiler->errorText, t < 4 ? "oPos=iPos" : "[TECHNIQUE]") << t + 1 << " techniques";
    }
}

TEST(ShaderSections, ModelWordsAndScratchRegisters)
{
    // MODEL2X then MODEL3 gives only 0x8; the pre-scan still switches model 3 for the compile.
    const CompiledScript both = CompileScript("[TECHNIQUE] MODEL2X MODEL3\n[PASS0]\n", 0x10002 | SHADER_CAP_PS20);
    EXPECT_EQ(both.compiler->isModel2x, 1);
    EXPECT_EQ(both.compiler->isModel3, 1);
    // Model 3 takes its scratch registers from the top of a larger set, r31 downwards, where the
    // lower-case case below still gets r11.
    EXPECT_STREQ(g_ScratchRegister0, "r31");
    EXPECT_STREQ(g_ScratchRegister2, "r29");

    // A model 3 technique that the device rejects still sets model 3 for the accepted one.
    const CompiledScript fallback = CompileScript("[TECHNIQUE] MODEL3NOFLOW\n[PASS0]\n[TECHNIQUE]\n[PASS0]\n", 0x10002);
    EXPECT_EQ(fallback.compiler->selectedTechnique, 1);
    // isModel3 is 1 with isModel2x at 0 here: the first comes from the pre-scan of the whole
    // script, the second from the accepted technique.
    EXPECT_EQ(fallback.compiler->isModel2x, 0);
    EXPECT_EQ(fallback.compiler->isModel3, 1);
    EXPECT_EQ(fallback.compiler->effectFlags, 0);

    // A tag in lower case is a technique for the main loop only; the pre-scan does not see it.
    const CompiledScript lower = CompileScript("[technique] MODEL3\n[PASS0]\n", 0x10002 | SHADER_CAP_PS20);
    EXPECT_STREQ(g_ScratchRegister0, "r11");
    EXPECT_EQ(lower.compiler->effectFlags, 1);
    EXPECT_EQ(lower.compiler->isModel2x, 1);
}

TEST(ShaderSections, PassesCountAndKeepTheirOwnStates)
{
    const char* script = "[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos;\n[RENDER_STATE] Cull Cw\n"
                         "[PASS1]\n[POSITION] oPos=iPos;\n[RENDER_STATE] Cull Ccw\n"
                         "[TECHNIQUE]\n[PASS0]\n[END]\n";
    const CompiledScript compiled = CompileScript(script);
    ASSERT_TRUE(compiled.ok);
    // Cull is stored in states[80], as 515 for Cw and 516 for Ccw, so the two passes would show
    // the same value if they shared one table.
    EXPECT_EQ(compiled.compiler->passRenderStates[0].states[80], 515);
    EXPECT_EQ(compiled.compiler->passRenderStates[1].states[80], 516);
    // A pass that sets no state keeps the undefined marker and inherits nothing from the passes
    // before it.
    EXPECT_EQ(compiled.compiler->passRenderStates[4].states[80], RENDER_STATE_UNDEFINED);
    // The count is 1 although two passes are emitted below, because the last technique has a
    // single pass; do not read it as the number of emitted passes.
    EXPECT_EQ(compiled.compiler->passCount, 1);
    // Between returns an empty list both for a missing first line and for an empty block, so a
    // size above zero proves that the pass exists and has content.
    EXPECT_EQ(compiled.Between("PASS P0", "}").size() > 0, true);
    EXPECT_EQ(compiled.Between("PASS P1", "}").size() > 0, true);
}

TEST(ShaderSections, RenderStatesBeforeAnyTechniqueBelongToTheFirstPass)
{
    const CompiledScript compiled = CompileScript("[RENDER_STATE] Cull None\n[TECHNIQUE]\n[PASS0]\n");
    ASSERT_TRUE(compiled.ok);
    // The tags that follow must not clear what the early section stored, so None is still there as
    // 514.
    EXPECT_EQ(compiled.compiler->passRenderStates[0].states[80], 514);
}

TEST(ShaderSections, FailedRenderStateSectionReportsItsOwnLine)
{
    // The trailing numbers are line indices from zero, the way ScriptLineOf counts them.
    const std::string script = "[TECHNIQUE]\n"      // 0
                               "[PASS0]\n"          // 1
                               "[POSITION]\n"       // 2
                               "  oPos=iPos;\n"     // 3
                               "[RENDER_STATE]\n"   // 4
                               "  Cull Ccw\n"       // 5
                               "  AlphaRef\t128\n"  // 6
                               "  ZBuffer Maybe\n"; // 7
    const CompiledScript compiled = CompileScript(script);
    EXPECT_FALSE(compiled.ok);
    EXPECT_EQ(compiled.compiler->hasSyntaxError, 1);
    // The rejected word is kept in upper case in renderStateError, apart from errorText, which
    // holds script text to search for.
    EXPECT_STREQ(compiled.compiler->renderStateError, "Error: RS:'MAYBE'");
    EXPECT_EQ(ScriptLineOf(script, compiled.compiler->errorText), 6);
}

TEST(ShaderSections, SyntaxErrorsReportTheirScriptLine)
{
    struct Case
    {
        std::string script;
        int line;
        bool syntax;
    };
    const Case cases[] = {
        // A variable read before anything assigns it.
        {"[TECHNIQUE]\n[PASS0]\n[POSITION]\n\toPos=iPos;\n\tt=u+iPos;\n", 4, true},
        // A statement without '='.
        {"[TECHNIQUE]\n[PASS0]\n[POSITION]\n\toPos=iPos;\n\n\toPos iPos;\n", 5, true},
        // The first failing statement is reported, not the last.
        {"[TECHNIQUE]\n[PASS0]\n[POSITION]\n\tq\t= w;\n\toPos=iPos;\n\tz;\n", 3, true},
        // A width mismatch is an error on modifiers.
        {"[TECHNIQUE]\n[PASS0]\n[POSITION]\n\toPos=iPos;\n[DIFFUSE]\n\toDiffuse.x=iNorm.xy+iPos.xyz;\n", 5, false},
    };
    // Empty lines count, so the second case fails at index 5. In the last case two components are
    // added to three, which fails with hasSyntaxError at 0, so that flag does not cover every
    // failure.
    for (const Case& c : cases)
    {
        const CompiledScript compiled = CompileScript(c.script);
        EXPECT_FALSE(compiled.ok) << c.script;
        EXPECT_EQ(compiled.compiler->hasSyntaxError, c.syntax ? 1 : 0) << c.script;
        EXPECT_EQ(ScriptLineOf(c.script, compiled.compiler->errorText), c.line) << c.script;
    }
}

TEST(ShaderSections, LongStatementsStayWithinTheirBuffers)
{
    // Statements and expressions up to the line limit, made of long names and many terms.
    std::string sum = "a0";
    // Each round adds five characters, so the sum ends at 1,002. The remainder keeps the names
    // within a0 to a9, which are assigned below before the sum reads them.
    for (int i = 1; sum.size() < 1000; i++)
        sum += "+a" + std::to_string(i % 10) + "*b";
    std::string script = "[TECHNIQUE]\n[PASS0]\n[POSITION]\n";
    // GCC 12 (-O3) warns of an overlap in "text" + std::string that cannot occur (GCC bug 105329).
    RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wrestrict")
    for (int i = 0; i < 10; i++)
        script += "a" + std::to_string(i) + "=iPos;\n";
    script += "b=iPos;\noPos=" + sum + ";\n";
    script += "x" + std::string(1000, 'y') + "=" + std::string(1000, 'z') + ";\n";
    script += "oDiffuse=" + std::string(600, '(') + "iPos" + std::string(600, ')') + ";\n";
    RUVEX_GCC_FALSE_POSITIVE_END
    const CompiledScript compiled = CompileScript(script);
    EXPECT_FALSE(compiled.ok);
    // A length below the array size proves that the terminator lies inside errorText. The text
    // itself is left open, since several of these statements could be the one that fails.
    EXPECT_LT(strlen(compiled.compiler->errorText), sizeof(compiled.compiler->errorText));
}

TEST(ShaderSections, ResetAndReleaseLeaveTheCompilerReusable)
{
    CShaderCompiler compiler;
    // Release must cope with a compiler that has never compiled anything, and Reset must make it
    // usable again.
    compiler.Release();
    compiler.Reset();
    EXPECT_TRUE(compiler.Compile("[DEFINES] MATRIX M; TEXTURE t; PSCONST k=1;\n[TECHNIQUE]\n", GAME_FLAGS));
    compiler.Release();
    compiler.Reset();
    // The script above filled a matrix, a texture and a pixel constant, so these zeros show that
    // the old entries are gone.
    EXPECT_EQ(compiler.constantNextRegister, 0);
    EXPECT_EQ(compiler.textureCount, 0);
    EXPECT_EQ(compiler.techniqueLines.GetCount(), 0);
}

TEST(ShaderSections, OperandAssignCopiesAndCutsItsText)
{
    ResolvedOperand operand{};
    // Assign returns the operand it filled, so the text can be read in the same expression.
    EXPECT_STREQ(operand.Assign("c12.x").text, "c12.x");
    const std::string longText(200, 'a');
    // Of 200 characters 127 are kept, followed by the terminator; a longer text is cut without an
    // error.
    EXPECT_EQ(std::string(operand.Assign(longText.c_str()).text), longText.substr(0, 127));
    EXPECT_FALSE(AlwaysFalse(1, 1, 1));
}
