/*
 * Compiles short statements and compares the exact lines that each target form gives: vs.1.1 and
 * vs.2.x assembly, HLSL, GLSL and ARB. Prepare compiles a script of declarations to fill the
 * compiler's tables, then clears register use and error flags. CompileSection lowers the
 * statements with ReadCodeSection and passes the result to CompileBlock. The tests read the
 * returned lines and two separate flags, hasSyntaxError and hasModifierError. Registers follow the
 * order in which names are met, so reordering the statements of a case renumbers its expected
 * lines. Whole programs, such as those for the CPU target, go through CompileScript.
 */
#include "shaderscript/shader_lowering.h"
#include "shaderscript/shader_scratch.h"
#include "shader_test_util.h"
#include "platform/gcc_false_positives.h"

#include <gtest/gtest.h>

#include <algorithm>

// The values index the two tables in Prepare, so their order must match the order of those
// entries.
enum TestForm
{
    VS11,
    VS2X,
    HLSL,
    GLSL,
    ARB
};

// A compiler whose tables hold the declarations and whose register names are those of the form.
static std::unique_ptr<CShaderCompiler> Prepare(const std::string& defines, TestForm form)
{
    // VS2X and GLSL share a technique word, as do VS11 and ARB; the target in the flags below
    // tells them apart.
    static const char* const words[5] = {"", "MODEL2X", "MODEL3", "MODEL2X", ""};
    static const int flags[5] = {GAME_FLAGS, GAME_FLAGS | SHADER_CAP_PS20, GAME_FLAGS | SHADER_CAP_PS20,
                                 SHADER_TARGET_OPENGL | SHADER_CAP_PS20, SHADER_TARGET_OPENGL};
    auto c = std::make_unique<CShaderCompiler>();
    c->Reset();
    // The technique has no pass, so no section is compiled here. The declarations and the vertex
    // format are what this script contributes.
    const std::string script = "[VERTEXFORMAT] XYZ NORMAL TEX0\n[DEFINES] " + defines + "\n[TECHNIQUE] " + words[form] + "\n";
    c->Compile(script.c_str(), flags[form]);
    // Lets the first variable of the section under test start at r0, as the expected lines assume.
    c->ResetRegisterUse();
    OperandCacheClear(&c->operandCaches[1]);
    // Cleared so that a flag found set later comes from the section under test and not from this
    // compile. errorText is not cleared here; the tests that compare it after a direct call empty
    // it themselves.
    c->hasSyntaxError = c->hasModifierError = 0;
    // In this setup HLSL lines get their ";" as they are written. GLSL, ARB and assembly lines
    // come out without one, which is why the expected lines differ in their endings.
    c->statementTerminator = form == HLSL ? 1 : 0;
    return c;
}

// Lowers and compiles the statements as one vertex (or pixel) section.
static std::vector<std::string> CompileSection(CShaderCompiler* c, const char* statements, bool pixel = false)
{
    // ReadCodeSection takes the position by address; it starts at the beginning of the text.
    int position = 0;
    // The lowered text is a heap buffer that the caller frees, and it must live until CompileBlock
    // has read it.
    char* lowered = ReadCodeSection(statements, &position);
    ShaderLineList list;
    // Set on both paths, so a compiler that has done a pixel section can do a vertex section next.
    c->inPixelProgram = pixel ? 1 : 0;
    c->CompileBlock(lowered, &list);
    free(lowered);
    // Copies the lines into strings before the list is cleared.
    std::vector<std::string> lines = LinesOf(list);
    list.Clear();
    return lines;
}

// The order fixes the constant registers in the expected lines. Two matrices of four registers
// take c0 to c7, longueur is c8, a9 to a12 are c9 to c12, half is c13 and tab is c14 to c16. The
// compiler's own constants appear from c17 on. A declaration added or moved here shifts these
// numbers throughout the tests.
static const char* const k_Defines = "MATRIX WORLD; MATRIX P; VECTOR longueur; VECTOR a9; VECTOR a10; VECTOR a11;"
                                     " VECTOR a12; VECTOR half; VECTOR tab[3];";

TEST(ShaderExpressions, WorkedExamplesInVs11)
{
    // tPos, x, u, s and u1 take r0 to r4, and temporaries follow from r5. The product in u1 is
    // worked out from its innermost factor: dp3 into r9, rsq into r10, then times u in r7, times s
    // in r6 and times longueur in r5, which is finally added to tPos in r4.
    auto c = Prepare(k_Defines, VS11);
    const std::vector<std::string> lines =
        CompileSection(c.get(), "tPos=iPos*4WORLD; x=iPos; u=iPos; s=iPos; u1=tPos+longueur*s*u*rsq(u|u); oDiffuse=half-s;");
    const std::vector<std::string> expected = {
        "m4x4 r0,v0,c0", "mov r1,v0",      "mov r2,v0",     "mov r3,v0",        "mov r4,r0",     "dp3 r9,r2,r2",
        "rsq r10,r9.w",  "mul r7,r2,r10",  "mul r6,r3,r7",  "mul r5,c8,r6",     "add r4,r4,r5",  "sub oD0,c13,r3"};
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(c->hasSyntaxError || c->hasModifierError);
}

// Sums run from left to right in one accumulator, while a chain of products is built from its
// right end: a*b/c computes b/c into r4 first. A result that would overwrite a register still to
// be read goes to a temporary and is moved afterwards. In a=a*4WORLD, for instance, m4x4 stands
// for four dot products that all read r0, so it writes r4 and a mov follows.
TEST(ShaderExpressions, OperatorsInAssembly)
{
    struct Case
    {
        const char* statements;
        std::vector<std::string> lines;
        // Defaults to false, so just the rows that expect a syntax error have to set it.
        bool refused = false; // a syntax error of the statement
    };
    // Variables a, b, c, d take r0 to r3 in the order they are assigned.
    const std::string declare = "a=iPos; b=iNorm; c=iTexture0; d=iPos; ";
    const Case cases[] = {
        {"d=a-b+c;", {"mov r3,r0", "sub r3,r3,r1", "add r3,r3,r2"}},
        // The destination read in its own expression keeps a temporary accumulator.
        {"d=a-d+c;", {"mov r5,r0", "sub r5,r5,r3", "add r3,r5,r2"}},
        {"oDiffuse=a-b+c;", {"mov r5,r0", "sub r5,r5,r1", "add oD0,r5,r2"}},
        {"d=a*b/c;", {"rcp r5,r2.w", "mul r4,r1,r5", "mul r3,r0,r4"}},
        {"d=a/b*c;", {"mul r4,r1,r2", "rcp r5,r4.w", "mul r3,r0,r5"}},
        // A number after '*' is a factor, not a matrix; the assembly has no register to read it
        // from, so the statement is refused.
        {"d=a*4.0;", {"mul r3,r0,4.0f"}, true},
        {"d=a*45;", {"mul r3,r0,45"}, true},
        {"d=a|b;", {"dp3 r3,r0,r1"}},
        {"d=a^b;", {"mul r4,r0.yzxw,r1.zxyw", "mad r3,-r0.zxyw,r1.yzxw,r4"}},
        {"a=a^b;", {"mul r5,r0.yzxw,r1.zxyw", "mad r4,-r0.zxyw,r1.yzxw,r5", "mov r0,r4"}},
        {"d=(a+b)*c;", {"add r4,r0,r1", "mul r3,r4,r2"}},
        {"d=a*3WORLD;", {"m3x3 r3.xyz,r0,c0", "mov r3.w,c18.x"}},
        {"a=a*4WORLD;", {"m4x4 r4,r0,c0", "mov r0,r4"}},
        {"d.x=b.y/c.z;", {"rcp r4,r2.z", "mul r3.x,r1.y,r4"}},
        // A constructor moves each argument into its component before the value is read.
        {"d=vec3(a.x,b.y,c.z);", {"mov r3.x,r0.x", "mov r3.y,r1.y", "mov r3.z,r2.z", "mov r3,r3.xyz"}},
        {"d.zw=vec2(a.x,b);", {"mov r3.z,r0.x", "mov r3.w,r1"}},
        {"d=-a*b;", {"mul r3,-r0,r1"}},
        {"d=half;", {"mov r3,c13"}},
    };
    for (const Case& test : cases)
    {
        // A new compiler per case, so that register numbers and error flags do not carry over.
        auto c = Prepare(k_Defines, VS11);
        std::vector<std::string> lines = CompileSection(c.get(), (declare + test.statements).c_str());
        ASSERT_GE(lines.size(), 4u);
        // The first four lines are the movs of `declare`. They are dropped so that a row lists
        // just the lines of its own statement; the assertion before guarantees that there are four
        // to drop.
        lines.erase(lines.begin(), lines.begin() + 4);
        EXPECT_EQ(lines, test.lines) << test.statements;
        // The flag is an integer, so it is cast before the comparison with a bool.
        EXPECT_EQ((bool)c->hasSyntaxError, test.refused) << test.statements;
        EXPECT_FALSE(c->hasModifierError) << test.statements;
    }
}

