// The game's seven shader scripts, as the compiler writes them, made into effects over a GL
// device and drawn as a small mesh: the pixels match the vertex maths done on the processor.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fake_effect_device.h"
#include "gl_test_context.h"
#include "platform/d3dx_effect.h"
#include "platform/shader_gl.h"
#include "shader_reference.h"

namespace {

// Texture coordinate sets 0 and 1 (x and y of each) into a float target.
const char kCaptureFragment[] =
    "#version 120\nvoid main() { gl_FragColor = vec4(gl_TexCoord[0].xy, gl_TexCoord[1].xy); }\n";

// Vertex programs become GL programs: one over the fixed-function fragment stage (colour
// output), one that captures the texture coordinates.
struct GLVertexShader {
    // Kept so that the test can run the very same program on the processor and compare the
    // results.
    ShaderProgram program;
    GLuint fixedFunction = 0;
    GLuint capture = 0;
};

// Builds real GL programs when the effect creates its shaders, and inherits the rest of the
// recording device. The effect's constants collect in vsConst, from which DrawPoints uploads them.
struct GLEffectDevice : FakeEffectDevice {
    // Shown by the test when creation fails without an error buffer of its own, as a GLSL build
    // failure may do.
    std::string buildErrors;
    void* CreateShader(const ShaderProgram& program) override {
        GLVertexShader* s = new GLVertexShader();
        s->program = program;
        // Other kinds of program are kept but not built, so both of their GL names stay 0.
        if (program.kind == SHADER_VERTEX_1_1) {
            const std::string glsl = TranslateShaderToGLSL(program);
            // With no fragment source the fixed-function stage follows, so the vertex program's
            // colour output can be read from the target.
            s->fixedFunction = BuildShaderProgramGL(glsl.c_str(), nullptr, &buildErrors);
            s->capture = BuildShaderProgramGL(glsl.c_str(), kCaptureFragment, &buildErrors);
            if (!s->fixedFunction || !s->capture) {
                delete s;
                return nullptr;
            }
        }
        // Counted just before the object is handed out, whatever its kind, so each count is
        // matched by one ReleaseShader and the tests can expect 0 at the end.
        liveShaders++;
        return s;
    }
    void ReleaseShader(void* shader) override {
        GLVertexShader* s = (GLVertexShader*)shader;
        DeleteShaderProgramGL(s->fixedFunction);
        DeleteShaderProgramGL(s->capture);
        delete s;
        liveShaders--;
    }
};

// Binary mode keeps the line endings as stored. A file that cannot be opened gives an empty
// string, and nothing is reported here.
std::string ReadGolden(const char* name) {
    std::ifstream file(std::string(RUVEX_SOURCE_DIR) + "/tests/shaderscript/golden/" + name + ".fx",
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Three parallel arrays: vertex v starts at index v * 4 in each. Using four floats throughout lets
// one attribute setup serve them all.
struct Mesh {
    std::vector<float> position, normal, texcoord;   // 4 floats per vertex
    int count = 0;
};

// A 5 x 5 grid, gently curved, with normals tilted every way.
Mesh MakeMesh() {
    Mesh m;
    for (int j = 0; j < 5; j++) {
        for (int i = 0; i < 5; i++) {
            const float x = -0.8f + 0.4f * i, y = -0.8f + 0.4f * j;
            const float z = 0.2f * std::sin(x * 2.0f) * std::cos(y * 2.0f);
            // The z of -1 keeps the length at 1 or more, so the division below cannot be by zero.
            // At the centre vertex (0, 0.5, -1) has length 1.118 and becomes (0, 0.447, -0.894).
            float n[3] = {std::sin(x * 1.7f), std::cos(y * 1.3f) - 0.5f, -1.0f};
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            m.position.insert(m.position.end(), {x, y, z, 1.0f});
            // The fourth component is 0 for a direction and 1 for a position, so the shift in a
            // matrix's last row moves positions only.
            m.normal.insert(m.normal.end(), {n[0] / len, n[1] / len, n[2] / len, 0.0f});
            m.texcoord.insert(m.texcoord.end(), {i * 0.25f, j * 0.25f, 0.0f, 1.0f});
            m.count++;
        }
    }
    return m;
}

// Row-vector matrices: world = rotation about y by 25 degrees, then a shift; view-projection =
// an orthographic box that keeps the grid on screen with depth inside 0..1.
void Matrices(float world[16], float world2[16], float viewProj[16]) {
    const float a = 25.0f * 3.14159265f / 180.0f;
    const float w[16] = {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0,
                         0.1f, -0.05f, 0.2f, 1};
    // A plain shift that differs from the one in world, so a program that mixed up the two
    // matrices would give other positions.
    const float w2[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.3f, 0.2f, 0.1f, 1};
    const float vp[16] = {0.7f, 0, 0, 0, 0, 0.7f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0.5f, 1};
    // The sizes come from the local arrays because the parameters are really pointers, and
    // sizeof(world) would be the size of a pointer.
    memcpy(world, w, sizeof(w));
    memcpy(world2, w2, sizeof(w2));
    memcpy(viewProj, vp, sizeof(vp));
}

// One GL context serves every test of the suite. If it cannot be opened, gl goes back to null, so
// each test has to assert on it before drawing.
class EffectDrawGL : public ::testing::Test {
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
GLTestContext* EffectDrawGL::gl = nullptr;

// Draws each vertex as a single point, so a pixel holds one vertex's outputs with no interpolation
// between neighbours. The arrays are read straight from the mesh's memory, which must stay alive
// until the draw call.
void DrawPoints(const GLVertexShader& vs, GLuint program, const GLEffectDevice& device, const Mesh& mesh) {
    // The constants are uploaded at each draw from what the effect last wrote to the device, so
    // BeginPass and any CommitChanges must come first.
    SetShaderConstantsGL(program, false, 0, &device.vsConst[0][0], 96);
    glUseProgram(program);
    const std::vector<float>* arrays[] = {&mesh.position, &mesh.normal, &mesh.texcoord};
    // Position, normal and texture coordinate go to inputs 0, 3 and 7, the same ones the test
    // fills for the processor run. The two lists must agree.
    const int slots[] = {0, 3, 7};
    for (int i = 0; i < 3; i++) {
        glEnableVertexAttribArray(slots[i]);
        glVertexAttribPointer(slots[i], 4, GL_FLOAT, GL_FALSE, 0, arrays[i]->data());
    }
    glDrawArrays(GL_POINTS, 0, mesh.count);
    for (int i = 0; i < 3; i++) {
        glDisableVertexAttribArray(slots[i]);
    }
    glUseProgram(0);
    (void)vs;
}

}  // namespace

TEST_F(EffectDrawGL, GameScriptEffectsDrawTheirVertexMaths) {
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    const char* const names[] = {"text3d_textured", "text3d_rays", "logo_chrome", "logo_rays",
                                 "effect",          "effectbriks", "effectbriks2"};
    const Mesh mesh = MakeMesh();
    float world[16], world2[16], viewProj[16];
    Matrices(world, world2, viewProj);
    const int size = 64;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string text = ReadGolden(name);
        // A new device for each script, so constants and shader counts from one cannot hide a
        // fault in the next.
        GLEffectDevice device;
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        ASSERT_EQ(CreateEffectOnDevice(&device, text.data(), text.size(), &effect, &errors), S_OK)
            << (errors ? (const char*)errors->GetBufferPointer() : device.buildErrors.c_str());
        ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("T0")), S_OK);
        effect->SetMatrixFloats("WORLD", world);
        effect->SetMatrixFloats("WORLD2", world2);
        effect->SetMatrixFloats("VIEWPROJ", viewProj);
        // Every vector the scripts read: tints, lengths and a light in front of the grid.
        for (const char* vector : {"alpha", "Alpha", "color", "longueur", "Decal", "decal", "Translation"}) {
            // Results are not checked because each script declares only some of these names;
            // setting an unknown one is refused and changes nothing.
            const float v[4] = {0.8f, 0.6f, 0.45f, 0.9f};
            effect->SetVectorFloats(vector, v);
        }
        for (const char* light : {"Light", "light"}) {
            const float v[4] = {0.2f, 0.3f, -2.0f, 1.0f};
            effect->SetVectorFloats(light, v);
        }
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
        for (UINT p = 0; p < passes; p++) {
            ASSERT_EQ(effect->BeginPass(p), S_OK);
            ASSERT_EQ(effect->CommitChanges(), S_OK);
            // The pass has just bound this shader, so it is the one belonging to pass p.
            const GLVertexShader* vs = (const GLVertexShader*)device.shaders[SHADER_VERTEX_1_1];
            ASSERT_NE(vs, nullptr);

            gl->Target(size, size, false);
            DrawPoints(*vs, vs->fixedFunction, device, mesh);
            const std::vector<float> colour = gl->Read();
            // A second draw, into the float target, since coordinates may lie outside 0..1 and are
            // compared to 1e-4, finer than a byte per channel can hold.
            gl->Target(size, size, true);
            DrawPoints(*vs, vs->capture, device, mesh);
            const std::vector<float> coords = gl->Read();

            // The same program on the processor, vertex by vertex.
            std::map<int, int> hits;
            std::vector<RefVertexState> out(mesh.count);
            // -1 marks a vertex that is not compared; otherwise this is the pixel index, row x
            // size + column.
            std::vector<int> pixel(mesh.count, -1);
            for (int v = 0; v < mesh.count; v++) {
                RefVertexState& s = out[v];
                // The processor run gets the same constants the GL draws used, so any difference
                // comes from how the program is run.
                memcpy(s.constant, device.vsConst, sizeof(device.vsConst));
                for (int k = 0; k < 4; k++) {
                    s.input[0][k] = mesh.position[v * 4 + k];
                    s.input[3][k] = mesh.normal[v * 4 + k];
                    s.input[7][k] = mesh.texcoord[v * 4 + k];
                }
                shader_reference::RunVertex(vs->program, s);
                // Divides by w, then maps -1..1 to 0..64. A clip x of 0.35 gives 43.2, which is
                // pixel 43 with a fraction of 0.2 and is kept. Rows count upwards as in GL, so y
                // is not flipped.
                const float x = (s.oPos[0] / s.oPos[3] + 1.0f) * 0.5f * size;
                const float y = (s.oPos[1] / s.oPos[3] + 1.0f) * 0.5f * size;
                const float fx = x - std::floor(x), fy = y - std::floor(y);
                // Points on a pixel edge or off screen are left out.
                if (x < 0 || y < 0 || x >= size || y >= size || fx < 0.05f || fx > 0.95f ||
                    fy < 0.05f || fy > 0.95f) {
                    continue;
                }
                pixel[v] = (int)y * size + (int)x;
                hits[pixel[v]]++;
            }
            int checked = 0;
            for (int v = 0; v < mesh.count; v++) {
                // When two vertices share a pixel it cannot be told whose value it holds, so
                // neither is compared. This needs the complete hit counts, hence a second loop.
                if (pixel[v] < 0 || hits[pixel[v]] > 1) {
                    continue;
                }
                checked++;
                const RefVertexState& s = out[v];
                for (int k = 0; k < 4; k++) {
                    // The target stores colours clamped to 0..1, so the reference must be clamped
                    // too: 1.3 is expected as 1 and -0.2 as 0.
                    const float want = std::fmin(1.0f, std::fmax(0.0f, s.oD[0][k]));
                    EXPECT_NEAR(colour[pixel[v] * 4 + k] * 255.0f, want * 255.0f, 2.0f)
                        << "pass " << p << " vertex " << v << " colour " << k;
                }
                const float wantCoords[4] = {s.oT[0][0], s.oT[0][1], s.oT[1][0], s.oT[1][1]};
                for (int k = 0; k < 4; k++) {
                    EXPECT_NEAR(coords[pixel[v] * 4 + k], wantCoords[k], 1e-4f)
                        << "pass " << p << " vertex " << v << " coordinate " << k;
                }
            }
            // At least 15 of the 25 vertices must survive the filters, or the pass could succeed
            // having compared next to nothing.
            EXPECT_GE(checked, 15) << "pass " << p;
            effect->EndPass();
        }
        effect->End();
        effect->Release();
        EXPECT_EQ(device.liveShaders, 0);
    }
}

