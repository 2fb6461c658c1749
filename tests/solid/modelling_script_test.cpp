// Modelling scripts: the tokenizer, what each kind of statement builds, the registers, and
// malformed scripts that must stop with a message and append nothing.

#include "solid/modelling_script.h"

#include "mesh/mesh_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// One builder for the whole program: its pools are large.
CMeshBuilder& Builder()
{
    static CMeshBuilder* builder = new CMeshBuilder();
    builder->Reset();
    return *builder;
}

struct Bounds {
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
};

Bounds PooledBounds(const CMeshBuilder& b)
{
    Bounds out;
    for (int v = 0; v < b.vertexCount; v++) {
        const Vector3 p = b.vertexPool[v].position;
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; k++) {
            out.lo[k] = std::min(out.lo[k], c[k]);
            out.hi[k] = std::max(out.hi[k], c[k]);
        }
    }
    return out;
}

// Sets the run limits for one test and puts the defaults back after it.
struct ScopedLimits {
    ModellingScriptLimits saved = g_ModellingScriptLimits;
    ScopedLimits(long long booleanWork, long long objectFaces)
    {
        g_ModellingScriptLimits = {booleanWork, objectFaces};
    }
    ~ScopedLimits() { g_ModellingScriptLimits = saved; }
};

std::unique_ptr<CObject3D, void (*)(CObject3D*)> Owned(CObject3D* o)
{
    return {o, [](CObject3D* p) {
                p->Free();
                delete p;
            }};
}