TEST(ShaderExpressions, OperatorsInHighLevelAndArbForms)
{
    struct Case
    {
        TestForm form;
        const char* statements;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {HLSL, "t=iPos*4WORLD;", {"r0 = mul(i.v0,WORLD);"}},
        {HLSL, "t=iPos; t.x=t|iNorm;", {"r0 = i.v0;", "r0.x = dot(r0,i.v3);"}},
        {HLSL, "t=iPos; t=t|iNorm;", {"r0 = i.v0;", "r1.x = dot(r0,i.v3);", "r0 = r1.xxxx;"}},
        {HLSL, "t=vec3(iPos.x,iPos.y,iPos.z);", {"r0.xyz = float3( i.v0.x, i.v0.y, i.v0.z );", "r0 = r0.xyz;"}},
        {HLSL, "t=iNorm*3WORLD;", {"r1.xyz = i.v3.xyz;", "r1.w = 0.0f;", "r0 = mul(r1,WORLD);"}},
        {HLSL, "t.xy=iPos.x*iNorm.xy;", {"r0.xy = i.v0.xx * i.v3.xy;"}},
        {HLSL, "t=iPos/iNorm.x;", {"r0 = i.v0 / i.v3.x;"}},
        {GLSL, "t=iPos*4WORLD;", {"r0 = WORLD * VertexPosition"}},
        {GLSL, "t=iNorm*3WORLD;", {"r0.xyz = VertexNormal.xyz", "r0.w = 0.0", "r0 = WORLD  * r0", "r0.w = 0.0"}},
        {GLSL, "t=vec4(iPos.x,iPos.y,iPos.z,1.0);", {"r0 = vec4( VertexPosition.x, VertexPosition.y, VertexPosition.z,1.0 )"}},
        {ARB, "t=iPos*4WORLD;",
         {"DP4 r0.x,iPos,WORLD[0]", "DP4 r0.y,iPos,WORLD[1]", "DP4 r0.z,iPos,WORLD[2]", "DP4 r0.w,iPos,WORLD[3]"}},
        {ARB, "t=iNorm*3WORLD;",
         {"DP3 r0.x,iNorm,WORLD[0]", "DP3 r0.y,iNorm,WORLD[1]", "DP3 r0.z,iNorm,WORLD[2]", "MOV r0.w,trigo_cst.x"}},
        {ARB, "t=iPos+iNorm;", {"ADD r0,iPos,iNorm"}},
    };
    for (const Case& test : cases)
    {
        // Each row is compiled for its own form, so the defines are compiled again every time.
        auto c = Prepare(k_Defines, test.form);
        EXPECT_EQ(CompileSection(c.get(), test.statements), test.lines) << test.statements;
        EXPECT_FALSE(c->hasSyntaxError || c->hasModifierError) << test.statements;
    }
    // In an ARB pixel program sums and products saturate.
    auto arb = Prepare(k_Defines, ARB);
    // The last statement of an ARB pixel program writes the fragment colour.
    EXPECT_EQ(CompileSection(arb.get(), "t=Tex0; u=t+Diffuse; u=t*Diffuse; u=t;", true),
              (std::vector<std::string>{"MOV r0,fragment.texcoord[0]", "ADD_SAT r1,r0,fragment.color",
                                        "MUL_SAT r1,r0,fragment.color", "MOV result.color,r0"}));
    // The pixel section above must leave both flags clear, as the vertex rows do.
    EXPECT_FALSE(arb->hasSyntaxError || arb->hasModifierError);
}

// The components read must suit those written. One component may multiply a wider operand, as in
// t.xy=iPos.x*iNorm.xy, but may not be added to one, as in t=iPos.x+iNorm. Four components into
// one, t.x=iPos, are an error too.
TEST(ShaderExpressions, CountMismatchesAreModifierErrors)
{
    struct Case
    {
        const char* statements;
        bool error;
    };
    const Case cases[] = {
        {"t.x=iPos.xyz*iNorm.xy;", true}, {"t.xy=iPos.x*iNorm.xy;", false}, {"t.x=iPos;", true},
        {"t=iPos.x+iNorm;", true},        {"t=iPos.x*4.0;", false},         {"t.x=iPos.x;", false},
    };
    for (const Case& test : cases)
    {
        auto c = Prepare(k_Defines, VS11);
        CompileSection(c.get(), test.statements);
        // Just the modifier flag is compared. A number as a factor, as in t=iPos.x*4.0, is refused
        // by vs.1.1 for a different reason, and that shows in the syntax flag.
        EXPECT_EQ(c->hasModifierError != 0, test.error) << test.statements;
    }
}

// Assembly replaces a declared name with its constant register: tab starts at c14, so tab[2] is
// c16. ARB and HLSL keep the name. A leading "-" or "1-" and a component suffix are carried over
// to the resolved operand, so -half becomes -c13 and half.x becomes c13.x. Plain decimals get an
// "f", except in ARB.
TEST(ShaderOperands, ResolutionPerTarget)
{
    struct Case
    {
        TestForm form;
        const char* operand;
        const char* resolved;
    };
    const Case cases[] = {
        {VS11, "0.5", "0.5f"},          {ARB, "0.5", "0.5"},        {VS11, "2", "2"},
        {VS11, "-0.5", "-0.5f"},        {VS11, "SCALAR_HALF", "c19.w"}, {VS11, "r12", "r1"},
        {VS2X, "r12", "r12"},           {HLSL, "r25", "r25"},       {VS11, "-r3.x", "-r3.x"},
        {VS11, "1-r3", "1 - r3"},       {VS11, "oDiffuse.w", "oD0.w"}, {VS11, "half.x", "c13.x"},
        {VS11, "-half", "-c13"},        {VS11, "1-half", "1-c13"},  {VS11, "tab[2]", "c16"},
        {ARB, "tab[2]", "tab[2]"},      {ARB, "half", "half"},      {HLSL, "half.xy", "half.xy"},
        {HLSL, "iNorm", "i.v3"},        {GLSL, "oPos", "gl_Position"},
    };
    for (const Case& test : cases)
    {
        auto c = Prepare(k_Defines, test.form);
        // GetOperand is called here outside any statement, so the scratch texts that a statement
        // would start afresh are reset by hand.
        ResetScratchTexts();
        EXPECT_STREQ(c->GetOperand(test.operand), test.resolved) << test.operand;
    }
}

