/*
 * Exercises the CPU vertex program from single operands up to whole scripts. The lower tests build
 * instructions by hand with EmitInstruction, seed registers directly, call Execute and read
 * registers or output arrays back. The upper tests compile a script for the CPU target and compare
 * its outputs with the same maths in C++, or with the script's vs.1.1 form run by a reference
 * interpreter. Registers belong to the program object and keep their values between runs, which
 * several tests use to feed or inspect a run. Output arrays must exist before a test reads them,
 * so hand-built programs call AllocateOutputs first.
 */
#include "shaderscript/cpu_vertex_program.h"
#include "platform/shader_asm.h"
#include "shader_test_util.h"
#include "tests/platform/shader_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// ParseVertexOperand leaves its result in two globals, so each case is checked before the next
// parse overwrites them. The mask has one bit per letter, x 1, y 2, z 4 and w 8, and so loses
// order and repetition: r3.yx and r3.xy both give 1 + 2 = 3, and r3.xxxx gives 1. No letters at
// all means 15.
TEST(CpuVertexProgram, OperandParsing)
{
    struct Case
    {
        const char* text;
        // The class tells kinds of register apart, not their numbers: r3 gives 1. The v registers
        // tried here are an exception, with 17 for v1, 18 for v2 and 20 for v4. A leading minus
        // gives -1, yet the mask is still filled in.
        int cls;
        int mask;
    };
    const Case cases[] = {
        {"r3.yx", 1, 3}, {"r3.xy", 1, 3}, {"r3", 1, 15}, {"r3.xxxx", 1, 1}, {"v4", 20, 15}, {"v1", 17, 15},
        {"v2.z", 18, 4}, {"oNorm", 0, 15}, {"oT2", 16, 15}, {"a0.x", 19, 1}, {"-r1", -1, 15}, {"c[5+a0.x].w", 2, 8},
    };
    for (const Case& c : cases)
    {
        ParseVertexOperand(c.text);
        EXPECT_EQ(g_OperandClass, c.cls) << c.text;
        EXPECT_EQ(g_OperandMask, c.mask) << c.text;
    }
}