TEST(ModellingScript, TokenizerStopsAtTheEndOfTheText)
{
    const struct {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"CUBE 1\n2", {"CUBE", "1", "2"}},
        {"A  B\n", {"A", "", "B"}},
        {"END\r\nX\r\n", {"END\r", "X\r"}},
        {"tail", {"tail"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        size_t position = 0;
        std::vector<std::string> words;
        while (const char* word = ReadScriptToken(c.text.c_str(), position)) words.push_back(word);
        EXPECT_EQ(words, c.words) << c.text;
        EXPECT_EQ(position, c.text.size()) << c.text;
    }
    // A word that does not fit the buffer is not read.
    const std::string text = std::string(1023, 'a') + " " + std::string(1024, 'b');
    size_t position = 0;
    ASSERT_NE(ReadScriptToken(text.c_str(), position), nullptr);
    EXPECT_EQ(strlen(g_ScriptToken), 1023u);
    EXPECT_EQ(ReadScriptToken(text.c_str(), position), nullptr);
    EXPECT_EQ(position, 1024u);
}

TEST(ModellingScript, WordTables)
{
    EXPECT_EQ(ParseScriptRegister("OBJ3"), 2);
    EXPECT_EQ(ParseScriptRegister("A2"), 2021);
    EXPECT_EQ(ParseScriptRegister("RGB0"), 3001);
    EXPECT_EQ(ParseScriptRegister("Z"), 1113);
    EXPECT_EQ(ParseScriptRegister("SUB"), 5013);
    EXPECT_EQ(ParseScriptRegister("obj1"), -1);
    EXPECT_EQ(ParseScriptOperation("TESSELATE_SELECTED"), 17);
    EXPECT_EQ(ParseScriptOperation("SUB"), 24);
    EXPECT_EQ(ParseScriptOperation("END"), -1);
    EXPECT_EQ(ParseScriptOperation("end"), 0);
}

// Scripts and what they append: counts and bounds of the pooled geometry.
TEST(ModellingScript, StatementsBuildTheExpectedMeshes)
{
    const struct {
        const char* script;
        int vertices;
        int faces;
        Bounds bounds;
    } cases[] = {
        {"END\n", 0, 0, {}},
        {"CUR CUBE 2 4 6\nEND\n", 24, 12, {{-1, -2, -3}, {1, 2, 3}}},
        // Numbers are read from the start of the word, whatever follows ("6\r" is 6).
        {"CUR CUBE 2 4 6\r\nEND\n", 24, 12, {{-1, -2, -3}, {1, 2, 3}}},
        {"CUR CUBE 2x 4.0 6e0z\nEND\n", 24, 12, {{-1, -2, -3}, {1, 2, 3}}},
        {"CUR SPHERE 1 8.0\nEND\n", 58, 112, {{-1, -1, -1}, {1, 1, 1}}},
        {"CUR CUBE 2 4 6\nEND", 24, 12, {{-1, -2, -3}, {1, 2, 3}}},
        {"CUR SPHERE 1 8\nEND\n", 58, 112, {{-1, -1, -1}, {1, 1, 1}}},
        {"CUR PLANE 3\nEND\n", 4, 2, {{-3, 0, -3}, {3, 0, 3}}},
        {"CUR CYLINDER 2 1 6\nEND\n", 30, 24, {{-1, -0.8660254f, -1}, {1, 0.8660254f, 1}}},
        {"CUR CUBE 2 2 2\nCUR POS 10 0 0\nEND\n", 24, 12, {{9, -1, -1}, {11, 1, 1}}},
        {"CUR CUBE 2 4 2\nCUR ROT 0 0 90\nEND\n", 24, 12, {{-2, -1, -1}, {2, 1, 1}}},
        // A statement whose target is no register works on the current object.
        {"CUR CUBE 2 2 2\nTHING POS 0 5 0\nEND\n", 24, 12, {{-1, 4, -1}, {1, 6, 1}}},
        {"OBJ1 CUBE 1 1 1\nOBJ2 CUBE 1 1 1\nOBJ2 POS 3 0 0\nCUR ADD OBJ1 OBJ2\nEND\n", 48, 24,
         {{-0.5f, -0.5f, -0.5f}, {3.5f, 0.5f, 0.5f}}},
        {"OBJ1 CUBE 1 1 1\nCUR ADD OBJ1 OBJ4\nEND\n", 24, 12, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}},
        // Registers are freed at the end; only the current object is appended.
        {"OBJ1 CUBE 1 1 1\nOBJ4 SPHERE 1 6\nEND\n", 0, 0, {}},
        {"OBJ3 CUBE 2 2 2\nOBJ3 POS 0 0 4\nCUR DUPLICATE OBJ3\nEND\n", 24, 12, {{-1, -1, 3}, {1, 1, 5}}},
        {"CUR CUBE 2 2 2\nCUR TESSELATE\nEND\n", 54, 48, {{-1, -1, -1}, {1, 1, 1}}},
        {"CUR CUBE 2 2 2\nCUR NORMALIZE\nCUR SPHERE 3 4\nEND\n", 14, 24, {{-3, -3, -3}, {3, 3, 3}}},
        // An unknown operation word does nothing.
        {"CUR CUBE 2 2 2\nCUR SPIN\nEND\n", 24, 12, {{-1, -1, -1}, {1, 1, 1}}},
        // Operations on an empty register read their operands and do nothing.
        {"OBJ2 POS 1 2 3\nOBJ2 DIFFUSE X 0 1 RGB0 RGB1\nOBJ2 TESSELATE_SELECTED 3\nEND\n", 0, 0, {}},
    };
    for (const auto& c : cases) {
        CMeshBuilder& b = Builder();
        EXPECT_EQ(b.RunModellingScript(c.script), 1) << c.script;
        EXPECT_EQ(b.vertexCount, c.vertices) << c.script;
        EXPECT_EQ(b.faceCount, c.faces) << c.script;
        if (b.vertexCount == 0)
            continue;
        const Bounds got = PooledBounds(b);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(got.lo[k], c.bounds.lo[k], 1e-4f) << c.script << " axis " << k;
            EXPECT_NEAR(got.hi[k], c.bounds.hi[k], 1e-4f) << c.script << " axis " << k;
        }
    }
}