// In the assembly forms the register is named after the stage number, the first argument of
// sample, and enclosing parentheses are skipped. A stage that is not a number, another function or
// the GLSL form gives an empty string, not null.
TEST(ShaderOperands, SampleRegisterNames)
{
    struct Case
    {
        TestForm form;
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {VS11, "sample(3,Tex0)", "r3"}, {VS11, "((sample(0,Tex0)))", "r0"}, {VS2X, "sample(5)", "r5"},
        {VS11, "sample(x,Tex0)", ""},  {VS11, "lerp(1,a)", ""},            {GLSL, "sample(3,Tex0)", ""},
    };
    for (const Case& test : cases)
    {
        auto c = Prepare(k_Defines, test.form);
        EXPECT_STREQ(c->SampleRegisterName(test.text), test.name) << test.text;
    }
}

// A variable index cannot be added to a register number directly; it has to go through the address
// register. The element is then the array's first register plus that value, c[14+a0.x] for tab.
// The load differs by form: mov in vs.1.1, mova in vs.2.x and ARL in ARB, which also keeps the
// array's name.
TEST(ShaderOperands, IndexedConstantsLoadTheAddressRegister)
{
    auto vs11 = Prepare(k_Defines, VS11);
    EXPECT_EQ(CompileSection(vs11.get(), "i=iPos; t=tab[i.x];"),
              (std::vector<std::string>{"mov r0,v0", "mov a0.x,r0.x", "mov r1,c[14+a0.x]"}));
    auto vs2x = Prepare(k_Defines, VS2X);
    EXPECT_EQ(CompileSection(vs2x.get(), "i=iPos; t=tab[i.x];"),
              (std::vector<std::string>{"mov r0,v0", "mova a0.x,r0.x", "mov r1,c[14+a0.x]"}));
    auto arb = Prepare(k_Defines, ARB);
    EXPECT_EQ(CompileSection(arb.get(), "i=iPos; t=tab[i.x];"),
              (std::vector<std::string>{"MOV r0,iPos", "ARL A0.x,r0.x", "MOV r1,tab[A0.x]"}));

    // An empty index holds no characters other than digits: it reads element 0 in every form.
    for (const TestForm form : {VS11, VS2X, HLSL, GLSL, ARB})
    {
        // Two compilers, because a second section on the same one would start with registers
        // already taken. Comparing "tab[]" with "tab[0]" instead of with fixed text lets one check
        // serve all five forms.
        auto empty = Prepare(k_Defines, form);
        auto zero = Prepare(k_Defines, form);
        EXPECT_EQ(CompileSection(empty.get(), "t=tab[];"), CompileSection(zero.get(), "t=tab[0];")) << form;
        EXPECT_EQ(empty->hasSyntaxError, zero->hasSyntaxError) << form;
    }
}

TEST(ShaderOperands, VariablesKeepTheirRegisters)
{
    // u is met first and takes r0. Reading t reserves r1 for it, and the later t=iPos writes that
    // same r1 instead of a new register.
    auto c = Prepare(k_Defines, VS11);
    // A variable may be read in a statement before the one that assigns it.
    EXPECT_EQ(CompileSection(c.get(), "u=t; t=iPos; u=t;"),
              (std::vector<std::string>{"mov r0,r1", "mov r1,v0", "mov r0,r1"}));
    EXPECT_FALSE(c->hasSyntaxError);
    // Unlike t above, this name is assigned nowhere in the section, so reading it is a syntax
    // error.
    CompileSection(c.get(), "w=never;");
    EXPECT_TRUE(c->hasSyntaxError);
}

// An if block becomes arithmetic. r11.x is the factor of the if branch and r11.y that of the else
// branch; sge and slt of the same operands add up to 1, so exactly one branch counts. With factors
// 1 and 0 the line x=r10+r9 gives c*1 + x*0 = c, and with 0 and 1 it leaves x as it was. A
// variable set in one branch alone uses its old value for the other.
TEST(ShaderStatements, LoweringOfCompoundAssignmentsAndIfBlocks)
{
    struct Case
    {
        const char* section;
        const char* lowered;
    };
    // A target of one component needs less room, so its two products go to r11.z and r11.w instead
    // of r10 and r9. A break cannot be expressed as a product: it stays a conditional statement
    // placed after the assignments, and an assignment that follows it in the block is dropped.
    const Case cases[] = {
        {"x+=y;", "x=x+y\n\n"},
        {"x-=a-b;", "x=x-a-b\n\n"},
        {"if(a<b)x=c;", "r11.x=sge(b,a)\nr11.y=slt(b,a)\nr10=(c)*r11.x\nr9=(x)*r11.y\nx=r10+r9\n"},
        {"if(a>=b){x.y=c;}else{x.y=d;}",
         "r11.x=sge(a,b)\nr11.y=slt(a,b)\nr11.z=(c)*r11.x\nr11.w=(d)*r11.y\nx.y=r11.z+r11.w\n"},
        {"if(a<b){}else{x=d;}", "r11.x=sge(b,a)\nr11.y=slt(b,a)\nr10=(x)*r11.x\nr9=(d)*r11.y\nx=r10+r9\n"},
        {"if(a<b){break;}", "if(a<b)break;\n"},
        {"if(a<b){x=c;break;}", "r11.x=sge(b,a)\nr11.y=slt(b,a)\nr10=(c)*r11.x\nr9=(x)*r11.y\nx=r10+r9\nif(a<b)break;\n"},
        {"if(a<b){break;x=c;}", "r11.x=sge(b,a)\nr11.y=slt(b,a)\nif(a<b)break;\n"},
        {"if(a>b)x.xyz=c;else x.xyz=d;y=e;",
         "r11.x=sge(a,b)\nr11.y=slt(a,b)\nr10.xyz=(c)*r11.x\nr9.xyz=(d)*r11.y\nx.xyz=r10.xyz+r9.xyz\ny=e\n"},
    };
    for (const Case& test : cases)
    {
        CompileScript("[TECHNIQUE]\n");
        int position = 0;
        // The lowered text is compared directly, without compiling it. It holds one statement per
        // line with the ";" removed.
        char* lowered = ReadCodeSection(test.section, &position);
        EXPECT_STREQ(lowered, test.lowered) << test.section;
        free(lowered);
    }
}

TEST(ShaderStatements, JumpsLoopsAndPhase)
{
    // The if block here holds nothing but a break, so it stays a real condition in the loop and
    // uses no factor registers.
    auto hlsl = Prepare(k_Defines, HLSL);
    EXPECT_EQ(CompileSection(hlsl.get(), "a=iPos; rep(4); a=a+iNorm; if(a.x<=half.x)break; endrep;"),
              (std::vector<std::string>{"r0 = i.v0;", "[loop] for (int a0=0;a0<4;a0++)", "{", "r0 = r0 + i.v3;",
                                        "if (r0.x<=half.x) break;", "}"}));
    EXPECT_FALSE(hlsl->hasSyntaxError);

    auto glsl = Prepare(k_Defines, GLSL);
    // An empty loop still gets its braces. The "[loop]" attribute belongs to HLSL and is absent
    // here.
    const std::vector<std::string> loop = CompileSection(glsl.get(), "rep(2); endrep;");
    EXPECT_EQ(loop, (std::vector<std::string>{"for (int a0=0;a0<2;a0++)", "{", "}"}));

    // "phase" is a statement of ps.1.4 only.
    auto ps14 = Prepare(k_Defines, VS11);
    // The statement is given without ";" and in a pixel section; it is copied out as it stands.
    EXPECT_EQ(CompileSection(ps14.get(), "phase", true), (std::vector<std::string>{"phase"}));
    EXPECT_EQ(ps14->phaseDeclared, 1);
    EXPECT_FALSE(ps14->hasSyntaxError);
    // Reuses the HLSL compiler from above. Its syntax flag was just seen to be clear, so the error
    // found next comes from this statement.
    CompileSection(hlsl.get(), "phase");
    EXPECT_TRUE(hlsl->hasSyntaxError);

    // Loops nest at most four deep: four loop counters exist.
    auto four = Prepare(k_Defines, HLSL);
    const std::vector<std::string> nested =
        CompileSection(four.get(), "rep(1); rep(1); rep(1); rep(2); endrep; endrep; endrep; endrep;");
    EXPECT_FALSE(four->hasSyntaxError);
    // Each of the three outer loops writes two lines, its "for" and its "{", so they fill indices
    // 0 to 5 and the innermost loop is at 6. Counters are named by depth: a0 for the first and d3
    // for the fourth.
    EXPECT_EQ(nested[6], "[loop] for (int d3=0;d3<2;d3++)");
    auto deep = Prepare(k_Defines, HLSL);
    // The fifth loop finds no counter left, and the section is refused.
    CompileSection(deep.get(), "rep(1); rep(1); rep(1); rep(1); rep(1); endrep; endrep; endrep; endrep; endrep;");
    EXPECT_TRUE(deep->hasSyntaxError);
}

