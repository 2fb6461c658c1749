#include "shader_test_util.h"

#include <gtest/gtest.h>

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
    const Case cases[] = {
        {"float4f(float3a){a;};", "f", 4, "a", 3},
        {"vec4g(iovec3b){b;};", "g", 4, "b", 7},
        {"float2h(floatx){x;};", "h", 2, "x", 1},
        {"k(vec2u,float4v){u;};", "k", 4, "u,v", 2},
    };
    for (const Case& c : cases)
    {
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
    EXPECT_EQ(c.vertexFunctionCounts[0], 1);
    EXPECT_EQ(c.vertexFunctionCounts[1], 2);
    EXPECT_EQ(LinesOf(c.passVertexFunctionLines[0]),
              (std::vector<std::string>{"float3 f(float3 a,float4 b)", "{", "float4 r0;", "r0 = a * b.xyz;",
                                        "return r0;", "}", ""}));
    EXPECT_STREQ(c.vertexFunctionLabels[0][0], "f");
    EXPECT_STREQ(c.vertexFunctionLabels[1][1], "g");
    const std::vector<std::string> vertex = LinesOf(c.passVertexLines[0]);
    EXPECT_NE(std::find(vertex.begin(), vertex.end(), "r0.xyz = f(r0.xyz,i.v0);"), vertex.end());
    // Pass 1 compiles the functions of pass 0 again before its own.
    const std::vector<std::string> second = LinesOf(c.passVertexFunctionLines[1]);
    EXPECT_EQ(second.front(), "float3 f(float3 a,float4 b)");
    EXPECT_NE(std::find(second.begin(), second.end(), "float g(float x)"), second.end());
    EXPECT_EQ(c.vertexFunctionLineEnds[1][1], 7);
    const std::string text = compiled.EffectText();
    EXPECT_NE(text.find("float g(float x)\n{\n  return x;\n}\n"), std::string::npos) << text;
}

TEST(ShaderUserFunctions, ResultLinesMustBePlainOperands)
{
    const CompiledScript glsl = CompileScript("[TECHNIQUE] MODEL2X\n[PASS0]\n[FUNCTIONS]\nvec3f(vec3a){a+a;};\n"
                                              "[POSITION] oPos=iPos;\n",
                                              SHADER_TARGET_OPENGL | SHADER_CAP_PS20);
    EXPECT_FALSE(glsl.ok);
    EXPECT_STREQ(glsl.compiler->errorText, "a+a");
}

TEST(ShaderMacros, EntriesAndExpansion)
{
    CShaderCompiler c;
    c.Reset();
    c.ExpandMacros("FADE(x){y=x*x\ny\n}TWICE(a{a+a\n}}{x}");
    ASSERT_EQ(c.macros.GetCount(), 2);
    EXPECT_STREQ(c.macros.first->value.name, "FADE");
    EXPECT_STREQ(c.macros.first->value.parameters, "x");
    EXPECT_STREQ(c.macros.first->value.body, "y=x*x\ny\n");
    EXPECT_STREQ(c.macros.last->value.parameters, "a");

    const CompiledScript compiled = CompileScript("[DEFINES] CONST half=0.5;\n[MACROS]\nFADE(x)\n{\ny=x*half;\ny;\n}\n"
                                                  "[TECHNIQUE]\n[PASS0]\n[POSITION] t=iPos; oPos=FADE(t);\n");
    ASSERT_TRUE(compiled.ok) << compiled.compiler->errorText;
    EXPECT_EQ(VertexInstructions(compiled),
              (std::vector<std::string>{"mov r0,v0", "mov r2,r0", "mul r1,r2,c0", "mov oPos,r1"}));
}
