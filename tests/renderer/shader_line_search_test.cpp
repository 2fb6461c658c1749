// Finding the script line behind a compiler or effect error.
#include <gtest/gtest.h>

#include <string>

#include "renderer/shader_line_search.h"
#include "shaderscript/shader_compiler.h"

namespace {

const char kScript[] =
    "[DEFINES]\n"
    "\tVECTOR light;   # the light\n"
    "[TECHNIQUE]\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\tu = u + light;\n"
    "\t\tv -= light;\n"
    "\t\tw = dot(u,\n"
    "\t\t        light);\n"
    "\t[SHADER]\n"
    "\t\tx = y;\n"
    "[PASS1]\n"
    "\t[SHADER]\n"
    "\t\tx = y;\n"
    "[END]\n";

TEST(ShaderLineSearch, FindsTheStatementTheCompilerReports)
{
    struct Case {
        const char* reported;
        int line;
    };
    const Case cases[] = {
        { "VECTORlight;", 1 },
        { "u=u+light;", 5 },
        { "u+=light;", 5 },          // reported in compound form, written in full
        { "v=v-light;", 6 },         // reported in full, written in compound form
        { "w=dot(u,light);", 7 },    // split over two lines: its first line
        { "x=y;", 10 },
        { "thelight", -1 },          // comments are not searched
        { "", -1 },
        { "nowhere", -1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindStatementLine(kScript, c.reported), c.line) << c.reported;
    }
    EXPECT_EQ(FindLineFrom(kScript, "x=y", 11), 13);
    EXPECT_EQ(FindLineInPass(kScript, "[SHADER]", 1), 12);
    EXPECT_EQ(FindLineInPass(kScript, "[PASS1]", 1), 11);
    EXPECT_EQ(FindLineInPass(kScript, "[SHADER]", 2), -1);
}

TEST(ShaderLineSearch, ReadsTheLineOfAnEffectMessage)
{
    struct Case {
        const char* message;
        int line;
    };
    const Case cases[] = {
        { "memory(12,3): error X3000: syntax error", 12 },
        { "(7,", 7 },
        { "memory: error", -1 },
        { "a,b(3)", -1 },
        { "memory(x,3): error", -1 },
        { "memory(12", -1 },
        { "memory(99999999999,3): error", -1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EffectErrorLine(c.message), c.line) << c.message;
    }
}

TEST(ShaderLineSearch, JoinsLinesWithCrLfAndNumbers)
{
    EXPECT_EQ(JoinLines("a\nb", false), "a\r\nb\r\n");
    EXPECT_EQ(JoinLines("a\r\nb\n", true), "0001\ta\r\n0002\tb\r\n");
    std::string many;
    for (int i = 0; i < 10000; ++i) {
        many += "x\n";
    }
    const std::string joined = JoinLines(many.c_str(), true);
    EXPECT_NE(joined.find("9999\tx\r\n1000\tx\r\n"), std::string::npos);
}

TEST(ShaderLineSearch, MapsEffectLinesThroughTheCompilerTables)
{
    // Two passes; pass 1 has one vertex function, "x". Effect lines: pass 0 vertex program from 10,
    // pixel program from 20, closing brace at 30; pass 1 function from 32, vertex
    // program from 40, pixel program from 50. The tables as the compiler leaves them: function
    // starts in effect lines, the entry after the last function still counted within the
    // function text, and each program's line kept beside them.
    CShaderCompiler* compiler = new CShaderCompiler();
    compiler->passCount = 2;
    compiler->vertexFunctionCounts[0] = 0;
    compiler->passVertexFunctionLine[0] = 10;
    compiler->passPixelFunctionLine[0] = 20;
    compiler->vertexFunctionCounts[1] = 1;
    compiler->vertexFunctionLineEnds[0][1] = 32;
    compiler->vertexFunctionLineEnds[1][1] = 7;
    snprintf(compiler->vertexFunctionLabels[0][1], 64, "%s", "x");
    compiler->passVertexFunctionLine[1] = 40;
    compiler->passPixelFunctionLine[1] = 50;
    std::string effect;
    for (int line = 1; line <= 60; ++line) {
        effect += line == 30 ? "}\n" : "line\n";
    }
    struct Case {
        int effectLine;
        int scriptLine;
    };
    const Case cases[] = {
        { 5, -1 },     // before everything
        { 15, 3 },     // pass 0, between its vertex and pixel programs: its [PASS0] line
        { 25, 9 },     // pass 0 pixel program: its [SHADER] line
        { 35, 13 },    // pass 1 function: its name searched within pass 1
        { 55, 12 },    // pass 1 pixel program: the [SHADER] after [PASS1]
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapEffectLine(kScript, compiler, c.effectLine, effect.c_str()), c.scriptLine) << c.effectLine;
    }
    compiler->Release();
    delete compiler;
}

}  // namespace