TEST(ShaderStatements, LoweredConditionsNeverOverwriteVariables)
{
    // Twelve variables and an if block: the scratch registers r9 to r11 stay out of the variables.
    std::string section = "[TECHNIQUE] MODEL2X\n[PASS0]\n[POSITION]\n";
    // GCC 12 (-O3) warns of an overlap in "text" + std::string that cannot occur (GCC bug 105329).
    RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wrestrict")
    for (int i = 0; i < 12; i++)
        section += "v" + std::to_string(i) + "=iPos;\n";
    RUVEX_GCC_FALSE_POSITIVE_END
    section += "if(v0.x<v1.x)v2=v3;\noPos=v11;\n";
    // MODEL2X with the ps.2 flag selects vs.2.x, which has temporaries above r11. Twelve variables
    // beside three reserved registers need them.
    const CompiledScript compiled = CompileScript(section, GAME_FLAGS | SHADER_CAP_PS20);
    ASSERT_TRUE(compiled.ok);
    const std::vector<std::string> lines = VertexInstructions(compiled);
    // The first twelve instructions are the assignments of v0 to v11 in order, so each line shows
    // the register its variable was given.
    for (int i = 0; i < 12; i++)
    {
        const std::string line = lines[(size_t)i];
        EXPECT_EQ(line.find("r9,"), std::string::npos) << line;
        EXPECT_EQ(line.find("r10,"), std::string::npos) << line;
        EXPECT_EQ(line.find("r11,"), std::string::npos) << line;
    }
    // The first line after the assignments is the if block: v0 is r0 and v1 is r1, and "v0.x<v1.x"
    // is lowered with its operands exchanged.
    EXPECT_EQ(lines[12], "sge r11.x,r1.x,r0.x");
    // v0 to v8 take r0 to r8. The next three variables skip r9, r10 and r11 and take r12, r13 and
    // r14, so v11 is read from r14.
    EXPECT_EQ(lines.back(), "mov oPos,r14");
}

// vs.1.1 has no floor instruction. expp leaves the fractional part of its source in y, and the add
// subtracts it: 2.75 gives 0.75 and then 2.75 - 0.75 = 2. This is done for each component in turn,
// while a one-component source is computed once and copied into yzw. clamp is likewise split in
// two, a max with the lower bound followed by a min with the upper one.
TEST(ShaderIntrinsics, RoundingTranscendentalAndComparisonPerForm)
{
    // ValueToRGB and RGBToValue are inverses. For 0.3 the first computes 256 * 0.3 = 76.8 and
    // stores 0.8 in x and 76 / 256 in y. The second then gives (256 * 76 / 256 + 0.8) / 256 = 0.3.
    struct Case
    {
        TestForm form;
        const char* statements;
        std::vector<std::string> lines;
    };
    // t is r0 and u is r1 in every case.
    const Case cases[] = {
        {VS11, "t=iPos; u=rsqrt(t);", {"mov r0,v0", "rsq r3,r0.w", "mov r1,r3"}},
        {HLSL, "t=iPos; u.x=rsq(t.x);", {"r0 = i.v0;", "r3.x = 1.0 / sqrt( r0.x );", "r1.x = r3.x;"}},
        {VS11, "t=iPos; u=floor(t);",
         {"mov r0,v0", "expp r3.y,r0.x", "add r1.x,-r3.y,r0.x", "expp r3.y,r0.y", "add r1.y,-r3.y,r0.y",
          "expp r3.y,r0.z", "add r1.z,-r3.y,r0.z", "expp r3.y,r0.w", "add r1.w,-r3.y,r0.w"}},
        {VS11, "t=iPos; u=floor(t.x);", {"mov r0,v0", "expp r3.y,r0.x", "add r1.x,-r3.y,r0.x", "mov r1.yzw,r1.x"}},
        {VS11, "t=iPos; u.y=floor(t.x);", {"mov r0,v0", "expp r3.y,r0.x", "add r1.y,-r3.y,r0.x"}},
        {HLSL, "t=iPos; u=floor(t.xy);", {"r0 = i.v0;", "r1.xy = floor( r0.xy );", "r1 = r1.xy;"}},
        {GLSL, "t=iPos; u=sqrt(t);", {"r0 = VertexPosition", "r1 = sqrt( r0 )"}},
        {VS11, "t=iPos; u=max(t,iNorm);", {"mov r0,v0", "max r1,r0,v3"}},
        {HLSL, "t=iPos; u=min(t.x,2.0);", {"r0 = i.v0;", "r1.x = min( r0.x , 2.0f );", "r1 = r1.x;"}},
        {ARB, "t=iPos; u=max(t,iNorm);", {"MOV r0,iPos", "MAX r1,r0,iNorm"}},
        {VS11, "t=iPos; u=sge(t,iNorm);", {"mov r0,v0", "sge r1,r0,v3"}},
        {VS11, "t=iPos; u=slt((t|iNorm),half);", {"mov r0,v0", "dp3 r1,r0,v3", "slt r1,r1,c13"}},
        {VS11, "t=iPos; u=iNorm; t=sge(t,(t+u));", {"mov r0,v0", "mov r1,v3", "add r2,r0,r1", "sge r0,r0,r2"}},
        {GLSL, "t=iPos; u=sge(t,iNorm);",
         {"r0 = VertexPosition", "r1.x = ( r0.x >= VertexNormal.x ) ? 1.0 : 0.0",
          "r1.y = ( r0.y >= VertexNormal.y ) ? 1.0 : 0.0", "r1.z = ( r0.z >= VertexNormal.z ) ? 1.0 : 0.0",
          "r1.w = ( r0.w >= VertexNormal.w ) ? 1.0 : 0.0"}},
        {HLSL, "t=iPos; u=slt(t.x,iNorm.y);", {"r0 = i.v0;", "r1 = ( r0.x < i.v3.y ) ? 1.0f : 0.0f;"}},
        {HLSL, "t=iPos; u=iter(1);", {"r0 = i.v0;", "r1.x = (float) b1;", "r1 = r1.x;"}},
        {VS11, "t=iPos; u=equation(t,iNorm);", {"mov r0,v0", "dp3 r1,r0,-v3"}},
        {VS11, "t=iPos; u=plane(t,iNorm);", {"mov r0,v0", "mov r2,r0", "mov r2.w,c18.z", "dp4 r1,r2,v3"}},
        // A nested argument is computed in the register that then holds the result.
        {VS11, "t=iPos; u=equation(t,(t+iNorm));", {"mov r0,v0", "add r2,r0,v3", "dp3 r2,r0,-r2", "mov r1,r2"}},
        {VS11, "t=iPos; u=plane((t+iNorm),iNorm);",
         {"mov r0,v0", "add r2,r0,v3", "mov r3,r2", "mov r3.w,c18.z", "dp4 r2,r3,v3", "mov r1,r2"}},
        {HLSL, "t=iPos; u=pow(t,iNorm);", {"r0 = i.v0;", "r1 = pow( r0 , i.v3 );"}},
        {GLSL, "t=iPos; u=sat(t);", {"r0 = VertexPosition", "r1 = clamp( r0, 0.0, 1.0 )"}},
        {HLSL, "t=iPos; u=saturate(t);", {"r0 = i.v0;", "r1 = saturate( r0 );"}},
        {HLSL, "t=iPos; u=atan2(t,iNorm);", {"r0 = i.v0;", "r1 = atan2( r0, i.v3 );"}},
        {HLSL, "t=iPos; u=clamp(t,0.0,1.0);", {"r0 = i.v0;", "r1 = clamp( r0 , 0.0f , 1.0f );"}},
        {VS11, "t=iPos; u=clamp(t,iNorm,half);", {"mov r0,v0", "max r1,r0,v3", "min r1,r1,c13"}},
        {VS11, "t=iPos; u=clamp(t,half,longueur);", {"mov r0,v0", "max r1,r0,c13", "min r1,r1,c8"}},
        {GLSL, "t=iPos; u=ValueToRGB(t);",
         {"r0 = VertexPosition", "r1.x = fract( 256.0 * r0.x )", "r1.y = trunc( 256.0 * r0.x) / 256.0",
          "r1.zw = vec2(0.0,0.0)"}},
        {HLSL, "t=iPos; u=RGBToValue(t);",
         {"r0 = i.v0;", "r1.x = (256.0f * r0.g + r0.r)/256.0f;", "r1 = r1.xxxx;"}},
        {VS11, "t=iPos; u=interpolate(t,iNorm,half,WORLD);",
         {"mov r0,v0", "mov r2.xyz,v3", "sub r2.xyz,r2,r0", "mad r2,r2,c13,r0", "m4x4 r1,r2,c0"}},
        {VS11, "t=iPos; u=normal_interpolation(t,iNorm,half,half,WORLD);",
         {"mov r0,v0", "mul r2.xyz,r0,c13", "mad r2.xyz,v3,c13,r2", "m3x3 r1.xyz,r2,c0", "mov r1.w,c18.x"}},
        {HLSL, "t=iPos; u=interpolation(t,iNorm,half,half,WORLD);",
         {"r0 = i.v0;", "r2.xyz = r0.xyz * half.xyz;", "r2.xyz = i.v3.xyz * half.xyz + r2.xyz;", "r2.w = 1.0f;",
          "r1 = mul( r2 ,  WORLD );"}},
        {ARB, "t=iPos; u=normal_interpolate(t,iNorm,half,WORLD);",
         {"MOV r0,iPos", "SUB r2.xyz,iNorm,r0", "MAD r2.xyz,r2,half,r0", "DP3 r1.x,r2,WORLD[0]",
          "DP3 r1.y,r2,WORLD[1]", "DP3 r1.z,r2,WORLD[2]", "MOV r1.w,trigo_cst.x"}},
    };
    // The interpolation rows come in two shapes. With one weight the sum is (b - a) * w + a: for a
    // = 2, b = 6 and w = 0.5 that is 4 * 0.5 + 2 = 4. With two weights it is a * w0 + b * w1. The
    // matrix is applied last, to the blended value in r2, as a 4-component product or, in the
    // normal_ functions, as a 3-component one.
    for (const Case& test : cases)
    {
        auto c = Prepare(k_Defines, test.form);
        EXPECT_EQ(CompileSection(c.get(), test.statements), test.lines) << test.statements;
        EXPECT_FALSE(c->hasSyntaxError || c->hasModifierError) << test.statements;
    }
}

