/*
 * Follows user functions and macros from their section text to the emitted program. Some tests
 * call ParseVertexFunctions or ExpandMacros on a reset compiler and read the records these fill;
 * the others compile whole scripts and compare the output. A function becomes an assembly
 * subroutine for MODEL2X, a high-level function for MODEL3 and a GLSL function for the OpenGL
 * target, while a macro is expanded where it is called. An entry that is refused sets
 * hasSyntaxError and leaves its own text in errorText.
 */
#include "shader_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(ShaderUserFunctions, HeadersGiveTypesAndNames)
{
    struct Case
    {
        const char* section;
        const char* name;
        int returnType;
        const char* parameters;
        int firstType;
    };
    // Section text arrives without blanks, so a type keyword runs straight into the name:
    // "float4f" is type 4 and name "f", "floatx" is type 1 and name "x". An iovec3 parameter gets
    // 7 where float3 gets 3. The header of k has no return type and gets 4.
    const Case cases[] = {
        {"float4f(float3a){a;};", "f", 4, "a", 3},
        {"vec4g(iovec3b){b;};", "g", 4, "b", 7},
        {"float2h(floatx){x;};", "h", 2, "x", 1},
        {"k(vec2u,float4v){u;};", "k", 4, "u,v", 2},
    };
    for (const Case& c : cases)
    {
        // A new compiler for each case keeps the parsed function in record 0.
        CShaderCompiler compiler;
        compiler.Reset();
        compiler.ParseVertexFunctions(c.section);
        ASSERT_EQ(compiler.vertexFunctionCount, 1) << c.section;
        const UserFunction& f = compiler.vertexFunctions[0];
        EXPECT_STREQ(f.name, c.name);
        EXPECT_EQ(f.returnType, c.returnType) << c.section;
        EXPECT_STREQ(f.parameters, c.parameters);
        EXPECT_EQ(f.parameterTypes[0], c.firstType) << c.section;
    }
}

TEST(ShaderUserFunctions, AssemblyCallsAndSubroutines)
{
    const CompiledScript compiled = CompileScript(
        "[DEFINES] CONST half=0.5;\n[TECHNIQUE] MODEL2X\n[PASS0]\n[FUNCTIONS]\nfloat4f(floatx){y=x*x;y;};\n"
        "[POSITION] t=iPos; t=f(half); oPos=f(t.x);\n",
        GAME_FLAGS | SHADER_CAP_PS20);
    ASSERT_TRUE(compiled.ok) << compiled.compiler->errorText;
    // Here t is r0, the parameter r1, the local y r2, and the result comes back in r11. A float
    // argument is spread over the whole parameter register from one component, c0.x and then r0.x.
    // Both calls share one body, and the ret before "label l0" keeps the main program from running
    // into it.
    EXPECT_EQ(VertexInstructions(compiled),
              (std::vector<std::string>{"mov r0,v0", "mov r1.xyzw,c0.x", "call l0", "mov r0,r11", "mov r1.xyzw,r0.x",
                                        "call l0", "mov oPos,r11", "ret", "label l0", "mul r2,r1,r1", "mov r11,r2",
                                        "ret"}));
    // Without model 2.x a call is no call: the name is read as a variable nothing assigned.
    const CompiledScript vs11 = CompileScript("[TECHNIQUE]\n[PASS0]\n[FUNCTIONS]\nfloat4f(floatx){x;};\n"
                                              "[POSITION] oPos=f(iPos);\n");
    EXPECT_FALSE(vs11.ok);
}