// The float registers, read back through a gradient: on a cube of side 6 coloured from x = 0
// (black) to x = A1 (white), the corners at x = 3 get 3 / A1.
TEST(ModellingScript, FloatRegistersComputeValues)
{
    const struct {
        const char* statements;
        float a1;
    } cases[] = {
        {"A0 MOV 2\nA1 MUL A0 3\n", 6.0f},
        {"A1 ADD 2 2.5\n", 4.5f},
        {"A0 MOV 20\nA1 DIV A0 4\n", 5.0f},
        {"A1 SUB 10 A0\n", 10.0f}, // registers start at 0
        {"A1 MOV -8\nA1 NEG\n", 8.0f},
        {"OBJ2 CUBE 8 8 8\nA1 RADIUS OBJ2\n", std::sqrt(48.0f)},
        {"OBJ2 CUBE 8 8 8\nA0 RADIUS OBJ2\nA1 RADIUS OBJ4\n", std::sqrt(48.0f)},
        {"A1 MOV 7\nA1 RESET\n", 7.0f}, // no arithmetic operation: nothing
    };
    for (const auto& c : cases) {
        const std::string script = std::string("RGB0 0 0 0\nRGB1 1 1 1\nCUR CUBE 6 6 6\n") + c.statements +
                                   "CUR DIFFUSE X 0 A1 RGB0 RGB1\nEND\n";
        CMeshBuilder& b = Builder();
        ASSERT_EQ(b.RunModellingScript(script.c_str()), 1) << script;
        for (int v = 0; v < b.vertexCount; v++) {
            const Vertex3D& vertex = b.vertexPool[v];
            const float expected = vertex.position.x > 0 ? 3.0f / c.a1 : 0.0f;
            EXPECT_NEAR(vertex.color[0], expected, 1e-5f) << script;
            EXPECT_FLOAT_EQ(vertex.color[3], 1.0f);
        }
    }
}

TEST(ModellingScript, GradientClampsToItsColoursOutsideTheRange)
{
    CMeshBuilder& b = Builder();
    ASSERT_EQ(b.RunModellingScript("RGB2 0.2 0.4 0.6\nRGB3 1 0.5 0\nCUR CUBE 6 6 6\nCUR DIFFUSE Y -1 1 RGB2 RGB3\n"
                                   "OBJ1 CUBE 1 1 1\nOBJ1 DIFFUSE Z 0 0 RGB0 RGB0\nEND\n"),
              1);
    ASSERT_EQ(b.vertexCount, 24);
    for (int v = 0; v < b.vertexCount; v++) {
        const Vertex3D& vertex = b.vertexPool[v];
        static const float below[3] = {0.2f, 0.4f, 0.6f}, above[3] = {1.0f, 0.5f, 0.0f};
        const float* want = vertex.position.y < 0 ? below : above;
        for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(vertex.color[k], want[k]);
    }
}

// A gradient of no length gives its first colour at its one point, not the nought by nought of
// the blend (x = 1 on the cube's right side).
TEST(ModellingScript, GradientOfNoLengthGivesItsFirstColour)
{
    CMeshBuilder& b = Builder();
    ASSERT_EQ(b.RunModellingScript("RGB2 0.2 0.4 0.6\nRGB3 1 0.5 0\nCUR CUBE 2 2 2\nCUR DIFFUSE X 1 1 RGB2 RGB3\nEND\n"), 1);
    ASSERT_EQ(b.vertexCount, 24);
    for (int v = 0; v < b.vertexCount; v++) {
        EXPECT_FLOAT_EQ(b.vertexPool[v].color[0], 0.2f) << b.vertexPool[v].position.x;
        EXPECT_FLOAT_EQ(b.vertexPool[v].color[2], 0.6f) << b.vertexPool[v].position.x;
    }
}