// Two kinds of mistake are told apart. A result wider than its destination, such as floor(t) into
// u.x, sets the modifier flag and leaves the syntax flag clear. A call with too few arguments sets
// the syntax flag, and so does "maxi", which begins like max but is neither a function nor an
// assigned variable.
TEST(ShaderIntrinsics, WidthChecksAndMalformedCalls)
{
    struct Case
    {
        const char* statements;
        bool modifier;
        bool syntax;
    };
    const Case cases[] = {
        {"t=iPos; u.x=floor(t);", true, false},
        {"t=iPos; u.x=log2(t);", true, false},
        {"t=iPos; u=max(t);", false, true},
        {"t=iPos; u=interpolate(t,t);", false, true},
        {"t=iPos; u=maxi;", false, true},
    };
    for (const Case& test : cases)
    {
        auto c = Prepare(k_Defines, VS11);
        CompileSection(c.get(), test.statements);
        EXPECT_EQ(c->hasModifierError != 0, test.modifier) << test.statements;
        EXPECT_EQ(c->hasSyntaxError != 0, test.syntax) << test.statements;
    }
}

TEST(ShaderIntrinsics, FunctionsOnlyTheHighLevelFormsHaveAreRefusedElsewhere)
{
    // Nothing in the assembly and CPU programs writes their destination, which would be read unset.
    const char* const calls[] = {"trunc(t)",     "round(t)",         "degrees(t)",         "radians(t)",
                                 "sqrt(t)",      "sat(t)",           "saturate(t)",        "ValueToRGB(t)",
                                 "RGBToValue(t)", "log(t)",          "exp(t)",             "atan2(t,iNorm)",
                                 "pow(t,iNorm)", "reflect(t,iNorm)", "mod(t,iNorm)",       "refract(t,iNorm,half)",
                                 "smoothstep(t,iNorm,half)"};
    // Each call reads t alone, or t with iNorm and half, so one prefix that assigns t suits the
    // whole list.
    for (const char* call : calls)
    {
        const std::string statements = std::string("t=iPos; u=") + call + ";";
        for (const TestForm form : {VS11, VS2X, ARB, HLSL, GLSL})
        {
            auto c = Prepare(k_Defines, form);
            const std::vector<std::string> lines = CompileSection(c.get(), statements.c_str());
            // These two forms have the functions built in; the other three must refuse the
            // statement.
            const bool highLevel = form == HLSL || form == GLSL;
            EXPECT_EQ(c->hasSyntaxError != 0, !highLevel) << call << " " << form;
            // Only the line of "t=iPos" in assembly; the high-level forms write the function too.
            EXPECT_EQ(lines.size() > 1, highLevel) << call << " " << form;
        }
        // Prepare has no CPU form, so the CPU check compiles a whole program. It reads u into
        // oPos, which makes the program depend on the refused function's result.
        const CompiledScript cpu =
            CompileScript("[TECHNIQUE]\n[PASS0]\n[POSITION] " + statements + " oPos=u;\n", SHADER_TARGET_CPU);
        EXPECT_FALSE(cpu.ok) << call;
    }
    // log2, exp2 and abs have instructions in every form.
    for (const char* call : {"log2(t)", "exp2(t)", "abs(t)"})
    {
        // A counter-check in vs.1.1: without it, a compiler that refused every function would pass
        // the loop above.
        auto c = Prepare(k_Defines, VS11);
        CompileSection(c.get(), (std::string("t=iPos; u=") + call + ";").c_str());
        EXPECT_FALSE(c->hasSyntaxError) << call;
    }
}

