// ps.1.4 programs translated to GLSL, run on OpenGL over points with known texture coordinates,
// colours and textures, and compared with the processor reference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gl_test_context.h"
#include "platform/shader_asm.h"
#include "platform/shader_gl.h"
#include "shader_reference.h"

namespace {

const int kPoints = 32;
const int kTexSize = 4;

// Feeds the pixel program: position, six coordinate sets and two colours per point.
const char kFeedVertex[] =
    "#version 120\n"
    "attribute vec4 vs_v0, vs_v1, vs_v2, vs_v3, vs_v4, vs_v5, vs_v6, vs_v7, vs_v8;\n"
    "void main() {\n"
    "  gl_Position = vs_v0;\n"
    "  gl_TexCoord[0] = vs_v1; gl_TexCoord[1] = vs_v2; gl_TexCoord[2] = vs_v3;\n"
    "  gl_TexCoord[3] = vs_v4; gl_TexCoord[4] = vs_v5; gl_TexCoord[5] = vs_v6;\n"
    "  gl_FrontColor = vs_v7; gl_FrontSecondaryColor = vs_v8;\n"
    "}\n";

// Fixed-seed generator, so each new instance repeats the same sequence and a failing point can be
// reproduced. The unsigned state wraps modulo 2^32; Next uses its upper 24 bits, which a float
// holds exactly, divided by 2^24.
struct Lcg {
    uint32_t state = 777;
    float Next(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(state >> 8) / 16777216.0f;
    }
    uint8_t Byte() {
        state = state * 1664525u + 1013904223u;
        return (uint8_t)(state >> 24);
    }
};

// Program bodies without the version line, which the test adds. Each must leave its result in r0,
// the register RunPixel returns. In texld the destination number is also the texture stage, so
// texld r4, r1 reads texture 4 at the coordinates held in r1.
const char* const kCases[] = {
    "mov r0, v0",
    "add r0, v0, v1",
    "sub r0, v0, v1",
    "mul r0, v0, c2",
    "mad r0, v0, v1, c3",
    "dp3 r0, v0_bx2, v1_bx2",
    "dp4 r0, v0, c0",
    "lrp r0, v0, v1, c2",
    "cmp r0, v0_bias, v1, c1",
    "cnd r0, v0, v1, c1",
    "mul_x2 r0, v0, v1",
    "mul_x4_sat r0, v0, v1",
    "add_d2 r0, v0, v1",
    "mov r0, 1-v0",
    "mov r0, -v0_bias",
    "add r0, v0_x2, -c4",
    "mov r0.rgb, v0.a\n+mov r0.a, c1.b",
    "mov r0, c5\nmov r0.ga, v1",
    "mul_x8 r1, v0, c7\nmul_x8 r1, r1, c7\nmul_d8 r0, r1, c6",
    "texld r0, t0",
    "texld r3, t3\nmov r0, r3",
    "texcrd r0.rgb, t1\nmov r0.a, v0",
    "texld r2, t2_dw\nmov r0, r2",
    "texld r0, t0\ntexcrd r1.rgb, t1\nmad r1.rg, c0, r0_bx2, r1\nphase\ntexld r4, r1\nmul r0, r4, v0",
    // The renderer's three pixel-shader passes.
    "def c0,1.0,0.0,0.0,0.0\ntexld r0,t0\ntexld r1,t1\ntexld r2,t2\ntexld r3,t3\nmul r0.rgb,r0,v0\n"
    "mad r0.rgb,r1,v0,r0\nmad r0.rgb,r2,v0,r0\nmad r0.rgb,r3,v0,r0\nmov r0.a,c0.r",
    "texld r0,t0\ntexld r1,t1\ntexld r2,t2\ntexld r3,t3\ndp3 r4.rgb,r1_bx2,r2_bx2\n"
    "mul_x2 r0.rgb,r0,r4\nmul r0.rgb,r0,v0\nmul r0.rgb,r0,r3\nmov r0.a,v0.a",
    "def c0,0.15,0.15,0.0,0.0\ntexld r0,t0\ntexcrd r5.rgb,t1.xyz\nmad r5.rg,c0,r0_bx2,r5\nphase\n"
    "texld r1,r5\nmov r0.rgb,r1\nmov r0.a,v0.a",
};

class PixelShaderGL : public ::testing::Test {
protected:
    // Shared by the tests of the suite, and null when no context could be opened; each test
    // asserts on it before any GL call.
    static GLTestContext* gl;
    static GLuint textures[6];
    // Kept after the upload because Sample reads these same bytes, row by row with four bytes per
    // texel.
    static uint8_t texels[6][kTexSize * kTexSize * 4];
    static void SetUpTestSuite() {
        gl = new GLTestContext();
        if (!gl->Open()) {
            delete gl;
            gl = nullptr;
            return;
        }
        Lcg rng;
        glGenTextures(6, textures);
        for (int i = 0; i < 6; i++) {
            for (uint8_t& b : texels[i]) {
                b = rng.Byte();
            }
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexSize, kTexSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         texels[i]);
            // Nearest filtering and repeat wrapping match Sample, which picks one texel and wraps
            // its index. The default minifying filter needs mipmaps, and with level 0 alone the
            // texture would be incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
        glActiveTexture(GL_TEXTURE0);
    }
    static void TearDownTestSuite() {
        if (gl) {
            glDeleteTextures(6, textures);
        }
        delete gl;
        gl = nullptr;
    }
    // Reference lookup: floor picks the texel and the double modulo wraps negative indices, since
    // % keeps the sign in C++. With size 4, u = -0.3 gives -1.2, floor -2, then -2 + 4 = 2; u =
    // 1.3 gives 5, then 1.
    static RefVec Sample(int stage, float u, float v) {
        const int i = ((int)std::floor(u * kTexSize) % kTexSize + kTexSize) % kTexSize;
        const int j = ((int)std::floor(v * kTexSize) % kTexSize + kTexSize) % kTexSize;
        const uint8_t* t = &texels[stage][(j * kTexSize + i) * 4];
        return RefVec{{t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f}};
    }
};
GLTestContext* PixelShaderGL::gl = nullptr;
GLuint PixelShaderGL::textures[6];
uint8_t PixelShaderGL::texels[6][kTexSize * kTexSize * 4];

}  // namespace