// Signed volume of the pooled faces: positive for a closed surface facing out.
double PooledVolume(const CMeshBuilder& b)
{
    double sum = 0.0;
    for (int f = 0; f < b.faceCount; f++) {
        const Vector3 p0 = b.vertexPool[b.facePool[f].index[0]].position;
        const Vector3 p1 = b.vertexPool[b.facePool[f].index[1]].position;
        const Vector3 p2 = b.vertexPool[b.facePool[f].index[2]].position;
        sum += (double)p0.Dot((p2 - p0).Cross(p1 - p0));
    }
    return sum / 6.0;
}

TEST(ModellingScript, InputsAreClonedAndTheirTagsSelectFaces)
{
    auto input = Owned(new CObject3D());
    input->MakeCube(2.0f, 2.0f, 2.0f);
    for (int f = 0; f < input->faceCount; f++) {
        input->faces[f].tag = f < 4 ? 2 : 0;
        input->faces[f].material = f < 2 ? 7 : 1;
    }
    for (int v = 0; v < input->vertexCount; v++) {
        Vector3 p = input->vertices[v].position;
        p.x += 5.0f;
        input->vertices[v].position = p;
    }
    const Vector3 before = input->vertices[0].position;

    const struct {
        const char* script;
        int faces;
        float loX;
    } cases[] = {
        {"CUR DUPLICATE_SELECTED OBJ1 2\nEND\n", 4, 4.0f},
        // TAG_NT clears the tags of material 7: two faces stay selected.
        {"OBJ1 TAG_NT 7\nCUR DUPLICATE_SELECTED OBJ1 2\nEND\n", 2, 4.0f},
        {"OBJ1 RESET\nCUR DUPLICATE_SELECTED OBJ1 2\nEND\n", 0, 0.0f},
        // A selection of no face empties the target rather than leaving it as it was.
        {"CUR DUPLICATE OBJ1\nOBJ1 RESET\nCUR DUPLICATE_SELECTED OBJ1 2\nEND\n", 0, 0.0f},
        {"CUR DUPLICATE OBJ1\nCUR CENTER\nEND\n", 12, -1.0f},
        {"CUR DUPLICATE OBJ1\nCUR TESSELATE_SELECTED 2\nEND\n", 24, 4.0f},
    };
    for (const auto& c : cases) {
        CMeshBuilder& b = Builder();
        ASSERT_EQ(b.RunModellingScript(c.script, input.get()), 1) << c.script;
        EXPECT_EQ(b.faceCount, c.faces) << c.script;
        if (b.faceCount > 0) {
            EXPECT_NEAR(PooledBounds(b).lo[0], c.loX, 1e-5f) << c.script;
        }
    }
    EXPECT_EQ(input->vertices[0].position.x, before.x);
    EXPECT_EQ(input->faces[0].tag, 2);

    // The second and third inputs land in OBJ2 and OBJ3; INVERSE turns the faces inward and
    // TEXTURE sets every material.
    auto second = Owned(new CObject3D());
    second->MakeCube(1.0f, 1.0f, 1.0f);
    CMeshBuilder& b = Builder();
    ASSERT_EQ(b.RunModellingScript("CUR DUPLICATE OBJ2\nCUR TEXTURE 9\nEND\n", input.get(), second.get()), 1);
    EXPECT_NEAR(PooledVolume(b), 1.0, 1e-4);
    EXPECT_EQ(b.facePool[0].material, 9);
    b.Reset();
    ASSERT_EQ(b.RunModellingScript("OBJ3 INVERSE\nCUR DUPLICATE OBJ3\nEND\n", nullptr, nullptr, second.get()), 1);
    EXPECT_NEAR(PooledVolume(b), -1.0, 1e-4);
}