TEST(ShaderIntrinsics, FunctionsWithoutAnInstructionOfTheFormAreRefused)
{
    // The CPU program runs instructions only: a function that has assembly lines but no CPU
    // instruction would leave u unset there. The same statements compile as vs.1.1 assembly.
    for (const char* call : {"mul(t,iNorm)", "mul_x2(t,iNorm)", "mul_x4(t,iNorm)", "mul_sat(t,iNorm)",
                             "dot(t,iNorm)", "dot4(t,iNorm)", "dot_sat(t,iNorm)", "frac(t)", "cmp(t,iNorm,iPos)",
                             "lerp(t,iNorm,half)", "mix_sat(t,iNorm,half)", "bx2(t)"})
    {
        const std::string script = std::string("[DEFINES] VECTOR half;\n[TECHNIQUE]\n[PASS0]\n[POSITION] t=iPos; u=") +
                                    call + "; oPos=u;\n";
        // Compiled without explicit flags first. This shows that the script itself is well formed,
        // so the failure below is due to the CPU target.
        EXPECT_TRUE(CompileScript(script).ok) << call;
        const CompiledScript cpu = CompileScript(script, SHADER_TARGET_CPU);
        EXPECT_FALSE(cpu.ok) << call;
        // The error text is the failing statement as written, without its ";", and not the
        // statement before or after it.
        EXPECT_EQ(std::string(cpu.compiler->errorText), std::string("u=") + call) << call;
    }
    // Functions with an instruction of their own still compile for the CPU program.
    for (const char* call : {"rcp(t)", "normalize(t)", "lit(t)", "log2(t)", "max(t,iNorm)"})
    {
        const std::string script = std::string("[TECHNIQUE]\n[PASS0]\n[POSITION] t=iPos; u=") + call + "; oPos=u;\n";
        EXPECT_TRUE(CompileScript(script, SHADER_TARGET_CPU).ok) << call;
    }
    // "bx2" has no ARB form either.
    auto arb = Prepare(k_Defines, ARB);
    // Covers ARB by hand, since the loops above do not.
    CompileSection(arb.get(), "t=iPos; u=bx2(t);");
    EXPECT_TRUE(arb->hasSyntaxError);
}

// normalize, norm and inv share their first two steps. For (3,4,0) dp3 gives 25 and rsq gives 0.2:
// inv stops there, normalize multiplies the vector by it, and norm takes the reciprocal again to
// reach the length 5. tangent removes from t its part along iNorm, t - n * (t.n): (1,1,0) with n =
// (0,1,0) gives (1,0,0). abs is the larger of a value and its negation.
TEST(ShaderIntrinsics, ArithmeticAndVectorPerForm)
{
    // vs.1.1 has no sine or arc tangent, so both are written out as polynomials in scratch
    // registers. For atan r3.y holds x squared, r3.z the cube, r3.w the fifth power and then r3.y
    // again the seventh; that reuse is why the lines cannot change places. Three mads add these
    // powers to x with the factors of c21. sin first reduces its argument, then uses the first,
    // third and fifth powers, and multiplies by the sign kept in r4.x at the end.
    struct Case
    {
        TestForm form;
        const char* statements;
        std::vector<std::string> lines;
    };
    // t is r0 and u is r1 in every case; each case starts with the line that sets t.
    const Case cases[] = {
        {VS11, "t=iPos; u=mul_x2(t,iNorm);", {"mul_x2 r1,r0,v3"}},
        {VS2X, "t=iPos; u=mul_x2(t,iNorm);", {"mul_x2 r1,r0,v1"}},
        {ARB, "t=iPos; u=mul_x4(t,iNorm);", {"ADD_SAT r0,r0,r0", "ADD_SAT iNorm,iNorm,iNorm", "MUL_SAT r1,r0,iNorm"}},
        {HLSL, "t=iPos; u=mul_x2(t,iNorm);", {"r1 = 2.0 * r0 * i.v3;"}},
        {GLSL, "t=iPos; u=mul_x2(t,iNorm);", {"r1 = 2.0 * r0 * VertexNormal"}},
        {VS11, "t=iPos; u=rcp(t,iNorm);", {"rcp r1,r0.w"}},
        {VS11, "t=iPos; u=reciprocal(t);", {"rcp r1,r0.w"}},
        {GLSL, "t=iPos; u=rcp(t);", {"r1 = 1.0 / r0.w"}},
        {HLSL, "t=iPos; u.x=rcp(t.y);", {"r1.x = 1.0f / r0.y;"}},
        {VS11, "t=iPos; u=mult(t,iNorm);", {"mul r1,r0,v3"}},
        {HLSL, "t=iPos; u=dot(t,iNorm);", {"r1.x = dot( r0.xyz , i.v3 );", "r1 = r1.xxxx;"}},
        {HLSL, "t=iPos; u.y=dot4(t,iNorm.xy);", {"r1.y = dot( r0.xyzw , i.v3.xy );"}},
        {VS11, "t=iPos; u=dot3(t,iNorm);", {"dp3 r1,r0,v3"}},
        {VS11, "t=iPos; u=dotofbx2(t,iNorm);", {"dp3_x2 r1,r0_bias,-v3_bias"}},
        {VS11, "t=iPos; u=frac(t);", {"frc r1,r0"}},
        {HLSL, "t=iPos; u=fract(t.xy);", {"r1.xy = frac( r0.xy );", "r1 = r1.xy;"}},
        {GLSL, "t=iPos; u=cmp(t,iNorm,iPos);",
         {"r1.x = ( r0.x >= 0.0 ) ? VertexNormal.x : VertexPosition.x",
          "r1.y = ( r0.y >= 0.0 ) ? VertexNormal.y : VertexPosition.y",
          "r1.z = ( r0.z >= 0.0 ) ? VertexNormal.z : VertexPosition.z",
          "r1.w = ( r0.w >= 0.0 ) ? VertexNormal.w : VertexPosition.w"}},
        {VS11, "t=iPos; u=lerp(t,iNorm,half);", {"lrp r1,c13,r0,v3"}},
        {GLSL, "t=iPos; u=mix(t,iNorm,half);", {"r1 =  mix( r0 , VertexNormal , half  )"}},
        {VS11, "t=iPos; u=normalize(t);", {"dp3 r2,r0,r0", "rsq r2,r2.w", "mul r1,r0,r2"}},
        {VS11, "t=iPos; u=norm(t);", {"dp3 r2,r0,r0", "rsq r2,r2.w", "rcp r1,r2.w"}},
        {VS11, "t=iPos; u=inv(t);", {"dp3 r3,r0,r0", "rsq r1,r3.w"}},
        {HLSL, "t=iPos; u=lit(t);", {"r1 = r0;;"}},
        {VS11, "t=iPos; u=bx2(t);", {"mov r1,r0_bx2"}},
        {GLSL, "t=iPos; u.xy=bx2(t.xy);", {"r1.xy = 2.0 * (r0.xy - vec2(0.5,0.5))"}},
        {VS11, "t=iPos; u=log2(t);", {"log r1,r0"}},
        {ARB, "t=iPos; u=exp2(t);", {"EX2 r1,r0"}},
        {VS11, "t=iPos; u=abs(t);", {"max r1,r0,-r0"}},
        {VS11, "t=iPos; u=tangent(t,iNorm);", {"dp3 r1,r0,v3", "mad r1,-r1,v3,r0"}},
        {HLSL, "t=iPos; u=mod(t,iNorm);", {"r1 = fmod( r0 , i.v3 );"}},
        {VS11, "t=iPos; u=sin(t.x);",
         {"add r4.x,r0.x,c17.x", "mul r4.x,r4.x,c17.y", "expp r3.y,r4.x", "mad r4.w,r3.y,c17.z,-c17.x",
          "sge r4.x,r4.w,c18.x", "add r3.y,c18.z,-r4.x", "mul r3.x,r4.w,r4.x", "mad r3.x,-r4.w,r3.y,r3.x",
          "sge r3.y,r3.x,c18.y", "add r3.z,c18.w,-r3.x", "add r3.w,c18.z,-r3.y", "mul r4.y,r3.x,r3.w",
          "mad r4.y,r3.z,r3.y,r4.y", "slt r4.z,r4.w,c18.x", "add r4.x,r4.x,-r4.z", "mul r3.x,r4.y,r4.y",
          "mul r3.y,r3.x,r4.y", "mul r3.z,r3.x,r3.y", "mad r3.x,-r3.y,c19.x,r4.y", "mad r3.x,r3.z,c19.y,r3.x",
          "mul r1.x,r4.x,r3.x", "mov r1.yzw,r1.x"}},
        {VS11, "t=iPos; u.x=atan(t.x);",
         {"mov r3.x,r0.x", "mul r3.y,r3.x,r3.x", "mul r3.z,r3.y,r3.x", "mul r3.w,r3.z,r3.y", "mul r3.y,r3.w,r3.y",
          "mad r3.x,c21.x,r3.z,r3.x", "mad r3.x,c21.y,r3.w,r3.x", "mad r1.x,c21.z,r3.y,r3.x"}},
        {HLSL, "t=iPos; u=atan(t.x);", {"r1 = atan( r0.x );"}},
        {GLSL, "t=iPos; u=atan(t.x);", {"r1.x = atan( r0.x , 1.0 )", "r1 = r1.x"}},
        {HLSL, "t=iPos; u=cos(t);", {"r1 = cos( r0 );"}},
    };
    for (const Case& test : cases)
    {
        auto c = Prepare(k_Defines, test.form);
        std::vector<std::string> lines = CompileSection(c.get(), test.statements);
        // Removing the first element of an empty vector is undefined, so the test stops here if
        // nothing was compiled.
        ASSERT_FALSE(lines.empty()) << test.statements;
        // The line that sets t is the same in every case of a form and is not listed in the rows.
        lines.erase(lines.begin());
        EXPECT_EQ(lines, test.lines) << test.statements;
        EXPECT_FALSE(c->hasSyntaxError || c->hasModifierError) << test.statements;
    }
}

