// vs.1.1 programs translated to GLSL, run on OpenGL and compared with the processor reference
// of each instruction's definition; parser errors with their positions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gl_test_context.h"
#include "platform/shader_asm.h"
#include "platform/shader_gl.h"
#include "shader_reference.h"

namespace {

const int kPoints = 32;

// A new instance starts from this seed for each body, so the inputs repeat from run to run. The
// upper 24 bits of the wrapping state divided by 2^24 give a fraction below 1.
struct Lcg {
    uint32_t state = 12345;
    float Next(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(state >> 8) / 16777216.0f;
    }
};

// Fragment stage of the tests: writes texture coordinate set 0 unclamped into a float target.
const char kCaptureFragment[] = "#version 120\nvoid main() { gl_FragColor = gl_TexCoord[0]; }\n";

// A body has to leave its result in r0; it may use v7, v8 and v9 as random inputs and r1 to r4 as
// preloaded constants.
struct VsCase {
    const char* body;      // instructions between the prologue and "mov oT0, r0"
    float tolerance;       // relative
    bool addressB;         // v8.x holds register offsets 0..10 (some at .5 +- 0.2)
};

// In sge r0, v7, v7.xxxx the x component compares a value with itself and must give 1. m4x4 r0,
// v7, r1 takes its rows from r1 to r4. In c[ 90 + a0.x ] an offset above 5 passes the last
// constant, c95, where the reference reads zero.
const VsCase kCases[] = {
    {"mov r0, v7", 1e-6f, false},
    {"mov r0, -v7.wzyx", 1e-6f, false},
    {"add r0, v7, -v8", 1e-6f, false},
    {"sub r0, v7, v8.x", 1e-6f, false},
    {"mul r0, v7, c3", 1e-6f, false},
    {"mad r0, v7, v8, v9", 1e-5f, false},
    {"mad r0.xz, v7.yyxx, c2, -v9", 1e-5f, false},
    {"dp3 r0, v7, v8", 1e-5f, false},
    {"dp4 r0.yw, v7, c5", 1e-5f, false},
    {"min r0, v7, v8", 0, false},
    {"max r0, v7, v8.yxwz", 0, false},
    {"sge r0, v7, v8", 0, false},
    {"slt r0, v7, v8", 0, false},
    {"sge r0, v7, v7.xxxx", 0, false},
    {"rcp r0, v7.x", 1e-5f, false},
    {"rcp r0.y, v7", 1e-5f, false},
    {"rsq r0, v7.y", 1e-4f, false},
    {"exp r0, v7.x", 1e-4f, false},
    {"expp r0, v7.z", 1e-4f, false},
    {"log r0, v7.x", 1e-4f, false},
    {"logp r0, v7.y", 1e-4f, false},
    {"lit r0, v7", 2e-3f, false},
    {"dst r0, v7, v8", 1e-6f, false},
    {"frc r0.xy, v7", 1e-5f, false},
    {"m4x4 r0, v7, c4", 1e-5f, false},
    {"m4x3 r0.xyz, v7, c4", 1e-5f, false},
    {"m3x4 r0, v7, c8", 1e-5f, false},
    {"m3x3 r0.xyz, v7, c8", 1e-5f, false},
    {"m3x2 r0.xy, -v7, c8", 1e-5f, false},
    {"m4x4 r0, v7, r1", 1e-5f, false},
    {"mov a0.x, v8.x\nmov r0, c[a0.x+2]", 0, true},
    {"mov a0.x, v8.x\nmov r0, -c[ 90 + a0.x ].zyxw", 0, true},
    {"mov a0.x, v8.x\nm4x4 r0, v7, c[a0.x]", 1e-5f, true},
    {"mov r1, v8\nmul r2.xy, r1, v7\nadd r0, r2, c[0]", 1e-6f, false},
};

class VertexShaderGL : public ::testing::Test {
protected:
    static GLTestContext* gl;
    static void SetUpTestSuite() {
        gl = new GLTestContext();
        if (!gl->Open()) {
            delete gl;
            gl = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
};
GLTestContext* VertexShaderGL::gl = nullptr;

}  // namespace

// For each body, the translated program sends r0 through oT0 and a pass-through fragment stage
// into one pixel per point, and RunVertex computes the same output from the same inputs.
TEST_F(VertexShaderGL, EveryInstructionMatchesTheReference) {
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    for (const VsCase& vc : kCases) {
        SCOPED_TRACE(vc.body);
        // Fixed prologue: the position is passed on so that each point reaches its pixel, and c10
        // to c13 are copied to r1 to r4 so that a matrix can also be read from temporaries.
        const std::string text = std::string("vs.1.1\ndcl_position v0\ndcl_texcoord0 v7\n"
                                             "dcl_texcoord1 v8\ndcl_texcoord2 v9\nmov oPos, v0\n"
                                             "mov r1, c10\nmov r2, c11\nmov r3, c12\nmov r4, c13\n") +
                                 vc.body + "\nmov oT0, r0\n";
        ShaderProgram prog;
        std::string errors;
        ASSERT_EQ(ParseShaderAssembly(text.data(), text.size(), "test", 1, &prog, &errors), 1) << errors;
        const std::string glsl = TranslateShaderToGLSL(prog);
        const unsigned program = BuildShaderProgramGL(glsl.c_str(), kCaptureFragment, &errors);
        ASSERT_NE(program, 0u) << errors << glsl;

        Lcg rng;
        RefVertexState base;
        float constants[96 * 4];
        for (int i = 0; i < 96; i++) {
            for (int k = 0; k < 4; k++) {
                constants[i * 4 + k] = base.constant[i][k] = rng.Next(-2, 2);
            }
        }
        SetShaderConstantsGL(program, false, 0, constants, 96);
        std::vector<float> pos, a, b, c;
        for (int p = 0; p < kPoints; p++) {
            // Points lie 2/32 apart at pixel centres, so point p lands in pixel p and its result
            // starts at pixels[p * 4].
            const float x = (2.0f * (p + 0.5f) / kPoints) - 1.0f;
            pos.insert(pos.end(), {x, 0, 0.5f, 1});
            float va[4], vb[4], vcv[4];
            for (int k = 0; k < 4; k++) {
                va[k] = rng.Next(-3, 3);
                // Every fifth point has v8 equal to v7, which brings min, max, sge and slt to
                // their equality case; independent random values would hardly ever meet.
                vb[k] = (p % 5 == 0) ? va[k] : rng.Next(-3, 3);
                vcv[k] = rng.Next(-3, 3);
            }
            if (vc.addressB) {
                // Offsets near a whole number tell rounding to nearest from rounding down: p = 3
                // gives 2.7, which must address 3, and p = 0 gives -0.3, which must address 0.
                vb[0] = (float)(p % 11) + ((p % 3) - 1) * 0.3f;
            }
            a.insert(a.end(), va, va + 4);
            b.insert(b.end(), vb, vb + 4);
            c.insert(c.end(), vcv, vcv + 4);
        }
        gl->Target(kPoints, 1, true);
        glUseProgram(program);
        const std::vector<float>* arrays[] = {&pos, &a, &b, &c};
        // Attribute slots are the register numbers declared in the prologue, in the order of
        // arrays.
        const int slots[] = {0, 7, 8, 9};
        for (int i = 0; i < 4; i++) {
            glEnableVertexAttribArray(slots[i]);
            glVertexAttribPointer(slots[i], 4, GL_FLOAT, GL_FALSE, 0, arrays[i]->data());
        }
        glDrawArrays(GL_POINTS, 0, kPoints);
        for (int i = 0; i < 4; i++) {
            glDisableVertexAttribArray(slots[i]);
        }
        glUseProgram(0);
        const std::vector<float> pixels = gl->Read();
        DeleteShaderProgramGL(program);

        for (int p = 0; p < kPoints; p++) {
            RefVertexState s = base;
            for (int k = 0; k < 4; k++) {
                s.input[0][k] = pos[p * 4 + k];
                s.input[7][k] = a[p * 4 + k];
                s.input[8][k] = b[p * 4 + k];
                s.input[9][k] = c[p * 4 + k];
            }
            shader_reference::RunVertex(prog, s);
            for (int k = 0; k < 4; k++) {
                const float want = s.oT[0][k];
                const float got = pixels[p * 4 + k];
                // Where the reference is infinite or the lowest float, as for the log of zero, the
                // drawn result may be infinity or just a huge number, so only the magnitude is
                // checked. EXPECT_NEAR cannot be used, since infinity minus infinity is not a
                // number.
                if (std::isinf(want) || want <= -3.0e38f) {
                    EXPECT_TRUE(std::isinf(got) || std::fabs(got) > 1e30f) << "point " << p;
                    continue;
                }
                // Relative above magnitude 1 and absolute below it: with tolerance 1e-5 and want =
                // 20 the margin is 2e-4 plus 1e-6. The last term leaves a little room for cases
                // with tolerance 0.
                EXPECT_NEAR(got, want, vc.tolerance * std::fmax(1.0f, std::fabs(want)) + 1e-6f)
                    << "point " << p << " component " << k;
            }
        }
    }
}

// Colour outputs are clamped before interpolation: a diffuse of -0.5 shows nothing, 1.5 is full.
TEST_F(VertexShaderGL, ColourOutputsAreClamped) {
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    const char text[] = "vs.1.1\ndcl_position v0\nmov oPos, v0\nmov oD0, c0\n";
    ShaderProgram prog;
    std::string errors;
    ASSERT_EQ(ParseShaderAssembly(text, sizeof(text) - 1, "clamp", 1, &prog, &errors), 1) << errors;
    const std::string glsl = TranslateShaderToGLSL(prog);
    // Passes the interpolated colour on without a clamp of its own, so the limits have to come
    // from the stage before.
    const char fragment[] = "#version 120\nvoid main() { gl_FragColor = gl_Color; }\n";
    const unsigned program = BuildShaderProgramGL(glsl.c_str(), fragment, &errors);
    ASSERT_NE(program, 0u) << errors;
    const float colour[4] = {-0.5f, 0.25f, 1.5f, 1.0f};
    SetShaderConstantsGL(program, false, 0, colour, 1);
    gl->Target(1, 1, true);
    glUseProgram(program);
    const float point[4] = {0, 0, 0.5f, 1};
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, point);
    glDrawArrays(GL_POINTS, 0, 1);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    const std::vector<float> pixels = gl->Read();
    DeleteShaderProgramGL(program);
    EXPECT_FLOAT_EQ(pixels[0], 0.0f);
    EXPECT_FLOAT_EQ(pixels[1], 0.25f);
    EXPECT_FLOAT_EQ(pixels[2], 1.0f);
    EXPECT_FLOAT_EQ(pixels[3], 1.0f);
}

TEST(ShaderAssembly, ErrorsNameLineAndColumn) {
    struct Case {
        const char* text;
        const char* prefix;
    };
    // Texts are parsed with first line number 10, so the version line is 10, and columns count
    // from 1. In add r0, c1, c2 column 13 is c2, the second constant, which vs.1.1 does not allow
    // in one instruction. r12 and r6 lie just past the 12 vertex and 6 pixel temporaries.
    const Case cases[] = {
        {"vs.1.1\nmov r0, v0\nfoo r0, v0\n", "prog(12,1): error"},
        {"vs.1.1\nmov r12, v0\n", "prog(11,5): error"},
        {"vs.1.1\nadd r0, c1, c2\n", "prog(11,13): error"},
        {"vs.1.1\nmov r0, v0_bx2\n", "prog(11,9): error"},
        {"vs.1.1\nmul_sat r0, v0, v1\n", "prog(11,1): error"},
        {"vs.1.1\nmov r0.xzy, v0\n", "prog(11,5): error"},
        {"vs.1.1\nmov oPos\n", "prog(11,1): error"},
        {"vs.2.0\nmov r0, v0\n", "prog(10,1): error"},
        {"", "prog(10,1): error"},
        {"ps.1.4\ntexld r0, r1\n", "prog(11,1): error"},
        {"ps.1.4\nmov r0, t0\n", "prog(11,9): error"},
        {"ps.1.4\ndef c0, 1.0, x, 0, 0\n", "prog(11,14): error"},
        {"ps.1.4\nmov r6, v0\n", "prog(11,5): error"},
        {"ps.1.4\nphase\nphase\n", "prog(12,1): error"},
        {"vs.1.1\ndcl_bogus v0\n", "prog(11,1): error"},
        {"vs.1.1\nmov r0, c[a0.y+1]\n", "prog(11,9): error"},
        {"vs.1.1\nmov r0, c[a0.x+a0.x]\n", "prog(11,9): error"},
    };
    for (const Case& c : cases) {
        ShaderProgram prog;
        std::string errors;
        EXPECT_EQ(ParseShaderAssembly(c.text, strlen(c.text), "prog", 10, &prog, &errors), 0) << c.text;
        // rfind with position 0 can match only at the start, so this checks the position prefix
        // and leaves the wording of the message free.
        EXPECT_EQ(errors.rfind(c.prefix, 0), 0u) << c.text << " gave " << errors;
    }
}

// One program mixes an upper-case version with underscores, a carriage return, three comment
// styles, several number forms and both orders of a0.x and its offset.
TEST(ShaderAssembly, AcceptsTheWrittenForms) {
    const char text[] =
        "  VS_1_1 // header\r\n"
        "dcl_position v0\n"
        "dcl_texcoord1 v8\n"
        "/* a comment\n over lines */ def c20, 1.0f, -2, 0.5, 3e1\n"
        "mov a0.x,v8.x ; trailing\n"
        "add r0.xyz,c[4+a0.x],-v0.x\n"
        "m4x4 oPos,r0,c[a0.x+4]\n";
    ShaderProgram prog;
    std::string errors;
    ASSERT_EQ(ParseShaderAssembly(text, sizeof(text) - 1, "ok", 1, &prog, &errors), 1) << errors;
    EXPECT_EQ(prog.kind, SHADER_VERTEX_1_1);
    EXPECT_EQ(prog.inputs[8].usage, SUSAGE_TEXCOORD);
    EXPECT_EQ(prog.inputs[8].usageIndex, 1);
    // def fills literals and adds no instruction, so code holds just mov, add and m4x4.
    ASSERT_EQ(prog.literals.size(), 1u);
    EXPECT_FLOAT_EQ(prog.literals[0].value[3], 30.0f);
    ASSERT_EQ(prog.code.size(), 3u);
    EXPECT_TRUE(prog.code[1].src[0].relative);
    EXPECT_EQ(prog.code[1].src[0].index, 4);
    EXPECT_TRUE(prog.code[1].src[1].negate);
    EXPECT_EQ(prog.code[1].dst.mask, 7);
    EXPECT_EQ(prog.code[2].line, 8);
}