TEST(CpuVertexProgram, BuilderResolvesRegistersAndRefusesWhatItCannotRun)
{
    auto program = std::make_unique<CCpuVertexProgram>();
    CCpuVertexProgram& p = *program;
    // Giving c12 a value decides how later operands resolve: a constant with a value is read as a
    // register, while one without, such as c7 below, is taken as a matrix.
    p.SetConstant4(12, 1, 2, 3, 4);
    // The number in a v name is not the index of the input: v9 resolves to inputs[6]. Writing a0
    // also picks handler 1 although the opcode passed is 0.
    ASSERT_TRUE(p.EmitInstruction(0, "a0.x", "v9", nullptr));
    EXPECT_EQ(p.instructions[0].destination, p.a0);
    EXPECT_EQ(p.instructions[0].source1, p.inputs[6]);
    EXPECT_EQ(p.instructions[0].handler, g_CpuOpHandlers[1]);
    // The same opcode takes two paths. c12 has a value, so source2 points at the register. c7 has
    // none, so source2 stays null, the matrix field points at slot 7 and the handler becomes
    // number 16.
    ASSERT_TRUE(p.EmitInstruction(8, "r0", "v0", "c12"));
    EXPECT_EQ(p.instructions[1].source2, p.constants[12]);
    ASSERT_TRUE(p.EmitInstruction(8, "r0", "v0", "c7"));
    EXPECT_EQ(p.instructions[2].source2, nullptr);
    EXPECT_EQ(p.instructions[2].matrix, p.matrixSlots[7]);
    EXPECT_EQ(p.instructions[2].handler, g_CpuOpHandlers[16]);
    // The relative field tells which source is indexed by a0, 1 for the first and 2 for the
    // second. A relative first source gets its base register even without a value, as c5 was never
    // set. The select field holds the letter bits, here 1 for x.
    ASSERT_TRUE(p.EmitInstruction(0, "r1", "c[5+a0.x].x", nullptr));
    EXPECT_EQ(p.instructions[3].relative, 1);
    EXPECT_EQ(p.instructions[3].source1, p.constants[5]);
    EXPECT_EQ(p.instructions[3].source1Select, 1);
    // A relative second source reads its base register when that register has a value, c0 unset.
    ASSERT_TRUE(p.EmitInstruction(1, "r1", "r0", "c[12+a0.x].y"));
    EXPECT_EQ(p.instructions[4].relative, 2);
    EXPECT_EQ(p.instructions[4].source2, p.constants[12]);
    EXPECT_EQ(p.instructions[4].source2Select, 2);
    // RegisterName goes from a pointer back to a name. Null is a legal argument and names the
    // matrix case, where source2 is null, and constants share one name whatever their index.
    EXPECT_STREQ(p.RegisterName(p.inputs[9]), "iNorm2");
    EXPECT_STREQ(p.RegisterName(nullptr), "CstMatrix");
    EXPECT_STREQ(p.RegisterName(p.constants[3]), "Cst");

    // Operands that name no register of the machine are refused, not built with a null pointer.
    for (const char* source : {"-r1", "0.5", "c7", "oNorm", "r32"})
        EXPECT_FALSE(p.EmitInstruction(1, "r0", "r1", source)) << source;
    // A destination is checked like a source. Refused instructions take no slot, so the count is
    // still the five accepted above.
    EXPECT_FALSE(p.EmitInstruction(0, "oNorm", "r1", nullptr));
    EXPECT_EQ(p.instructionCount, 5);

    // The program holds at most 128 instructions.
    while (p.instructionCount < CPU_MAX_INSTRUCTIONS)
        ASSERT_TRUE(p.EmitInstruction(0, "r0", "r1", nullptr));
    // A full program refuses a valid instruction and leaves the count at the limit.
    EXPECT_FALSE(p.EmitInstruction(0, "r0", "r1", nullptr));
    EXPECT_EQ(p.instructionCount, CPU_MAX_INSTRUCTIONS);
    // Allocating twice must not disturb the instructions already built.
    p.AllocateOutputs();
    p.AllocateOutputs();
    EXPECT_EQ(p.instructionCount, CPU_MAX_INSTRUCTIONS);
    // Freeing the outputs also empties the program: the pointers go to null and the instruction
    // count to 0. The second call below checks that freeing again is allowed.
    p.FreeOutputs();
    EXPECT_EQ(p.outPositions, nullptr);
    EXPECT_EQ(p.instructionCount, 0);
    p.FreeOutputs();
}

// Runs one instruction on r1 = (x, y, z, w) and r2, and returns r0.
static std::vector<float> RunOne(int opcode, const char* destination, const char* source1, const char* source2,
                                 const float r1[4], const float r2[4] = nullptr)
{
    auto p = std::make_unique<CCpuVertexProgram>();
    memcpy(p->temporaries[1], r1, sizeof(float) * 4);
    if (r2 != nullptr)
        memcpy(p->temporaries[2], r2, sizeof(float) * 4);
    // r0 starts at 9 in each component, so a component that the destination mask leaves alone
    // shows up as 9 in the result.
    for (int i = 0; i < 4; i++)
        p->temporaries[0][i] = 9.0f;
    // A fatal ASSERT cannot be used here, because Google Test allows it only in functions that
    // return void.
    EXPECT_TRUE(p->EmitInstruction(opcode, destination, source1, source2));
    // One vertex with every input array null runs the instruction once on the seeded registers. No
    // outputs were allocated, so the result is taken from r0 itself.
    p->Execute(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, nullptr, nullptr, 0);
    return std::vector<float>(p->temporaries[0], p->temporaries[0] + 4);
}