// Assembly names a stage by number, as register r2 in ps.1.4 or sampler s1 in ps.2.x, whereas GLSL
// has to write the name of the texture bound to the stage. A component read such as sample.w needs
// two lines, the whole colour into a temporary first. In ps.1.4 a read whose coordinates come from
// a register has to stand after "phase", which is then written automatically.
TEST(ShaderIntrinsics, TextureReads)
{
    const std::string defines = std::string(k_Defines) + " TEXTURE a; TEXTURE b;";
    struct Case
    {
        TestForm form;
        bool pixel;
        const char* statements;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {VS11, true, "x=sample(2,Tex2);", {"texld r2,t2", "mov r0,r2"}},
        // Only the first dependent read writes "phase".
        {VS11, true, "y=Tex0; x=sample(1,y); x=sample(0,y);", {"mov r0,t0", "phase", "texld r1,r0", "texld r0,r0", "mov r1,r0"}},
        {ARB, true, "x=sample(3,Tex0); x=x;", {"TEX r0,fragment.texcoord[0],texture[3],2D", "MOV result.color,r0"}},
        {VS2X, true, "x=sample(1,Tex0);", {"texld r0,t0,s1"}},
        {HLSL, true, "x=sample(1,Tex0);", {"r0 = tex2D(s1, i.t0.xy);"}},
        {HLSL, true, "x=sample.w(1,Tex0.xy);", {"r1 = tex2D(s1, i.t0.xy);", "r0 = r1.w;"}},
        {GLSL, true, "x=sample(1,Tex0);", {"r0 = texture2D(b, vec2(gl_TexCoord[0]))"}},
        {VS11, true, "x=coord(Tex1);", {"texcrd r0.rgb,t1"}},
        {VS2X, true, "x.xy=coord(Tex1);", {"mov r0.xy,t1"}},
        {VS2X, true, "t=Tex0; u=dotbx2(t,Diffuse);", {"mov r0,t0", "sub r2,r0,c2", "sub r3,v0,c2", "dp3 r1,r2,r3", "add r1,r1,r1"}},
    };
    for (const Case& test : cases)
    {
        auto c = Prepare(defines, test.form);
        // The slots are a global that the compilers share, so bindings left from the previous case
        // are removed before new ones are set.
        c->ResetRenderStateSlots();
        // Stage 1 gets the second texture, b, and stage 3 the first, a. The GLSL row reads stage 1
        // and therefore expects the name "b".
        g_RenderStateSlots.textures[1] = c->textureNames[1];
        g_RenderStateSlots.textures[3] = c->textureNames[0];
        // Zero in the VS11 form lets the dependent read write "phase". In the other forms it
        // counts as already declared.
        c->phaseDeclared = test.form == VS11 ? 0 : 1;
        EXPECT_EQ(CompileSection(c.get(), test.statements, test.pixel), test.lines) << test.statements;
    }
}

TEST(ShaderIntrinsics, ReadsOfAStageTheProgramCannotReadAreRefused)
{
    // ps.1.4 has the registers r0 to r5 for its stages, the other forms the sixteen stages of the
    // render states; GLSL and the D3D10 style name the texture bound to the stage.
    const struct
    {
        TestForm form;
        bool d3d10;
        const char* statement;
        bool refused;
    } cases[] = {
        {VS11, false, "x=sample(5,Tex0);", false}, {VS11, false, "x=sample(6,Tex0);", true},
        {VS2X, false, "x=sample(15,Tex0);", false}, {VS2X, false, "x=sample(16,Tex0);", true},
        {VS2X, false, "x=sample(-1,Tex0);", true}, {ARB, false, "x=sample(15,Tex0);", false},
        {ARB, false, "x=sample(16,Tex0);", true}, {GLSL, false, "x=sample(1,Tex0);", false},
        {GLSL, false, "x=sample(2,Tex0);", true}, {HLSL, true, "x=sample(1,Tex0);", false},
        {HLSL, true, "x=sample(2,Tex0);", true}, {HLSL, false, "x=sample(2,Tex0);", false},
    };
    for (const auto& test : cases)
    {
        // One texture is declared and then bound to stage 1 alone. Stage 2 is thus within the
        // numeric range but has no name, which GLSL and the D3D10 style must refuse and plain
        // HLSL, reading by number, accepts.
        auto c = Prepare(std::string(k_Defines) + " TEXTURE a;", test.form);
        // Prepare has no form for the D3D10 style, so the field is set after it.
        c->isD3D10 = test.d3d10 ? 1 : 0;
        c->ResetRenderStateSlots();
        g_RenderStateSlots.textures[1] = c->textureNames[0];
        // Keeps the "phase" line out of these cases, which are about the stage number.
        c->phaseDeclared = 1;
        CompileSection(c.get(), test.statement, true);
        EXPECT_EQ(c->hasSyntaxError != 0, test.refused) << test.form << " " << test.statement;
    }
}

TEST(ShaderExpressions, AnInstructionLineTooLongIsRefusedNotCut)
{
    // A vector constructor of four named constants writes one line holding the four names; the
    // last name's length moves it across the 511 characters a line holds (with the high-level
    // ";"). Three names take the 127 characters an operand holds.
    const std::string k(127, 'k'), m(127, 'm'), n(127, 'n');
    for (const TestForm form : {HLSL, GLSL})
    {
        // The line of the constructor for a last name of `length` characters, "" when none holds it.
        auto lineFor = [&](size_t length, std::unique_ptr<CShaderCompiler>* compiler, std::string* statement) {
            // A letter used by none of the other names, so finding it identifies the constructor's
            // line.
            const std::string q(length, 'q');
            std::string defines = "VECTOR ";
            defines.append(k).append("; VECTOR ").append(m).append("; VECTOR ").append(n);
            defines.append("; VECTOR ").append(q).append(";");
            *compiler = Prepare(defines, form);
            // Built without the closing ";", because that is how the error text will show it.
            statement->assign("x=vec4(").append(k).append(".x,").append(m).append(".x,").append(n);
            statement->append(".x,").append(q).append(".x)");
            for (const std::string& line : CompileSection(compiler->get(), (*statement + ";").c_str()))
                if (line.find(q) != std::string::npos)
                    return line;
            // An empty result means that no line with the name was written, which is how a refused
            // line looks from here.
            return std::string();
        };
        std::unique_ptr<CShaderCompiler> c;
        std::string statement;
        const std::string probe = lineFor(1, &c, &statement);
        ASSERT_FALSE(probe.empty()) << form;
        // The probe's name has one character, and each further character makes the line one
        // longer. A probe of 411 characters would give 1 + (511 - 411) = 101 as the longest last
        // name that still fits.
        const size_t fits = 1 + (sizeof(ShaderLine::text) - 1 - probe.size());
        // The name must stay within the 127 characters of an operand. Beyond that the statement
        // would be refused for its operand, and the line limit would go untested.
        ASSERT_LE(fits, 127u) << form;

        const std::string longest = lineFor(fits, &c, &statement);
        // The line is filled to its last character, which shows that the limit is exact and not
        // merely near.
        EXPECT_EQ(longest.size(), sizeof(ShaderLine::text) - 1) << form;
        EXPECT_FALSE(c->hasSyntaxError) << form;

        // One more character: the line is refused and the compile fails, named by its statement.
        EXPECT_EQ(lineFor(fits + 1, &c, &statement), "") << form;
        EXPECT_TRUE(c->hasSyntaxError) << form;
        // The statement is longer than the error text can hold, so the comparison is with its
        // beginning.
        EXPECT_EQ(std::string(c->errorText), statement.substr(0, sizeof(c->errorText) - 1)) << form;
    }
}