// BOOLEEN leaves each operand's part in its register; ADD joins them. Two unit cubes overlap by
// half along x: the union spans -0.5..1 and holds 1.5, the intersection spans 0..0.5 and holds
// 0.5.
TEST(ModellingScript, BooleansCombineTwoRegisters)
{
    const char* const cubes = "OBJ1 CUBE 1 1 1\nOBJ2 CUBE 1 1 1\nOBJ2 POS 0.5 0 0\n";
    const struct {
        const char* statements;
        int hasFaces;
        float loX, hiX;
        double volume;
    } cases[] = {
        {"SUB BOOLEEN OBJ1 OBJ2\nCUR ADD OBJ1 OBJ2\n", 1, -0.5f, 1.0f, 1.5},
        {"ADD BOOLEEN OBJ1 OBJ2\nCUR ADD OBJ1 OBJ2\n", 1, 0.0f, 0.5f, 0.5},
        {"OTHER BOOLEEN OBJ2 OBJ1\nCUR ADD OBJ1 OBJ2\n", 1, -0.5f, 1.0f, 1.5},
        // The same register twice, or a missing operand: nothing happens.
        {"ADD BOOLEEN OBJ1 OBJ1\nCUR DUPLICATE OBJ1\n", 1, -0.5f, 0.5f, 1.0},
        {"ADD BOOLEEN OBJ1 OBJ3\nCUR DUPLICATE OBJ1\n", 1, -0.5f, 0.5f, 1.0},
        // Disjoint cubes have no common part.
        {"OBJ2 POS 5 0 0\nADD BOOLEEN OBJ1 OBJ2\nCUR ADD OBJ1 OBJ2\n", 0, 0.0f, 0.0f, 0.0},
    };
    for (const auto& c : cases) {
        const std::string script = std::string(cubes) + c.statements + "END\n";
        CMeshBuilder& b = Builder();
        ASSERT_EQ(b.RunModellingScript(script.c_str()), 1) << script;
        EXPECT_EQ(b.faceCount > 0, c.hasFaces != 0) << script;
        if (b.faceCount == 0)
            continue;
        const Bounds got = PooledBounds(b);
        EXPECT_NEAR(got.lo[0], c.loX, 1e-4f) << script;
        EXPECT_NEAR(got.hi[0], c.hiX, 1e-4f) << script;
        EXPECT_NEAR(PooledVolume(b), c.volume, 1e-3) << script;
    }
}