TEST(ShaderUserFunctions, HighLevelFunctionsAndTheirLineTable)
{
    const CompiledScript compiled = CompileScript(
        "[TECHNIQUE] MODEL3\n[PASS0]\n[FUNCTIONS]\nfloat3f(float3a,float4b){c=a*b.xyz;c;};\n"
        "[POSITION] t=iPos; t.xyz=f(t.xyz,iPos); oPos=t;\n[PASS1]\n[FUNCTIONS]\nfloatg(floatx){x;};\n"
        "[POSITION] oPos=iPos;\n",
        GAME_FLAGS | SHADER_CAP_PS20);
    ASSERT_TRUE(compiled.ok) << compiled.compiler->errorText;
    CShaderCompiler& c = *compiled.compiler;
    // The counts run on from pass to pass: pass 0 has one function, and pass 1 has that one plus
    // its own.
    EXPECT_EQ(c.vertexFunctionCounts[0], 1);
    EXPECT_EQ(c.vertexFunctionCounts[1], 2);
    EXPECT_EQ(LinesOf(c.passVertexFunctionLines[0]),
              (std::vector<std::string>{"float3 f(float3 a,float4 b)", "{", "float4 r0;", "r0 = a * b.xyz;",
                                        "return r0;", "}", ""}));
    // The first index is the pass and the second the function, so g is entry 1 of pass 1, behind
    // f.
    EXPECT_STREQ(c.vertexFunctionLabels[0][0], "f");
    EXPECT_STREQ(c.vertexFunctionLabels[1][1], "g");
    const std::vector<std::string> vertex = LinesOf(c.passVertexLines[0]);
    // The variable t already owns r0, so the call reads and writes that register, while iPos is
    // passed as i.v0.
    EXPECT_NE(std::find(vertex.begin(), vertex.end(), "r0.xyz = f(r0.xyz,i.v0);"), vertex.end());
    // Pass 1 compiles the functions of pass 0 again before its own.
    const std::vector<std::string> second = LinesOf(c.passVertexFunctionLines[1]);
    EXPECT_EQ(second.front(), "float3 f(float3 a,float4 b)");
    EXPECT_NE(std::find(second.begin(), second.end(), "float g(float x)"), second.end());
    // The lines of f, with the empty one that closes it, number seven, so those of g begin at
    // index 7.
    EXPECT_EQ(c.vertexFunctionLineEnds[1][1], 7);
    const std::string text = compiled.EffectText();
    // The parameter keeps its script name in the output, and a body without locals declares no
    // register.
    EXPECT_NE(text.find("float g(float x)\n{\n  return x;\n}\n"), std::string::npos) << text;
}

TEST(ShaderUserFunctions, ResultLinesMustBePlainOperands)
{
    const CompiledScript glsl = CompileScript("[TECHNIQUE] MODEL2X\n[PASS0]\n[FUNCTIONS]\nvec3f(vec3a){a+a;};\n"
                                              "[POSITION] oPos=iPos;\n",
                                              SHADER_TARGET_OPENGL | SHADER_CAP_PS20);
    // The last line of a body is the value to return and must be one operand; a sum has to be
    // assigned to a local first, whose name then ends the body.
    EXPECT_FALSE(glsl.ok);
    EXPECT_STREQ(glsl.compiler->errorText, "a+a");
}

TEST(ShaderMacros, EntriesAndExpansion)
{
    CShaderCompiler c;
    c.Reset();
    // A header that lacks its ')' still gives the parameter "a", and the stray "}{x}" at the end
    // adds no third record.
    c.ExpandMacros("FADE(x){y=x*x\ny\n}TWICE(a{a+a\n}}{x}");
    ASSERT_EQ(c.macros.GetCount(), 2);
    EXPECT_STREQ(c.macros.first->value.name, "FADE");
    EXPECT_STREQ(c.macros.first->value.parameters, "x");
    EXPECT_STREQ(c.macros.first->value.body, "y=x*x\ny\n");
    EXPECT_STREQ(c.macros.last->value.parameters, "a");

    const CompiledScript compiled = CompileScript("[DEFINES] CONST half=0.5;\n[MACROS]\nFADE(x)\n{\ny=x*half;\ny;\n}\n"
                                                  "[TECHNIQUE]\n[PASS0]\n[POSITION] t=iPos; oPos=FADE(t);\n");
    ASSERT_TRUE(compiled.ok) << compiled.compiler->errorText;
    // The argument is copied to r2 and the macro's y lives in r1. No call or label is emitted, so
    // a macro works without the model 2.x flag that a function call needs.
    EXPECT_EQ(VertexInstructions(compiled),
              (std::vector<std::string>{"mov r0,v0", "mov r2,r0", "mul r1,r2,c0", "mov oPos,r1"}));
}

TEST(ShaderUserFunctions, SectionParseKeepsSlotTypesAndSkipsSeparators)
{
    CShaderCompiler c;
    c.Reset();
    // A ';' after a body's '}' and the line feed of the next line do not become part of the next name.
    c.ParseVertexFunctions("float4f(float2x){x;};\n;k(vec2u,float4v){u;};");
    ASSERT_EQ(c.vertexFunctionCount, 2);
    EXPECT_STREQ(c.vertexFunctions[1].name, "k");
    // The search uses the name in front of the '(' and returns the record index; the arguments
    // play no part.
    EXPECT_EQ(c.FindVertexFunction("k(a,b)"), 1);
    // A parameter without a type keyword keeps the code its slot held.
    c.Reset();
    // The codes expected below, 2 for f and then 2 and 4 for k, are those that float2x, vec2u and
    // float4v stored in the same slots in the parse above. Reset does not clear them.
    c.ParseVertexFunctions("f(x){x;};k(u,v){u;};");
    EXPECT_EQ(c.vertexFunctions[0].parameterTypes[0], 2);
    EXPECT_EQ(c.vertexFunctions[1].parameterTypes[0], 2);
    EXPECT_EQ(c.vertexFunctions[1].parameterTypes[1], 4);
}