TEST(ShaderExpressions, AConstantNameLongerThanAnOperandHoldsIsRefusedNotCut)
{
    // An operand holds 127 characters: cut short, a constant of 128 would be read as its
    // 127-character namesake, in a vertex statement as in a pixel one. The refusal is named by
    // its statement, or by the name itself when no statement is being compiled.
    const std::string shorter(127, 'k'), longer(128, 'k');
    struct Section
    {
        bool pixel;
        const char* declare; // the keyword, then the name, then this
        const char* value;
    };
    // Vertex and pixel constants are declared with different keywords, and the pixel ones here
    // carry a value. The name goes between the two parts.
    for (const Section section : {Section{false, "VECTOR ", ""}, Section{true, "PSCONST ", "=1,2,3,4"}})
    {
        // Both names are declared at once. The longer one begins with the whole shorter one, so
        // cutting it would silently find the other constant.
        std::string defines = section.declare;
        defines.append(shorter).append(section.value).append("; ").append(section.declare);
        defines.append(longer).append(section.value).append(";");
        // These forms write the constant's name in their lines. Assembly would write a register
        // number, and the name could not be looked for.
        for (const TestForm form : {HLSL, GLSL, ARB})
        {
            for (const std::string& name : {shorter, longer})
            {
                SCOPED_TRACE(std::string(section.pixel ? "pixel " : "vertex ") + std::to_string(form) + " " +
                             std::to_string(name.size()));
                auto c = Prepare(defines, form);
                std::string statement = "x=";
                statement.append(name).append(";");
                const std::vector<std::string> lines = CompileSection(c.get(), statement.c_str(), section.pixel);
                const bool fits = name.size() == shorter.size();
                EXPECT_EQ(c->hasSyntaxError != 0, !fits);
                if (!fits)
                {
                    // Leaves off the ";" and then limits the length to what the error text can
                    // hold.
                    const size_t shown = std::min(statement.size() - 1, sizeof(c->errorText) - 1);
                    EXPECT_EQ(std::string(c->errorText), statement.substr(0, shown));
                }
                // The shorter name is a prefix of the longer, so this search finds either. No
                // match therefore means that neither constant was read.
                const bool read = std::any_of(lines.begin(), lines.end(),
                                              [&](const std::string& line) { return line.find(shorter) != std::string::npos; });
                EXPECT_EQ(read, fits);

                // A second compiler that has no statement in progress, so the refusal can be named
                // by nothing but the operand itself.
                auto alone = Prepare(defines, form);
                alone->inPixelProgram = section.pixel ? 1 : 0;
                // Emptied because Prepare clears the flags but not the text, and the text must
                // stay empty when the name fits.
                alone->errorText[0] = 0;
                alone->GetOperand(name.c_str());
                EXPECT_EQ(alone->hasSyntaxError != 0, !fits);
                EXPECT_EQ(std::string(alone->errorText), fits ? std::string() : name);
            }
        }
    }
}

// The suffix DeathTest follows the GoogleTest convention, by which such tests run before the
// others.
TEST(ShaderExpressionsDeathTest, MacrosThatCallThemselvesAreRefusedWhileDeepNestingCompiles)
{
    // A product of 32 factors nests 32 deep, as deep as the temporaries let any expression go.
    std::string product = "t";
    // Starts from one factor and adds 31, which makes 32.
    for (int i = 1; i < 32; i++)
        product += "*t";
    // Four kinds of program, chosen as in Prepare by flags and technique word: assembly, HLSL,
    // GLSL and CPU.
    const struct
    {
        int flags;
        const char* technique;
    } forms[] = {{GAME_FLAGS, ""}, {GAME_FLAGS | SHADER_CAP_PS20, "MODEL3"}, {SHADER_TARGET_OPENGL | SHADER_CAP_PS20, "MODEL2X"},
                 {SHADER_TARGET_CPU, ""}};
    for (const auto& form : forms)
    {
        const CompiledScript deep = CompileScript(std::string("[TECHNIQUE] ") + form.technique +
                                                      "\n[PASS0]\n[POSITION] t=iPos; t=" + product + "; oPos=t;\n",
                                                  form.flags);
        EXPECT_TRUE(deep.ok) << form.technique << ": " << deep.compiler->errorText;
    }

    // A macro that calls itself, directly or through another, expands without end: the compile
    // fails naming the statement, in a child process so that a stack overflow fails the test
    // rather than ending the suite.
    for (const char* macros : {"F(x)\n{\ny=F(x);\ny;\n}\n", "F(x)\n{\ny=G(x);\ny;\n}\nG(x)\n{\nz=F(x);\nz;\n}\n"})
    {
        // The macro is called with t in [POSITION], so the failing statement is the same for both
        // sets of macros and one pattern fits them.
        const std::string script =
            std::string("[MACROS]\n") + macros + "[TECHNIQUE]\n[PASS0]\n[POSITION] t=iPos; oPos=F(t);\n";
        // The child exits with 0 whether the script was compiled or refused, so the pattern on
        // stderr decides. The parentheses are escaped because it is a regular expression. A stack
        // overflow would end the child by a signal or another code and fail the exit check.
        EXPECT_EXIT(
            {
                const CompiledScript recursive = CompileScript(script);
                fprintf(stderr, "%s %s\n", recursive.ok ? "compiled" : "refused", recursive.compiler->errorText);
                exit(0);
            },
            ::testing::ExitedWithCode(0), "refused oPos=F\\(t\\)")
            << macros;
    }
}

TEST(ShaderExpressions, AStatementThatRunsPastTheScratchPoolIsRefused)
{
    // Each term of a sum takes texts of the scratch pool that every statement starts afresh; past
    // the pool's end its operands would share one spare text and write broken lines.
    for (const int terms : {150, 200})
    {
        std::string statement = "t=t";
        // Adds one term fewer than `terms`, since the statement already starts with "t=t".
        for (int i = 1; i < terms; i++)
            statement += "+t";
        auto c = Prepare("", VS11);
        // Starts with an empty text, so that what is compared later was written by this section.
        c->errorText[0] = 0;
        const std::vector<std::string> lines = CompileSection(c.get(), ("t=iPos; " + statement + ";").c_str());
        const bool fits = terms == 150;
        EXPECT_EQ(c->hasSyntaxError != 0, !fits) << terms;
        if (fits)
        {
            // 150 terms need 149 additions. The destination t is read in its own expression, so
            // the sum is kept in r2. The last addition writes r0 and is checked separately, which
            // leaves 148 that add r0 to r2.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "add r2,r2,r0"), terms - 2) << terms;
            EXPECT_EQ(lines.back(), "add r0,r2,r0") << terms;
        }
        else
        {
            // The expected text is the long statement alone, without the "t=iPos" before it, cut
            // to the size of the error text.
            EXPECT_EQ(std::string(c->errorText), statement.substr(0, sizeof(c->errorText) - 1)) << terms;
        }
    }
}