// Opcodes are passed as plain numbers, and each expectation fixes an edge of one operation: which
// component it reads, whether it honours the destination mask, and what it gives for zero,
// negative or huge input.
TEST(CpuVertexProgram, OperationsFollowTheOpTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    // A whole operand is read at w by opcodes 4, 5 and 21, so only the last value matters here.
    // Division by zero gives infinity, while the logarithm of zero gives the finite -1e9.
    const float zeroW[4] = {1, 2, 3, 0};
    EXPECT_EQ(RunOne(4, "r0", "r1", nullptr, zeroW), (std::vector<float>{inf, inf, inf, inf}));
    EXPECT_EQ(RunOne(5, "r0", "r1", nullptr, zeroW), (std::vector<float>{inf, inf, inf, inf}));
    EXPECT_EQ(RunOne(21, "r0", "r1", nullptr, zeroW), (std::vector<float>{-1e9f, -1e9f, -1e9f, -1e9f}));
    // The logarithm is taken of the absolute value, to base 2: -8 gives 3. With r0.x as
    // destination the other three components keep their 9.
    const float minusEight[4] = {0, 0, 0, -8};
    EXPECT_EQ(RunOne(21, "r0.x", "r1", nullptr, minusEight), (std::vector<float>{3, 9, 9, 9}));
    // Equal operands separate the two comparisons: opcode 6 counts equality as true and gives 1,
    // opcode 7 gives 0.
    const float equal[4] = {1, 2, 3, 4};
    EXPECT_EQ(RunOne(6, "r0", "r1", "r2", equal, equal), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(RunOne(7, "r0", "r1", "r2", equal, equal), (std::vector<float>{0, 0, 0, 0}));
    // The conversion cuts toward zero, so -1.5 becomes -1 where a floor would give -2. 3e10 does
    // not fit a 32-bit integer and comes out as the lowest one, -2147483648.
    const float fractions[4] = {-1.5f, 2.7f, 0, 3e10f};
    EXPECT_EQ(RunOne(23, "r0", "r1", nullptr, fractions), (std::vector<float>{-1, 2, 0, -2147483648.0f}));
    // One source letter is spread over all written components: y is 2, so x and z become 2.
    EXPECT_EQ(RunOne(0, "r0.xz", "r1.y", nullptr, equal), (std::vector<float>{2, 9, 2, 9}));
    // With two letters opcode 0 copies the operand whole, so r1.xy gives 1, 2, 3, 4 and not 1, 2,
    // 2, 2.
    EXPECT_EQ(RunOne(0, "r0", "r1.xy", nullptr, equal), (std::vector<float>{1, 2, 3, 4}));
    const float angles[4] = {0.5f, 0.25f, 1.0f, 2.0f};
    // Of the two letters yz the sine reads z, which is 1.0. Without letters it reads x, which is
    // 0.5.
    EXPECT_FLOAT_EQ(RunOne(14, "r0", "r1.yz", nullptr, angles)[0], (float)std::sin(1.0));
    EXPECT_FLOAT_EQ(RunOne(14, "r0", "r1", nullptr, angles)[0], (float)std::sin(0.5));
    // Opcode 24 takes x as the diffuse term, y as the base and w as the exponent: 0.5 passes
    // through and 2 to the power 3 is 8. All four components are written although the destination
    // names x only. A negative x, as in the next case, zeroes both middle components.
    const float lit[4] = {0.5f, 2, 0, 3};
    EXPECT_EQ(RunOne(24, "r0.x", "r1", nullptr, lit), (std::vector<float>{1, 0.5f, 8, 1}));
    const float unlit[4] = {-1, 2, 0, 3};
    EXPECT_EQ(RunOne(24, "r0", "r1", nullptr, unlit), (std::vector<float>{1, 0, 0, 1}));
    // The exponent 500 is held at just under 128 before the power is taken.
    const float bright[4] = {1, 1.01f, 0, 500};
    EXPECT_FLOAT_EQ(RunOne(24, "r0", "r1", nullptr, bright)[2], (float)std::pow(1.01f, 127.99610137939453));
    // Opcode 25 is a dot product that takes the first operand's w as 1: 1*0 + 2*1 + 3*0 - 5 = -3,
    // and the point's 7 plays no part. The result fills all four components in spite of the mask.
    const float point[4] = {1, 2, 3, 7};
    const float plane[4] = {0, 1, 0, -5};
    EXPECT_EQ(RunOne(25, "r0.x", "r1", "r2", point, plane), (std::vector<float>{-3, -3, -3, -3}));
    // Here the operands are swapped, with the plane first. Its normal is kept and w becomes minus
    // the dot product of normal and point, -(2*1) = -2.
    EXPECT_EQ(RunOne(26, "r0", "r2", "r1", point, plane), (std::vector<float>{0, 1, 0, -2}));
    // Absolute values are written to all four components, although the destination names y only.
    const float negative[4] = {-1, 2, -0.0f, -4};
    EXPECT_EQ(RunOne(27, "r0.y", "r1", nullptr, negative), (std::vector<float>{1, 2, 0, 4}));
    // The part of (1, 2, 3) along the axis, 3 times (0, 0, 1), is taken away and leaves (1, 2, 0).
    // The w of 7 is dropped for 0.
    const float axis[4] = {0, 0, 1, 0};
    EXPECT_EQ(RunOne(22, "r0", "r1", "r2", point, axis), (std::vector<float>{1, 2, 0, 0}));
    // c3 has no value, so it stands for matrix slot 3, which nobody filled: x, y and z come
    // through unchanged and w becomes 0. Unlike the neighbouring operations, this one honours the
    // destination mask.
    EXPECT_EQ(RunOne(9, "r0.xy", "r1", "c3", point), (std::vector<float>{1, 2, 9, 9}));
    EXPECT_EQ(RunOne(9, "r0", "r1", "c3", point), (std::vector<float>{1, 2, 3, 0}));
}

TEST(CpuVertexProgram, RelativeSourcesFollowTheAddressRegister)
{
    auto p = std::make_unique<CCpuVertexProgram>();
    // Each constant carries its own number in x, so the value read back tells which register was
    // reached.
    for (int i = 0; i < 8; i++)
        p->SetConstant4(i, (float)i, 0, 0, 0);
    p->temporaries[1][0] = 2.7f;
    // The first instruction loads a0 from r1 on each run, so changing r1 and running again moves
    // the address without rebuilding the program. The fraction is cut toward zero: 2.7 gives 3 + 2
    // = 5, and -1.2 gives 3 - 1 = 2, where a floor would reach register 1.
    ASSERT_TRUE(p->EmitInstruction(0, "a0.x", "r1.x", nullptr));
    ASSERT_TRUE(p->EmitInstruction(0, "r0", "c[3+a0.x]", nullptr));
    p->Execute(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, nullptr, nullptr, 0);
    EXPECT_EQ(p->temporaries[0][0], 5.0f);
    p->temporaries[1][0] = -1.2f;
    p->Execute(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, nullptr, nullptr, 0);
    EXPECT_EQ(p->temporaries[0][0], 2.0f);
    // Far outside the constants the read stays on the last register.
    p->temporaries[1][0] = 1e6f;
    p->Execute(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, nullptr, nullptr, 0);
    // Only c0 to c7 were set, so the last register still holds 0.
    EXPECT_EQ(p->temporaries[0][0], 0.0f);
}

// The compiled program of a script run over random vertices matches the same maths in C++.
TEST(CpuVertexProgram, CompiledScriptMatchesDirectMaths)
{
    // The position goes through the full matrix and is doubled by scale, the normal goes through
    // the 3x3 part and is lit by a dot product cut off at zero, and the texture coordinates are
    // shifted by the first two components of light.
    const char* script = "[VERTEXFORMAT] XYZ NORMAL TEX0\n[DEFINES] MATRIX WORLD; CONST light=0.3,0.5,0.8,1;"
                         " CONST scale=2,2,2,1;\n[TECHNIQUE]\n[PASS0]\n"
                         "[POSITION] t=iPos*4WORLD; oPos=t*scale;\n"
                         "[DIFFUSE] n=iNorm*3WORLD; d=n|light; oDiffuse=max(d,SCALAR_ZERO);\n"
                         "[MAPPING0] oTexture0=iTexture0+light;\n";
    const CompiledScript compiled = CompileScript(script, SHADER_TARGET_CPU);
    ASSERT_TRUE(compiled.ok) << compiled.compiler->errorText;
    CCpuVertexProgram* program = compiled.compiler->cpuPrograms[0];
    ASSERT_NE(program, nullptr);
    float world[16];
    // A fixed seed repeats the same data on each run with a given C library, so a failure can be
    // reproduced.
    srand(7);
    for (float& v : world)
        v = (float)rand() / (float)RAND_MAX * 2.0f - 1.0f;
    // WORLD is the first constant declared and so starts at register 0, the index used here. This
    // must come before Execute.
    program->SetMatrix(0, world);

    const int count = 500;
    // Arrays are tightly packed, with three floats for a position or normal and two for a texture
    // coordinate.
    std::vector<float> positions(3 * count), normals(3 * count), uvs(2 * count);
    for (float& v : positions)
        v = (float)rand() / (float)RAND_MAX * 10.0f - 5.0f;
    for (float& v : normals)
        v = (float)rand() / (float)RAND_MAX * 2.0f - 1.0f;
    for (float& v : uvs)
        v = (float)rand() / (float)RAND_MAX;
    program->Execute(count, positions.data(), normals.data(), nullptr, nullptr, nullptr, nullptr, uvs.data(), nullptr, 4,
                     0, nullptr, nullptr, 0x40);
    const float light[3] = {0.3f, 0.5f, 0.8f};
    for (int i = 0; i < count; i++)
    {
        // Positions are supplied as three floats and the program fills in w as 1.
        const float p[4] = {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2], 1.0f};
        const float* n = &normals[3 * i];
        float d = 0.0f;
        for (int j = 0; j < 3; j++)
        {
            float t = 0.0f;
            float m = 0.0f;
            // Vectors are rows: the input component k picks the matrix row and j the column. The
            // row for k = 3 is the translation, which the normal's loop below leaves out by
            // stopping at 3.
            for (int k = 0; k < 4; k++)
                t += p[k] * world[4 * k + j];
            for (int k = 0; k < 3; k++)
                m += n[k] * world[4 * k + j];
            // The factor 2 is the script's scale constant.
            EXPECT_NEAR(program->outPositions[3 * i + j], 2.0f * t, 1e-4f);
            d += m * light[j];
        }
        // A dot product fills all four components, so each colour channel holds the same value, or
        // 0 when the light is behind.
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(program->outDiffuse[4 * i + j], d > 0.0f ? d : 0.0f, 1e-4f);
        EXPECT_NEAR(program->outTexCoord0[2 * i], uvs[2 * i] + 0.3f, 1e-6f);
        EXPECT_NEAR(program->outTexCoord0[2 * i + 1], uvs[2 * i + 1] + 0.5f, 1e-6f);
    }
}

