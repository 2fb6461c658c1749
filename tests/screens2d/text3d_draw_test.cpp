// Drawing a 3D string: head-on its front face fills the projected outline and nothing else; turned,
// the textured walls show their sphere map; the ray volume adds light.

#include "screens2d/text3d.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <vector>

#include "mesh/object3d.h"
#include "renderer/render_object.h"
#include "tests/renderer/render_test_context.h"
#include "tests/screens2d/text3d_face.h"

namespace {

constexpr int W = 256, H = 128;

class Text3DDraw : public RenderTest {
protected:
    CText3D text;
    void SetUp() override
    {
        Open(W, H);
        ASSERT_TRUE(CopyDejaVuSans());
        text.Init();
        text.renderContext = context;
        text.LoadFace();
        ASSERT_NE(text.face, nullptr);
        SolidTexture(0, 8, 255, 255, 255);
    }
    void TearDown() override
    {
        text.Release();
        if (text.face) FT_Done_Face(text.face);
        if (text.library) FT_Done_FreeType(text.library);
        RenderTest::TearDown();
    }
    // Orthographic view of 2 x 1 units, the text turned by `turn` degrees about the vertical
    // after its front has been turned to the camera.
    Matrix4x4 Place(float turn)
    {
        context->nearPlane = 0.1f;
        context->farPlane = 100.0f;
        context->SetOrthoProjection(2.0f, 1.0f);
        context->SetViewMatrix(Matrix4x4());
        Matrix4x4 world;
        world.RotateDegrees(-90, 0, 0);
        world.RotateDegrees(0, turn, 0);
        world.Translate(0, 0, 5);
        context->SetWorldMatrix(world);
        return world;
    }
    std::vector<uint32_t> Frame()
    {
        std::vector<uint32_t> p;
        D3DLOCKED_RECT locked;
        if (context->backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return p;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                p.push_back(((const uint32_t*)((const uint8_t*)locked.pBits + y * locked.Pitch))[x] & 0xFFFFFF);
        context->backBuffer->UnlockRect();
        return p;
    }
};

// Distance from a point to a segment.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float l = dx * dx + dy * dy;
    float t = l > 0 ? ((px - ax) * dx + (py - ay) * dy) / l : 0;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

} // namespace

TEST_F(Text3DDraw, HeadOnTheFrontFillsTheProjectedOutline)
{
    text.colours[TEXT3D_PART_FRONT][0] = 1.0f;
    text.colours[TEXT3D_PART_FRONT][1] = 0.5f;
    text.colours[TEXT3D_PART_FRONT][2] = 0.0f;
    text.BuildString("HI");
    ASSERT_NE(text.plainObject, nullptr);
    EXPECT_EQ(text.texturedObject, nullptr);
    Place(0);
    context->SetState(1, 1);
    context->SetState(6, 0);
    context->ClearFrame();
    text.DrawString();
    const std::vector<uint32_t> picture = Frame();

    // The front triangles on the screen (the first T faces of the string mesh lie at +depth).
    const CObject3D& m = *text.stringMesh;
    struct Tri {
        float x[3], y[3];
    };
    std::vector<Tri> tris;
    for (int f = 0; f < m.faceCount; f++) {
        Tri t;
        bool front = true;
        for (int k = 0; k < 3; k++) {
            const Vector3 p = m.vertices[m.faces[f].index[k]].position;
            front = front && p.y > text.depth * 0.99f;
            Vector4 s;
            context->ProjectToScreen(&s, p.x, p.y, p.z);
            t.x[k] = s.x, t.y[k] = H - s.y; // the projection keeps y upward; rows run down
        }
        if (front) tris.push_back(t);
    }
    ASSERT_GT(tris.size(), 4u);
    int inside = 0, outside = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const float px = x + 0.5f, py = y + 0.5f;
            bool in = false;
            float edge = 1e9f;
            for (const Tri& t : tris) {
                float d[3];
                for (int k = 0; k < 3; k++) {
                    const int j = (k + 1) % 3;
                    d[k] = (t.x[j] - t.x[k]) * (py - t.y[k]) - (t.y[j] - t.y[k]) * (px - t.x[k]);
                }
                in = in || (d[0] >= 0 && d[1] >= 0 && d[2] >= 0) || (d[0] <= 0 && d[1] <= 0 && d[2] <= 0);
            }
            // Only pixels more than one pixel away from the outline are judged.
            for (const Tri& t : tris)
                for (int k = 0; k < 3; k++) {
                    const int j = (k + 1) % 3;
                    edge = std::fmin(edge, SegmentDistance(px, py, t.x[k], t.y[k], t.x[j], t.y[j]));
                }
            if (in && edge <= 1.0f) continue;
            if (!in && edge <= 1.0f) continue;
            const uint32_t c = picture[y * W + x];
            if (in) {
                inside++;
                EXPECT_RGB(c, 0xFF8000u) << " at " << x << "," << y;
            } else {
                outside++;
                EXPECT_RGB(c, 0x000000u) << " at " << x << "," << y;
            }
            if (HasFailure()) return;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 1000);
}