TEST(ShaderUserFunctions, GlslBodiesReserveAssignedNamesAfterTheParameters)
{
    const CompiledScript compiled =
        CompileScript("[TECHNIQUE] MODEL2X\n[PASS0]\n[FUNCTIONS]\nvec4f(vec4a){z=y+a;y=a;z;};\nvec4g(iovec4b){b=b*b;b;};\n"
                      "vec4h(){q=iPos;q;};\n[POSITION] oPos=iPos;\n",
                      SHADER_TARGET_OPENGL | SHADER_CAP_PS20);
    ASSERT_TRUE(compiled.ok) << compiled.compiler->errorText;
    // Each body declares the same twelve registers, r0 to r11, however few it uses.
    std::string temporaries;
    for (int r = 0; r < 12; r++)
        temporaries += "  vec4 r" + std::to_string(r) + ";\n";
    // z and y own r0 and r1 before the body is compiled, so y may be read before it is assigned;
    // the inout parameter is written, not a register standing for it; no parameters still give "()".
    const std::string expected = "vec4 f(vec4 a)\n{\n" + temporaries +
                                 "  r0 = r1 + a;\n  r1 = a;\n  return r0;\n}\n\nvec4 g(inout vec4 b)\n{\n" + temporaries +
                                 "  b = b * b;\n  return b;\n}\n\nvec4 h()\n{\n";
    const std::string text = compiled.EffectText();
    // The expected text stops at the opening brace of h, so the code for iPos inside a function is
    // not pinned here.
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(ShaderUserFunctions, AssemblyBodiesDeclareNamesAsTheyMeetThem)
{
    // A local assigned before it is read compiles; one read before any statement assigns it is an
    // error, not a register read unset.
    const char* const script = "[TECHNIQUE] MODEL2X\n[PASS0]\n[FUNCTIONS]\nfloat4f(floatx){%s};\n"
                               "[POSITION] t=iPos; oPos=f(t.x);\n";
    for (const char* body : {"y=x*x;z=y+x;z;", "z=y+x;y=x;z;"})
    {
        char text[256];
        snprintf(text, sizeof(text), script, body);
        // The first letter tells the bodies apart: the one starting with y assigns y before
        // reading it and must compile, the other must fail.
        EXPECT_EQ(CompileScript(text, GAME_FLAGS | SHADER_CAP_PS20).ok, body[0] == 'y') << body;
    }
}

TEST(ShaderUserFunctions, AssemblyCallArgumentsEndAtTheFirstClosingParenthesis)
{
    // A '.' anywhere in the argument text moves whole registers; one after the first ')' is not
    // part of that text, so the float argument is still spread from its x.
    const struct
    {
        // The argument text of the first call is "t,t.x", which has a dot. That of the second ends
        // at the first ')' and is "t,(t", which has none. The function has one parameter, so the
        // first argument is the one moved to r1.
        const char* call;
        const char* move;
    } cases[] = {{"f(t,t.x)", "mov r1.xyzw,r0"}, {"f(t,(t).x)", "mov r1.xyzw,r0.x"}};
    for (const auto& c : cases)
    {
        char text[256];
        snprintf(text, sizeof(text),
                 "[TECHNIQUE] MODEL2X\n[PASS0]\n[FUNCTIONS]\nfloat4f(floatx){x;};\n[POSITION] t=iPos; oPos=%s;\n",
                 c.call);
        const CompiledScript compiled = CompileScript(text, GAME_FLAGS | SHADER_CAP_PS20);
        ASSERT_TRUE(compiled.ok) << c.call << ": " << compiled.compiler->errorText;
        // Instruction 0 is the move for t=iPos, so the argument move is at index 1.
        EXPECT_EQ(VertexInstructions(compiled)[1], c.move) << c.call;
    }
}

TEST(ShaderUserFunctions, EntriesBeyondTheirRecordsAreRefusedByName)
{
    // Each case: a section, the error text it leaves ("" when it is accepted).
    std::string functions64;
    for (int i = 0; i < 64; i++)
        functions64 += "float4g" + std::to_string(i) + "(float4x){x;};";
    // This makes 2,175 characters, the longest body accepted; the cases that add one more ';' must
    // fail.
    const std::string longestBody = "x" + std::string(2173, ';') + "x";
    const struct
    {
        std::string section;
        const char* error;
    } functionCases[] = {
        {functions64, ""},
        {functions64 + "float4g64(float4x){x;};", "float4g64(float4x)"},
        {"float4f" + std::string(1013, 'q') + "(x){x;};", ""},
        {"float4nothing{x;};", "float4nothing"},
        {"float4f(float4x){" + longestBody + "};", ""},
        {"float4f(float4x){" + longestBody + ";};", "f"},
    };
    for (const auto& c : functionCases)
    {
        CShaderCompiler compiler;
        compiler.Reset();
        compiler.ParseVertexFunctions(c.section.c_str());
        EXPECT_STREQ(compiler.errorText, c.error) << c.section.substr(0, 40);
        EXPECT_EQ(compiler.hasSyntaxError != 0, c.error[0] != 0) << c.section.substr(0, 40);
    }
    // The longest header above holds 1,023 characters; one of 1,024 is refused, named by its first 255.
    CShaderCompiler header;
    header.Reset();
    // Seven characters, 1,014 and three more make 1,024, one above the limit.
    const std::string tooLong = "float4f" + std::string(1014, 'q') + "(x)";
    header.ParseVertexFunctions((tooLong + "{x;};").c_str());
    EXPECT_EQ(header.vertexFunctionCount, 0);
    EXPECT_EQ(std::string(header.errorText), tooLong.substr(0, sizeof(header.errorText) - 1));

    const struct
    {
        std::string section;
        const char* error;
        int records;
    } macroCases[] = {
        {"FADE(x){y=x*x;y;}", "", 1},
        {"FADE{y;}", "FADE", 0},
        {"FADE(x){" + longestBody + "}", "", 1},
        {"FADE(x){" + longestBody + ";}", "FADE", 1},
    };
    for (const auto& c : macroCases)
    {
        CShaderCompiler compiler;
        compiler.Reset();
        compiler.ExpandMacros(c.section.c_str());
        EXPECT_STREQ(compiler.errorText, c.error) << c.section.substr(0, 40);
        EXPECT_EQ(compiler.hasSyntaxError != 0, c.error[0] != 0) << c.section.substr(0, 40);
        // A header without '(' is refused before a record exists, but a body that is too long
        // leaves its record in the list, so the count does not show that a macro was accepted.
        EXPECT_EQ(compiler.macros.GetCount(), c.records) << c.section.substr(0, 40);
    }
}

TEST(ShaderMacros, ArgumentsAndResultsMustBePlainOperands)
{
    // Inside a macro an expression would resolve as a name of its own, a register nothing writes.
    const struct
    {
        const char* body;
        const char* call;
        bool compiles;
    } cases[] = {
        {"y=x*half;\ny;", "F(t)", true},   {"y=x*half;\n-y;", "F(t)", true}, {"y=x*half;\ny;", "F(-t)", true},
        {"x*half;", "F(t)", false},        {"y=x;\ny+y;", "F(t)", false},    {"y=x*half;\ny;", "F(t+t)", false},
        {"y=x*half;\ny;", "F(t*half)", false},    {"y=x*half;\ny;", "F(tab[t.x+t.y])", true},
        {"y=x*half;\ny;", "F(tab[t.x]+t)", false},
    };
    for (const auto& c : cases)
    {
        const std::string script = std::string("[DEFINES] VECTOR half; VECTOR tab[3];\n[MACROS]\nF(x)\n{\n") + c.body +
                                   "\n}\n[TECHNIQUE]\n[PASS0]\n[POSITION] t=iPos; oPos=" + c.call + ";\n";
        const CompiledScript compiled = CompileScript(script);
        EXPECT_EQ(compiled.ok, c.compiles) << c.body << " " << c.call;
        if (!c.compiles)
        {
            // The error names the statement that calls the macro, even when the refused line is in
            // the macro's body, so a search for it finds the call and not the [MACROS] section.
            EXPECT_EQ(std::string(compiled.compiler->errorText), std::string("oPos=") + c.call);
        }
    }
}