TEST(CpuVertexProgram, ProgramsOverTheInstructionLimitAreRefused)
{
    // Each statement needs at least one instruction, so 130 of them exceed the limit of 128. The
    // compile fails, but the program object remains, filled to the limit.
    std::string script = "[TECHNIQUE]\n[PASS0]\n[POSITION]\n";
    for (int i = 0; i < 130; i++)
        script += "oPos=iPos;\n";
    const CompiledScript compiled = CompileScript(script, SHADER_TARGET_CPU);
    EXPECT_FALSE(compiled.ok);
    EXPECT_EQ(compiled.compiler->cpuPrograms[0]->instructionCount, CPU_MAX_INSTRUCTIONS);
}

TEST(CpuVertexProgram, InputsLoadPerArrayAndKeepWhatIsMissing)
{
    auto p = std::make_unique<CCpuVertexProgram>();
    p->AllocateOutputs();
    // v5 reads the colour input and v3 the normal input, so each array can be followed to an
    // output of its own.
    ASSERT_TRUE(p->EmitInstruction(0, "oD0", "v5", nullptr));
    ASSERT_TRUE(p->EmitInstruction(0, "oPos", "v3", nullptr));
    // Two colours of three floats. The 3 passed after the arrays sets that size; the fourth
    // component, which has no data, reads as 0.
    const float colours[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    const float normals[3] = {1, 2, 3};
    p->Execute(1, nullptr, normals, nullptr, nullptr, colours, nullptr, nullptr, nullptr, 3, 0, nullptr, nullptr, 0);
    EXPECT_EQ(std::vector<float>(p->outDiffuse, p->outDiffuse + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
    // A second run without normals keeps what the first left in iNorm; colours read three floats each.
    p->Execute(2, nullptr, nullptr, nullptr, nullptr, colours, nullptr, nullptr, nullptr, 3, 0, nullptr, nullptr, 0);
    // Offset 3 is the second vertex, so the kept normal serves every vertex of the run and not
    // just the first.
    EXPECT_EQ(std::vector<float>(p->outPositions + 3, p->outPositions + 6), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(p->outDiffuse + 4, p->outDiffuse + 8), (std::vector<float>{0.4f, 0.5f, 0.6f, 0.0f}));
    // Counts beyond the output arrays are cut to their size.
    std::vector<float> many(3 * (CPU_MAX_VERTICES + 10), 1.0f);
    // The input covers ten vertices more than the outputs can hold. The check below looks at the
    // last slot, which must still be written.
    p->Execute(CPU_MAX_VERTICES + 10, nullptr, many.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0,
               nullptr, nullptr, 0);
    EXPECT_EQ(p->outPositions[3 * (CPU_MAX_VERTICES - 1)], 1.0f);
}

// Assembles the vs.1.1 form of a script, runs it with the reference of the instruction set and
// expects the CPU program's positions for the same vertex.
static void ExpectAssemblyMatchesCpu(const std::string& script)
{
    // Callers loop over many statements, so the script is attached to each failure raised in here.
    SCOPED_TRACE(script);
    const float position[3] = {3.0f, -6.0f, 1.5f};
    const float normal[3] = {0.5f, -4.0f, 2.5f};
    const CompiledScript assembly = CompileScript(script);
    ASSERT_TRUE(assembly.ok) << assembly.compiler->errorText;
    std::string text = "vs.1.1\n";
    // Between returns the lines inside the markers, so the version line is put back by hand for
    // the assembler.
    for (const std::string& line : assembly.Between("vs.1.1", "};"))
        text += line + "\n";
    ShaderProgram program;
    std::string errors;
    ASSERT_EQ(ParseShaderAssembly(text.c_str(), text.size(), "script", 1, &program, &errors), 1) << errors << text;
    // The reference reads registers by number, position in v0 and normal in v3. The missing fourth
    // component is set to 1 to agree with what the CPU program loads.
    RefVertexState state;
    state.input[0] = RefVec{{position[0], position[1], position[2], 1.0f}};
    state.input[3] = RefVec{{normal[0], normal[1], normal[2], 1.0f}};
    shader_reference::RunVertex(program, state);

    const CompiledScript cpu = CompileScript(script, SHADER_TARGET_CPU);
    ASSERT_TRUE(cpu.ok) << cpu.compiler->errorText;
    CCpuVertexProgram* p = cpu.compiler->cpuPrograms[0];
    ASSERT_NE(p, nullptr);
    p->Execute(1, position, normal, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, nullptr, nullptr, 0);
    // An output position is three floats, so w is not compared.
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(p->outPositions[i], state.oPos[i]) << i;
}

static const char* const k_DivisionHead = "[VERTEXFORMAT] XYZ NORMAL\n[TECHNIQUE]\n[PASS0]\n[POSITION]\nt=iPos; u=iNorm;\n";

// Divisions in the vs.1.1 form assemble, and the assembled program (run by the reference of the
// instruction set) gives the CPU program's positions; a number as divisor has no register to
// divide by in either form and is refused as a syntax error of its statement.
TEST(CpuVertexProgram, DivisionsAssembleAndMatchTheAssemblyForm)
{
    const std::string head = k_DivisionHead;
    for (const char* division : {"oPos=t/u.x;", "oPos=t/u.xy;", "oPos=t/u.zyx;", "oPos=t/u.zxyw;", "oPos.xy=t/u.yz;"})
        ExpectAssemblyMatchesCpu(head + division + "\n");
    // Each component divided by its own letter, a short swizzle repeating its last.
    const CompiledScript two = CompileScript(head + "oPos=t/u.xy;\n");
    const std::vector<std::string> lines = VertexInstructions(two);
    // Only the last five lines belong to the division, as the loads of t and u come before them.
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"rcp r2.x,r1.x", "rcp r2.y,r1.y", "rcp r2.z,r1.y", "rcp r2.w,r1.y",
                                              "mul oPos,r0,r2"}));

    for (int flags : {GAME_FLAGS, SHADER_TARGET_CPU, SHADER_TARGET_OPENGL})
    {
        // A valid statement follows the bad one, so the reported line shows that the error is tied
        // to the right statement.
        const std::string script = head + "oPos=t/2.0;\noD0=t;\n";
        const CompiledScript refused = CompileScript(script, flags);
        EXPECT_FALSE(refused.ok) << flags;
        EXPECT_EQ(ScriptLineOf(script, refused.compiler->errorText), 5) << flags << " " << refused.compiler->errorText;
    }
}