// The booleans of one script share one work bound, here lowered to a quarter of a second's
// work: a cube by a 16-segment sphere fits it, eight of them in a row do not, and that script
// stops with the one line and appends nothing.
TEST(ModellingScript, BooleansShareOneWorkBound)
{
    const ScopedLimits limits(250000000, 1000000);
    const std::string one = "OBJ1 CUBE 1 1 1\nOBJ2 SPHERE 0.8 16\nSUB BOOLEEN OBJ1 OBJ2\n";
    std::string eight;
    for (int i = 0; i < 8; i++) eight += one;
    CMeshBuilder& b = Builder();
    EXPECT_EQ(b.RunModellingScript((one + "CUR ADD OBJ1 OBJ2\nEND\n").c_str()), 1);
    EXPECT_GT(b.faceCount, 0);
    b.Reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(b.RunModellingScript((eight + "CUR ADD OBJ1 OBJ2\nEND\n").c_str()), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("beyond the work limit"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(b.faceCount, 0);
}

// The bound counts the work on large operands too: their welds and merges (the boundary edges
// looked through, the outlines traced and triangulated) and the copies made of them. Under a
// quarter of a second's work a cube tessellated six times (49,152 faces) by an 8-segment
// sphere fits once but not twice, although the faces the merges visit and the triangles split
// and clipped, all that was once counted, stay far below the bound for both.
TEST(ModellingScript, BooleansOfLargeOperandsCountTheirWeldsAndMerges)
{
    const ScopedLimits limits(250000000, 1000000);
    std::string one = "OBJ1 CUBE 1 1 1\n";
    for (int i = 0; i < 6; i++) one += "OBJ1 TESSELATE\n";
    one += "OBJ2 SPHERE 0.8 8\nSUB BOOLEEN OBJ1 OBJ2\n";
    CMeshBuilder& b = Builder();
    EXPECT_EQ(b.RunModellingScript((one + "CUR ADD OBJ1 OBJ2\nEND\n").c_str()), 1);
    EXPECT_GT(b.faceCount, 0);
    b.Reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(b.RunModellingScript((one + one + "CUR ADD OBJ1 OBJ2\nEND\n").c_str()), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("a boolean of 49152 by 112 faces is beyond the work limit"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(b.faceCount, 0);
}

// Under the default bound a cube by a 24-segment sphere (about a second's work) and three
// smaller booleans after it all go through.
TEST(ModellingScript, BooleansOfModelledSizesFitTheDefaultBound)
{
    std::string script = "OBJ1 CUBE 1 1 1\nOBJ2 SPHERE 0.8 24\nSUB BOOLEEN OBJ1 OBJ2\nOBJ3 ADD OBJ1 OBJ2\n";
    for (int i = 0; i < 3; i++) script += "OBJ1 CUBE 1 1 1\nOBJ2 SPHERE 0.8 16\nSUB BOOLEEN OBJ1 OBJ2\n";
    CMeshBuilder& b = Builder();
    testing::internal::CaptureStderr();
    EXPECT_EQ(b.RunModellingScript((script + "CUR ADD OBJ1 OBJ3\nEND\n").c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_GT(b.faceCount, 0);
}

// Under the default bound the boolean of a cube by a 64-segment sphere set slightly off centre,
// which would hold its caller for a long time, is refused within about a second.
TEST(ModellingScript, DefaultBoundRefusesAHostileBoolean)
{
    CMeshBuilder& b = Builder();
    testing::internal::CaptureStderr();
    EXPECT_EQ(b.RunModellingScript("OBJ1 CUBE 1 1 1\nOBJ2 SPHERE 0.8 64\nOBJ2 POS 0.05 0 0\nSUB BOOLEEN OBJ1 OBJ2\n"
                                   "CUR ADD OBJ1 OBJ2\nEND\n"),
              0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("beyond the work limit"), std::string::npos) << said;
    EXPECT_EQ(b.faceCount, 0);
}

// A made object may be larger than the builder takes in (it can still be cut down), up to a
// million faces; a sphere, cylinder or subdivision beyond that is refused before it is made.
TEST(ModellingScript, MadeObjectsStayWithinTheFaceLimit)
{
    const struct {
        const char* script;
        int result;
    } cases[] = {
        {"OBJ1 SPHERE 1 300\nCUR CUBE 1 1 1\nEND\n", 1},        // 179,400 faces
        {"OBJ1 CYLINDER 1 1 250000\nCUR CUBE 1 1 1\nEND\n", 1}, // 1,000,000 faces
        // 251,340 faces: subdividing a tag no face has adds none, subdividing all four times.
        {"OBJ1 SPHERE 1 355\nOBJ1 TESSELATE_SELECTED 7\nCUR CUBE 1 1 1\nEND\n", 1},
        {"CUR SPHERE 1 708\nEND\n", 0},
        {"CUR SPHERE 1 32767\nEND\n", 0},
        {"CUR SPHERE 1 -99999999999\nEND\n", 0}, // saturates at the smallest int
        {"CUR CYLINDER 1 1 250001\nEND\n", 0},
        {"CUR SPHERE 1 355\nCUR TESSELATE\nEND\n", 0},    };
    for (const auto& c : cases) {
        CMeshBuilder& b = Builder();
        testing::internal::CaptureStderr();
        EXPECT_EQ(b.RunModellingScript(c.script), c.result) << c.script;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("beyond the limit of 1000000") != std::string::npos, c.result == 0) << c.script << said;
    }
}

// The segment counts around those refused before an object is written out of its arrays (a
// sphere of one segment, a cylinder below -1): the counts beside them still make objects.
TEST(ModellingScript, SegmentCountsThatWouldWriteOutsideTheObjectAreRefused)
{
    const struct {
        const char* script;
        int result;
    } cases[] = {
        {"CUR SPHERE 1 0\nCUR SPHERE 1 2\nCUR SPHERE 1 -1\nEND\n", 1},
        {"CUR CYLINDER 1 1 -1\nCUR CYLINDER 1 1 0\nEND\n", 1},
        {"CUR SPHERE 1 1\nEND\n", 0},
        {"CUR CYLINDER 1 1 -2\nEND\n", 0},
    };
    for (const auto& c : cases) {
        CMeshBuilder& b = Builder();
        testing::internal::CaptureStderr();
        EXPECT_EQ(b.RunModellingScript(c.script), c.result) << c.script;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("needs") != std::string::npos, c.result == 0) << c.script << said;
    }
}

// Malformed scripts stop with a message and append nothing, whatever they built before.
TEST(ModellingScript, MalformedScriptsFailAndAppendNothing)
{
    // Quick to refuse under these limits; the defaults let such booleans run for seconds.
    const ScopedLimits limits(250000000, 100000);
    std::string tooLarge = "CUR CUBE 1 1 1\n";
    for (int i = 0; i < 7; i++) tooLarge += "CUR TESSELATE\n";
    tooLarge += "END\n";
    const std::string longWord = "CUR CUBE 1 1 1\nCUR " + std::string(2000, 'P') + "\nEND\n";
    const std::string nulInside = std::string("CUR CUBE 1 1 1\n\0END\n", 20);
    const std::string cases[] = {
        "",
        "CUR CUBE 1 1 1",
        "CUR CUBE 1 1 1\n",
        "CUR CUBE 1 x 1\nEND\n",
        "CUR CUBE 1 1\nEND\n",
        "CUR CUBE 1 1 1\r\nEND\r\n",
        "CUR SPHERE 1 100000\nEND\n",
        "CUR SPHERE 1 1\nEND\n",
        "CUR SPHERE 1 x8\nEND\n",
        "CUR CYLINDER 1 1 -2\nEND\n",
        "CUR CUBE 1 1 1\nCUR TEXTURE .\nEND\n",
        "A0 MOV OBJ1\nEND\n",
        "A0 ADD RGB0 1\nEND\n",
        "RGB0 1 one 1\nEND\n",
        "X CUBE 1 1 1\nEND\n",
        "SUB POS 1 1 1\nEND\n",
        "CUR CUBE 1 1 1\nCUR DUPLICATE RGB0\nEND\n",
        "CUR CUBE 1 1 1\nCUR ADD OBJ1 A0\nEND\n",
        "CUR CUBE 1 1 1\nCUR DIFFUSE W 0 1 RGB0 RGB1\nEND\n",
        "CUR CUBE 1 1 1\nCUR DIFFUSE X 0 1 RGB0 A0\nEND\n",
        // Booleans beyond the bound are refused, whatever the operands: here the tree of a
        // 64-segment sphere, by a cube and by the current object, an empty join.
        "OBJ1 CUBE 1 1 1\nOBJ2 SPHERE 0.8 64\nSUB BOOLEEN OBJ1 OBJ2\nCUR ADD OBJ1 OBJ2\nEND\n",
        "CUR ADD OBJ0 O 1 1\nOBJ2 SPHERE 0.8 64\nSUB BOOLEEN OBJ1\xA1 OBJ2\nEND\n",
        tooLarge,
        longWord,
        nulInside,
    };
    for (const std::string& script : cases) {
        CMeshBuilder& b = Builder();
        EXPECT_EQ(b.RunModellingScript(script.c_str()), 0) << script.substr(0, 60);
        EXPECT_EQ(b.vertexCount, 0) << script.substr(0, 60);
        EXPECT_EQ(b.faceCount, 0) << script.substr(0, 60);
    }
}

} // namespace