// Runs each body twice, as GLSL drawing one point per pixel and through RunPixel on the same
// inputs, then compares the pixels component by component.
TEST_F(PixelShaderGL, EveryInstructionMatchesTheReference) {
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    for (const char* body : kCases) {
        SCOPED_TRACE(body);
        const std::string text = std::string("ps.1.4\n") + body + "\n";
        ShaderProgram prog;
        std::string errors;
        ASSERT_EQ(ParseShaderAssembly(text.data(), text.size(), "test", 1, &prog, &errors), 1) << errors;
        const std::string glsl = TranslateShaderToGLSL(prog);
        const unsigned program = BuildShaderProgramGL(kFeedVertex, glsl.c_str(), &errors);
        ASSERT_NE(program, 0u) << errors << glsl;

        // Restarted for each body, so a case sees the same constants and attributes wherever it
        // stands in the table.
        Lcg rng;
        RefPixelState base;
        base.sample = Sample;
        float constants[8 * 4];
        for (int i = 0; i < 8; i++) {
            for (int k = 0; k < 4; k++) {
                // The range goes beyond -1..1, so the translated program has to clamp constants as
                // ReadRaw does for pixel state, or the results differ.
                constants[i * 4 + k] = base.constant[i][k] = rng.Next(-1.5f, 1.5f);
            }
        }
        SetShaderConstantsGL(program, true, 0, constants, 8);
        std::vector<float> attrib[9];
        for (int p = 0; p < kPoints; p++) {
            // Centre of pixel p in clip space: p = 0 gives 1/32 - 1 = -0.96875, the middle of the
            // first of 32 pixels.
            const float x = (2.0f * (p + 0.5f) / kPoints) - 1.0f;
            attrib[0].insert(attrib[0].end(), {x, 0, 0.5f, 1});
            for (int a = 1; a < 9; a++) {
                for (int k = 0; k < 4; k++) {
                    // The fourth component of a coordinate set stays within 0.5..2 because t2_dw
                    // divides by it; colours stay within 0..1, where a clamp changes nothing.
                    attrib[a].push_back(a < 7 && k == 3 ? rng.Next(0.5f, 2.0f) : rng.Next(0, 1));
                }
            }
        }
        gl->Target(kPoints, 1, true);
        for (int i = 0; i < 6; i++) {
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, textures[i]);
        }
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(program);
        for (int a = 0; a < 9; a++) {
            glEnableVertexAttribArray(a);
            // Slots 0 to 8 feed vs_v0 to vs_v8. With no buffer object bound the pointer refers to
            // client memory that is read at the draw call, so attrib must stay unchanged until
            // then.
            glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 0, attrib[a].data());
        }
        glDrawArrays(GL_POINTS, 0, kPoints);
        for (int a = 0; a < 9; a++) {
            glDisableVertexAttribArray(a);
        }
        glUseProgram(0);
        const std::vector<float> pixels = gl->Read();
        DeleteShaderProgramGL(program);

        for (int p = 0; p < kPoints; p++) {
            // A fresh copy per point, because RunPixel writes the temporaries and values from one
            // point would carry into the next.
            RefPixelState s = base;
            for (int k = 0; k < 4; k++) {
                for (int t = 0; t < 6; t++) {
                    // Attribute 0 is the position, so coordinate set t sits in attribute 1 + t and
                    // the colours in 7 and 8.
                    s.texcoord[t][k] = attrib[1 + t][p * 4 + k];
                }
                s.color[0][k] = attrib[7][p * 4 + k];
                s.color[1][k] = attrib[8][p * 4 + k];
            }
            const RefVec want = shader_reference::RunPixel(prog, s);
            for (int k = 0; k < 4; k++) {
                EXPECT_NEAR(pixels[p * 4 + k], want[k], 1e-4f) << "point " << p << " component " << k;
            }
        }
    }
}