// A vector constructor gives each component its argument, in the assembly form as in the CPU
// program (position (3, -6, 1.5), normal (0.5, -4, 2.5)).
TEST(CpuVertexProgram, ConstructorsFillEachComponent)
{
    // The arguments mix both sources and use no component in its own place, so a plain copy of t
    // or u could not pass. The fourth, t.y, does not show in the three floats of the output.
    const std::string script = std::string(k_DivisionHead) + "w=vec4(u.z,t.x,u.y,t.y); oPos=w;\n";
    ExpectAssemblyMatchesCpu(script);
    const float position[3] = {3.0f, -6.0f, 1.5f};
    const float normal[3] = {0.5f, -4.0f, 2.5f};
    const CompiledScript cpu = CompileScript(script, SHADER_TARGET_CPU);
    ASSERT_TRUE(cpu.ok) << cpu.compiler->errorText;
    CCpuVertexProgram* p = cpu.compiler->cpuPrograms[0];
    p->Execute(1, position, normal, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, nullptr, nullptr, 0);
    EXPECT_EQ(std::vector<float>(p->outPositions, p->outPositions + 3), (std::vector<float>{2.5f, 3.0f, -4.0f}));
}

// rsq and rcp read one component: w of a whole operand, the one letter selected, or each letter
// of a longer swizzle for its own component; both forms give the same values.
TEST(CpuVertexProgram, ReciprocalsReadTheSelectedComponents)
{
    const std::string head = k_DivisionHead;
    // u.zy brings in -4 for a reciprocal square root. Its result must be a number in both forms,
    // since NaN never compares equal.
    for (const char* statement : {"oPos=t*rsq(u.x);", "oPos=t*rsq(u.zy);", "oPos=u*rsq(t);", "oPos=rcp(u.z);",
                                  "oPos=rcp(u.yxz);", "oPos=rcp(t);", "oPos.xy=rcp(u.z);", "oPos=t; oPos.yz=rcp(u.xz);"})
        ExpectAssemblyMatchesCpu(head + statement + "\n");
    const CompiledScript one = CompileScript(head + "oPos=t*rsq(u.y);\n");
    const std::vector<std::string> lines = VertexInstructions(one);
    // One selected letter needs a single rsq, whose result serves all components of the product.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"rsq r4,r1.y", "mul oPos,r0,r4"}));
}