// The sphere-map script by hand: position through WORLD and VIEWPROJ, texture set 0 passed on,
// set 1 = 0.5 + 0.5 x the world normal's x and y, white diffuse.
TEST_F(EffectDrawGL, SphereMapScriptMatchesHandMaths) {
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    const std::string text = ReadGolden("effect");
    GLEffectDevice device;
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(CreateEffectOnDevice(&device, text.data(), text.size(), &effect, nullptr), S_OK);
    const Mesh mesh = MakeMesh();
    float world[16], world2[16], viewProj[16];
    Matrices(world, world2, viewProj);
    effect->SetMatrixFloats("WORLD", world);
    effect->SetMatrixFloats("VIEWPROJ", viewProj);
    UINT passes = 0;
    // No technique is set here, so Begin uses the one a new effect starts with.
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    const GLVertexShader* vs = (const GLVertexShader*)device.shaders[SHADER_VERTEX_1_1];
    ASSERT_NE(vs, nullptr);
    const int size = 64;
    gl->Target(size, size, true);
    DrawPoints(*vs, vs->capture, device, mesh);
    const std::vector<float> coords = gl->Read();
    gl->Target(size, size, false);
    DrawPoints(*vs, vs->fixedFunction, device, mesh);
    const std::vector<float> colour = gl->Read();
    int checked = 0;
    for (int v = 0; v < mesh.count; v++) {
        const float* p = &mesh.position[v * 4];
        const float* n = &mesh.normal[v * 4];
        // The sums start at zero. Matrices apply to row vectors, so column col adds p[row] *
        // world[row * 4 + col]; with p[3] = 1 the last row adds the shift, 0.1 for x.
        float w[4] = {}, c[4] = {}, nw[3] = {};
        for (int col = 0; col < 4; col++) {
            for (int row = 0; row < 4; row++) {
                w[col] += p[row] * world[row * 4 + col];
            }
        }
        for (int col = 0; col < 4; col++) {
            for (int row = 0; row < 4; row++) {
                c[col] += w[row] * viewProj[row * 4 + col];
            }
        }
        for (int col = 0; col < 3; col++) {
            // Only the upper 3 x 3 is used, so the shift does not reach the normal. As world is
            // otherwise a pure rotation, the result keeps its unit length.
            for (int row = 0; row < 3; row++) {
                nw[col] += n[row] * world[row * 4 + col];
            }
        }
        const int x = (int)((c[0] / c[3] + 1.0f) * 0.5f * size);
        const int y = (int)((c[1] / c[3] + 1.0f) * 0.5f * size);
        // No vertex is skipped in this test, so each must land on the target before its pixel
        // index is used. Grid rows are 0.4 x 0.7 x 32 = 8.96 pixels apart, so they do not share
        // pixels.
        ASSERT_TRUE(x >= 0 && y >= 0 && x < size && y < size);
        const float* got = &coords[(y * size + x) * 4];
        EXPECT_NEAR(got[0], mesh.texcoord[v * 4], 1e-5f);
        EXPECT_NEAR(got[1], mesh.texcoord[v * 4 + 1], 1e-5f);
        EXPECT_NEAR(got[2], 0.5f + 0.5f * nw[0], 1e-4f);
        EXPECT_NEAR(got[3], 0.5f + 0.5f * nw[1], 1e-4f);
        EXPECT_FLOAT_EQ(colour[(y * size + x) * 4], 1.0f);
        checked++;
    }
    EXPECT_EQ(checked, mesh.count);
    effect->EndPass();
    effect->End();
    effect->Release();
}