// A vertex program and a pixel program linked as a device draws with them: the pixel program
// reads the vertex program's clamped colour; forgetting a program drops its pairs.
TEST_F(PixelShaderGL, VertexAndPixelProgramsLinkAsAPair) {
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    const char vsText[] = "vs.1.1\ndcl_position v0\ndcl_color0 v5\nmov oPos, v0\nadd oD0, v5, c0\n";
    const char psText[] = "ps.1.4\nmul r0, v0, c1\n";
    ShaderProgram vs, ps;
    std::string errors;
    ASSERT_EQ(ParseShaderAssembly(vsText, sizeof(vsText) - 1, "vs", 1, &vs, &errors), 1) << errors;
    ASSERT_EQ(ParseShaderAssembly(psText, sizeof(psText) - 1, "ps", 1, &ps, &errors), 1) << errors;
    EXPECT_EQ(ShaderInputRegister(vs, SUSAGE_COLOR, 0), 5);
    EXPECT_EQ(ShaderInputRegister(vs, SUSAGE_NORMAL, 0), -1);
    const unsigned program = ShaderPairProgramGL(&vs, &ps, &errors);
    ASSERT_NE(program, 0u) << errors;
    // The second request for the same pair has to return the program already linked.
    EXPECT_EQ(ShaderPairProgramGL(&vs, &ps, &errors), program);
    const float vsConst[4] = {0.5f, -0.25f, 0.0f, 0.0f};
    const float psConst[4 * 2] = {0, 0, 0, 0, 0.5f, 2.0f, 1.0f, 1.0f};
    // The flag selects the pixel constants: vertex c0 and pixel c0 are separate registers, so
    // neither call overwrites the other.
    SetShaderConstantsGL(program, false, 0, vsConst, 1);
    SetShaderConstantsGL(program, true, 0, psConst, 2);
    gl->Target(1, 1, true);
    glUseProgram(program);
    const float position[4] = {0, 0, 0.5f, 1};
    const float colour[4] = {0.75f, 0.5f, 0.25f, 1.0f};
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, position);
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, 0, colour);
    glDrawArrays(GL_POINTS, 0, 1);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(5);
    glUseProgram(0);
    const std::vector<float> pixels = gl->Read();
    // Colour (1.25 -> 1, 0.25, 0.25, 1), times the pixel constant clamped to (0.5, 1, 1, 1).
    EXPECT_NEAR(pixels[0], 0.5f, 1e-5f);
    EXPECT_NEAR(pixels[1], 0.25f, 1e-5f);
    EXPECT_NEAR(pixels[2], 0.25f, 1e-5f);
    EXPECT_NEAR(pixels[3], 1.0f, 1e-5f);
    ForgetShaderProgramGL(&ps);
    // Unbinding the program earlier matters here: OpenGL keeps a deleted program that is still
    // current, and glIsProgram would stay true.
    EXPECT_EQ(glIsProgram(program), GL_FALSE);
}