// Numbers are operands of the high-level forms only: the vs.1.1 and CPU forms read registers, so
// a number beside an operator is refused at its statement's line; a named constant serves there.
TEST(CpuVertexProgram, NumberOperandsAreRefusedWhereOnlyRegistersAreRead)
{
    const std::string head = k_DivisionHead;
    for (const char* statement : {"oPos=t*4.0;", "oPos=2*t;", "oPos=-0.5*t;", "oPos=t+1.0;", "oPos.x=t.x-0.5;"})
    {
        const std::string script = head + statement + "\noD0=t;\n";
        for (int flags : {GAME_FLAGS, SHADER_TARGET_CPU})
        {
            const CompiledScript refused = CompileScript(script, flags);
            EXPECT_FALSE(refused.ok) << statement << " " << flags;
            EXPECT_EQ(ScriptLineOf(script, refused.compiler->errorText), 5) << statement << " " << flags;
        }
        // Only the products are also tried as GLSL, where a number may stand beside the operator.
        if (strchr(statement, '*') != nullptr)
        {
            const CompiledScript glsl = CompileScript(script, SHADER_TARGET_OPENGL | SHADER_CAP_PS20);
            EXPECT_TRUE(glsl.ok) << statement << " " << glsl.compiler->errorText;
        }
    }
    // SCALAR_HALF is used without a declaration in the script and compiles in both register-only
    // forms.
    for (int flags : {GAME_FLAGS, SHADER_TARGET_CPU})
        EXPECT_TRUE(CompileScript(head + "oPos=t*SCALAR_HALF;\n", flags).ok) << flags;
}
