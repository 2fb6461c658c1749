// Immediate drawing (lines, triangles, faces, two-texture quads), screenshot numbering and the
// engine log.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "mesh/object3d.h"
#include "render_test_context.h"
#include "renderer/render_object.h"
#include "tests/common/special_files.h"

namespace {

class ImmediateTest : public RenderTest {};

TEST_F(ImmediateTest, LinesAndScreenTrianglesLandOnTheirPixels)
{
    Open(64, 64);
    ASSERT_TRUE(context->BeginFrame());
    context->ClearFrame();
    context->SetState(1, 0);
    context->DrawLine2D(0, 10.5f, 64, 10.5f, 0, 1, 0);
    context->DrawTriangle2DShaded(40, 40, 60, 40, 40, 60, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1);
    context->DrawQuad2DFar(0, 50, 8, 8, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_RGB(Pixel(30, 10), 0x00FF00u);
    EXPECT_RGB(Pixel(30, 20), 0x000000u);
    EXPECT_RGB(Pixel(44, 44), 0x0000FFu);
    EXPECT_RGB(Pixel(58, 58), 0x000000u);
    context->EndFrame();
}

TEST_F(ImmediateTest, WorldFacesAndLinesUseTheTransformsInForce)
{
    Open(64, 64);
    SolidTexture(1, 4, 255, 255, 255);
    ASSERT_TRUE(context->BeginFrame());
    context->ClearFrame();
    context->SetState(4, 0);
    context->BindTexture(1);
    // An orthographic view 64 units wide: world (x, y) lands on pixel (32 + x, 32 - y).
    context->SetOrthoProjection(64, 64);
    context->SetViewMatrix(Matrix4x4());
    context->SetWorldMatrix(Matrix4x4());

    CObject3D mesh;
    mesh.Allocate(3, 1);
    const float corners[3][2] = { { -20, 20 }, { -5, 20 }, { -20, 5 } };
    for (int i = 0; i < 3; ++i) {
        mesh.vertices[i].SetPosition(corners[i][0], corners[i][1], 10);
        mesh.vertices[i].transformedPosition = Vector3{ corners[i][0] + 30, -corners[i][1], 10 };
        mesh.vertices[i].uv0[0] = mesh.vertices[i].uv0[1] = 0.5f;
        mesh.vertices[i].SetColor(0, 1, 0, 1);
        mesh.faces[0].index[i] = i;
    }
    mesh.faces[0].color[0] = 1, mesh.faces[0].color[1] = 0, mesh.faces[0].color[2] = 0, mesh.faces[0].color[3] = 1;
    mesh.LinkFaceVertices();
    context->DrawFace(&mesh.faces[0]);
    EXPECT_RGB(Pixel(32 - 16, 32 - 16), 0xFF0000u);
    // The transformed position with y negated: 30 units to the right.
    context->DrawFaceWorldUntexturedShaded(&mesh.faces[0]);
    EXPECT_RGB(Pixel(32 + 14, 32 - 16), 0x00FF00u);
    context->DrawLine3DSolid(Vector3{ -30, -20, 10 }, Vector3{ 30, -20, 10 }, 0, 0, 1);
    EXPECT_RGB(Pixel(20, 52), 0x0000FFu);
    context->DrawColouredTriangle3D(0, -5, 10, 10, -5, 10, 0, -15, 10, 1, 1, 0);
    EXPECT_RGB(Pixel(34, 39), 0xFFFF00u);
    // A face still lacking a corner is drawn by none of the face drawers.
    context->ClearFrame();
    mesh.faces[0].vertex[2] = nullptr;
    context->DrawFace(&mesh.faces[0]);
    context->DrawFaceWorldUntexturedShaded(&mesh.faces[0]);
    EXPECT_RGB(Pixel(32 - 16, 32 - 16), 0x000000u);
    EXPECT_RGB(Pixel(32 + 14, 32 - 16), 0x000000u);
    context->EndFrame();
    mesh.Free();
}

// An object with more vertices than the mesh it is shaded from: the vertices past the mesh keep
// their colour.
TEST_F(ImmediateTest, ShadingByNormalReadsNoVertexPastTheMesh)
{
    Open(32, 32);
    CObject3D mesh;
    mesh.Allocate(3, 1);
    for (int i = 0; i < 3; ++i) {
        mesh.vertices[i].normal = Vector3{ 0, 0, 1 };
    }
    mesh.vertexCount = 1;
    CRenderObject o;
    o.flags = 0x8000 | 0x2 | 0x4;
    o.Create(3, 3);
    context->currentObject = &o;
    context->ShadeVerticesByNormal(0.5f, &mesh, Matrix4x4());
    context->currentObject = nullptr;
    const int colourAt = GetVertexFieldOffset(o.layout, VFIELD_COLOUR);
    uint32_t colours[2];
    o.Lock();
    for (int i = 0; i < 2; ++i) {
        memcpy(&colours[i], o.lockedVertices + i * o.stride + colourAt, 4);
    }
    o.Unlock();
    EXPECT_EQ(colours[0], 0x7FFFFFFFu);
    EXPECT_EQ(colours[1], 0xFFFFFFFFu);
    o.Release();
    mesh.vertexCount = 3;
    mesh.Free();
}

TEST_F(ImmediateTest, GlowLineIsTwelveScreenLines)
{
    Open(64, 64);
    ASSERT_TRUE(context->BeginFrame());
    context->ClearFrame();
    context->SetState(1, 0);
    context->viewportMatrix.SetIdentity(); // world points are pixels
    context->DrawLine3DGlow(Vector3{ 4, 30.5f, 0.5f }, Vector3{ 60, 30.5f, 0.5f }, 1, 1, 1);
    EXPECT_RGB(Pixel(30, 30), 0xFFFFFFu);
    EXPECT_RGB(Pixel(30, 31), 0x7F7F7Fu);
    EXPECT_RGB(Pixel(30, 32), 0x555555u);
    EXPECT_RGB(Pixel(30, 34), 0x000000u);
    context->EndFrame();
}

TEST(ScreenCaptures, NumberingAndLog)
{
    for (const char* name : { "num0000.tga", "num0001.tga" }) {
        FILE* file = fopen(name, "wb");
        ASSERT_NE(file, nullptr);
        fclose(file);
    }
    remove("num0002.tga");
    CRenderContext* c = new CRenderContext;
    // Without a device nothing is read and nothing is written.
    c->SaveScreenshotTGA("num");
    EXPECT_EQ(TestFileExists("num0002.tga"), 0);
    delete c;

    WriteRenderLog("first");
    WriteRenderLogVector("v", 1, 2, 3);
    char text[128] = {};
    FILE* log = fopen("ved3u_log.txt", "rb");
    ASSERT_NE(log, nullptr);
    const size_t n = fread(text, 1, sizeof text - 1, log);
    fclose(log);
    text[n] = 0;
    EXPECT_STREQ(text, "first\nv:1.000000,2.000000,3.000000\n");
}

// A screenshot that cannot be saved (its folder is a plain file) is said in one line.
TEST_F(ImmediateTest, AScreenshotThatCannotBeSavedIsSaid)
{
    Open(16, 8);
    FILE* plain = fopen("plain", "wb");
    ASSERT_NE(plain, nullptr);
    fclose(plain);
    ASSERT_TRUE(context->BeginFrame());
    testing::internal::CaptureStderr();
    context->SaveScreenshotTGA("plain/shot");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain/shot0000.tga: not saved: Not a directory\n");
    context->EndFrame();
}

// A name something is at is passed over, whatever it is: a socket there (which no open reads)
// is neither taken for free nor replaced.
TEST_F(ImmediateTest, TgaNamesContinueAfterExistingFiles)
{
    Open(16, 8);
    FILE* first = fopen("next0000.tga", "wb");
    ASSERT_NE(first, nullptr);
    fclose(first);
    ASSERT_TRUE(MakeSocketFile("next0001.tga"));
    remove("next0002.tga");
    ASSERT_TRUE(context->BeginFrame());
    context->ClearFrameColor(1, 1, 1);
    context->SaveScreenshotTGA("next");
    context->EndFrame();
    FILE* file = fopen("next0002.tga", "rb");
    ASSERT_NE(file, nullptr);
    uint8_t bytes[18 + 16 * 8 * 3];
    EXPECT_EQ(fread(bytes, 1, sizeof bytes + 1, file), sizeof bytes);
    fclose(file);
    EXPECT_EQ(bytes[12], 16);
    EXPECT_EQ(bytes[14], 8);
    EXPECT_EQ(bytes[18], 255);
    struct stat socket;
    ASSERT_EQ(stat("next0001.tga", &socket), 0);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
}

} // namespace