// A string with no letters has no ray volume to draw, and asks the device for no empty buffers.
TEST_F(Text3DDraw, AStringOfSpacesHasNoRayVolume)
{
    testing::internal::CaptureStderr();
    text.BuildString("  ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(text.DrawStringRays(), nullptr);
    text.BuildString("HI");
    EXPECT_NE(text.DrawStringRays(), nullptr);
}

// Turned, the walls (textured parts: tag 1, the sphere-map script) show their texture; the ray
// volume drawn additively over the picture only adds light, also outside the letters.
TEST_F(Text3DDraw, TurnedTheTexturedWallsShowAndRaysAddLight)
{
    SolidTexture(5, 8, 0, 255, 0);
    for (int part = TEXT3D_PART_BACK; part < TEXT3D_PART_COUNT; part++) text.textures[part] = 5;
    text.rim = 1;
    text.rimWidth = 0.05f;
    text.depth = 0.2f;
    text.BuildString("HI");
    ASSERT_NE(text.plainObject, nullptr);
    ASSERT_NE(text.texturedObject, nullptr);
    ASSERT_NE(text.texturedObject->effect, nullptr);
    Place(50);
    context->SetState(1, 1);
    context->SetState(6, 0);
    context->ClearFrame();
    text.DrawString();
    const std::vector<uint32_t> turned = Frame();
    int green = 0, white = 0;
    for (const uint32_t c : turned) {
        green += NearColour(c, 0x00FF00, 60);
        white += NearColour(c, 0xFFFFFF, 8);
    }
    EXPECT_GT(green, 200);
    EXPECT_GT(white, 200);

    CRenderObject* rays = text.DrawStringRays();
    ASSERT_NE(rays, nullptr);
    ASSERT_NE(rays->effect, nullptr);
    rays->SetEffectVector("longueur", 0.25f, 0.25f, 0.25f);
    rays->SetEffectTexture("tex", 0);
    rays->SetEffectVector("light", 0, 0, 3);
    context->SetCurrentObject(rays);
    context->DrawCurrentObject();
    const std::vector<uint32_t> lit = Frame();
    int brighter = 0, darker = 0, brighterOutside = 0;
    for (size_t i = 0; i < lit.size(); i++) {
        const int before = (turned[i] >> 16 & 255) + (turned[i] >> 8 & 255) + (turned[i] & 255);
        const int after = (lit[i] >> 16 & 255) + (lit[i] >> 8 & 255) + (lit[i] & 255);
        brighter += after > before + 8;
        darker += after + 8 < before;
        brighterOutside += turned[i] == 0 && after > 8;
    }
    EXPECT_GT(brighter, 100);
    EXPECT_EQ(darker, 0);
    EXPECT_GT(brighterOutside, 20);
}
