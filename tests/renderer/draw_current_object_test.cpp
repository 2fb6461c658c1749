// DrawCurrentObject: each drawing path the game runs, checked by reading pixels back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/object3d.h"
#include "platform/d3dx9_math.h"
#include "platform/d3dx_effect.h"
#include "render_test_context.h"
#include "renderer/render_object.h"
#include "renderer/render_pass_hooks.h"
#include "shaderscript/game_shader_scripts.h"

namespace {

// The quad covers clip-space x and y from -0.5 to 0.5 (the middle half of the target); both of
// its triangles run clockwise on screen.
const float kQuad[4][2] = { { -0.5f, -0.5f }, { -0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, -0.5f } };

// Gives each test a cleared 64 x 64 target with identity transforms and with lighting, culling and
// depth testing off. Vertex positions are then clip-space positions, and the colour of a pixel
// depends only on textures, vertex colours and the states a test sets.
class DrawCurrentObjectTest : public RenderTest {
protected:
    // Owns the objects made by MakeQuads and by the tests themselves; whatever is pushed here is
    // released and deleted in TearDown.
    std::vector<CRenderObject*> objects;

    void SetUp() override
    {
        Open(64, 64);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        context->device->SetTransform(D3DTS_WORLD, &identity);
        context->device->SetTransform(D3DTS_VIEW, &identity);
        context->device->SetTransform(D3DTS_PROJECTION, &identity);
        context->device->SetRenderState(D3DRS_LIGHTING, FALSE);
        context->device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        context->device->SetRenderState(D3DRS_ZENABLE, FALSE);
        context->ClearFrame();
    }
    void TearDown() override
    {
        // The objects hold vertex and index buffers of the device, so they go before the base
        // class takes the context down.
        for (CRenderObject* o : objects) {
            o->Release();
            delete o;
        }
        RenderTest::TearDown();
    }

    // An object of `quads` copies of the quad with the given flags, white vertex colours (when
    // the layout has them), texture coordinates 0..1 and normals facing the viewer; copy q is
    // moved right by (q - (quads - 1) / 2) x spread.
    CRenderObject* MakeQuads(int flags, int quads, float spread = 0.0f)
    {
        CRenderObject* o = new CRenderObject();
        // Registered before anything else is done with it, so the object is freed even when a test
        // stops early at a failed assertion.
        objects.push_back(o);
        // Set before Create, because the vertex layout follows from the flags: 0x6 gives layout 3
        // and 0x8 | 0x4 gives layout 5.
        o->flags = flags;
        o->AttachContext(context);
        o->Create(4 * quads, 6 * quads);
        o->Lock();
        for (int q = 0; q < quads; ++q) {
            for (int k = 0; k < 4; ++k) {
                const int v = 4 * q + k;
                const float shift = (q - (quads - 1) * 0.5f) * spread;
                o->SetVertexPosition(v, kQuad[k][0] + shift, kQuad[k][1], 0.5f);
                o->SetVertexNormal(v, 0.0f, 0.0f, -1.0f);
                o->SetVertexColor(v, 1.0f, 1.0f, 1.0f, 1.0f);
                // Clip-space y grows upwards and the texture's v grows downwards, hence the
                // subtraction: the top edge at y 0.5 gets v 0 and the bottom edge at -0.5 gets v
                // 1.
                o->SetVertexTexCoord(v, kQuad[k][0] + 0.5f, 0.5f - kQuad[k][1]);
                o->SetVertexTexCoord2(v, kQuad[k][0] + 0.5f, 0.5f - kQuad[k][1]);
            }
        }
        o->Unlock();
        o->LockIndices();
        for (int q = 0; q < quads; ++q) {
            // Quad q owns vertices 4q to 4q + 3 and triangles 2q and 2q + 1. Both triangles start
            // at vertex 4q and share the diagonal to 4q + 2, so four vertices serve six indices.
            o->SetTriangle(2 * q, 4 * q, 4 * q + 1, 4 * q + 2);
            o->SetTriangle(2 * q + 1, 4 * q, 4 * q + 2, 4 * q + 3);
        }
        o->UnlockIndices();
        return o;
    }

    void Draw(CRenderObject* o)
    {
        // DrawCurrentObject takes its object from the context. The pointer is cleared afterwards
        // so that it does not outlast the draw.
        context->currentObject = o;
        context->DrawCurrentObject();
        context->currentObject = nullptr;
    }

    // Clip-space -0.5 to 0.5 lands on pixels 16 to 48, so (32, 32) lies inside the unshifted quad
    // and (2, 2) outside it.
    uint32_t Centre() { return Pixel(32, 32); }
    uint32_t Corner() { return Pixel(2, 2); }
};

TEST_F(DrawCurrentObjectTest, PlainObjectIsTexturedByTheCallersStage)
{
    SolidTexture(1, 8, 200, 100, 50);
    CRenderObject* quad = MakeQuads(0x6, 1);   // colours and texture coordinates: layout 3
    ASSERT_EQ(quad->layout, 3);
    context->BindTexture(1);
    Draw(quad);
    // White vertex colours leave the texture as it is: 200, 100, 50 is 0xC8, 0x64, 0x32.
    EXPECT_RGB(Centre(), 0xC86432u);
    EXPECT_RGB(Corner(), 0x000000u);
    // One quad adds its four vertices to counter 0. Neither the call without an object nor
    // ClearFrame changes it, so the second Draw brings it to 8 even though nothing is painted.
    EXPECT_EQ(context->frameCounters[0], 4);
    EXPECT_EQ(context->frameCounters[1], 2);
    EXPECT_EQ(context->frameCounters[2], 2);

    // Nothing current: nothing happens. A texture target while targets are off: counted only.
    context->currentObject = nullptr;
    context->DrawCurrentObject();
    context->ClearFrame();
    context->renderTargetsEnabled = 0;
    context->currentTarget = TARGET_TEXTURE_FIRST;
    Draw(quad);
    context->currentTarget = TARGET_BACK_BUFFER;
    EXPECT_RGB(Centre(), 0x000000u);
    EXPECT_EQ(context->frameCounters[0], 8);
}

TEST_F(DrawCurrentObjectTest, ObjectWithAGameScriptDrawsThroughItsEffect)
{
    // The 3D-text script: texture at the sphere-map point of the normal, times alpha x color.
    SolidTexture(1, 8, 200, 100, 50);
    CRenderObject* quad = MakeQuads(0x8 | 0x4, 1);   // normals and coordinates: layout 5
    ASSERT_EQ(quad->layout, 5);
    // AttachShader returns null when the script was accepted and a message otherwise.
    char* message = quad->AttachShader(TEXT3D_TEXTURED_SCRIPT);
    ASSERT_EQ(message, nullptr) << message;
    context->BindTexture(1);
    quad->UpdateWorld();
    quad->UpdateViewProj();
    quad->SetEffectVector("alpha", 1.0f, 1.0f, 1.0f);
    // Only green is halved: 200, 100 x 0.5, 50 gives 200, 50, 50, which is 0xC83232.
    quad->SetEffectVector("color", 1.0f, 0.5f, 1.0f);
    quad->SetEffectTexture("tex", 1);
    EXPECT_EQ(quad->keptTextureCount, 1);
    // The quad's triangles are clockwise and this state would cull them. The centre is still
    // expected to be painted, so the caller's cull mode must not decide what the effect draws.
    context->device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Draw(quad);
    EXPECT_RGB(Centre(), 0xC83232u);
    EXPECT_RGB(Corner(), 0x000000u);
    // The kept texture was let go and stage 0 holds the caller's texture again.
    EXPECT_EQ(quad->keptTextureCount, 0);
    EXPECT_EQ(quad->keptTextures[0], nullptr);
    EXPECT_EQ(context->boundTexture[0], 1);
}

// The whole back buffer as 0xRRGGBB values.
std::vector<uint32_t> ReadBackBuffer(CRenderContext* context, int width, int height)
{
    std::vector<uint32_t> pixels;
    D3DLOCKED_RECT locked;
    if (context->backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        // An empty result stands for a failed lock. Two empty pictures would compare as equal, and
        // it is the count of drawn pixels in the caller that then fails.
        return pixels;
    }
    for (int y = 0; y < height; ++y) {
        // Pitch is in bytes and may exceed width x 4, so the row start is computed on a byte
        // pointer before the cast.
        const uint32_t* row = (const uint32_t*)((const uint8_t*)locked.pBits + y * locked.Pitch);
        for (int x = 0; x < width; ++x) {
            // Drops the top byte, which is not part of the colour being compared.
            pixels.push_back(row[x] & 0xFFFFFF);
        }
    }
    context->backBuffer->UnlockRect();
    return pixels;
}

TEST_F(DrawCurrentObjectTest, SphereAndBoxLookAsDrawnStraightThroughTheDevice)
{
    // A lit, textured sphere and box in each layout the game fills from meshes: the object
    // renderer's picture equals the one the device gives for the same buffers and states.
    std::vector<uint8_t> checker(16 * 16 * 4);
    for (int i = 0; i < 16 * 16; ++i) {
        // Squares of four texels. Texel 4 is in column 1, row 0, and the odd sum makes it dark;
        // texel 68 is in column 1, row 1, and the even sum makes it light.
        const bool dark = ((i % 16) / 4 + (i / 16) / 4) % 2 != 0;
        checker[4 * i] = dark ? 40 : 230;
        checker[4 * i + 1] = dark ? 90 : 200;
        checker[4 * i + 2] = dark ? 160 : 60;
        checker[4 * i + 3] = 255;
    }
    context->CreateSquareTextureInSlot(1, 16, checker.data(), 16, 0);
    CObject3D sphere, box;
    sphere.MakeSphere(1.0f, 16);
    box.MakeBox(1.3f, 1.3f, 1.3f);
    box.ComputeVertexNormalsAll();
    for (CObject3D* mesh : { &sphere, &box }) {
        for (int i = 0; i < mesh->vertexCount; ++i) {
            float* c = mesh->vertices[i].color;
            c[0] = 1.0f, c[1] = 0.8f, c[2] = 0.6f, c[3] = 1.0f;
        }
    }
    Matrix4x4 world;
    world.RotateRadians(0.4f, 0.6f, 0.0f);
    D3DMATRIX projection = {};
    // A projection without perspective: x and y shrink by 1 / 1.6 = 0.625, so points up to 1.6
    // from the centre stay in view. Depth becomes 0.1 z + 0.5, which puts z from -5 to 5 into the
    // range 0 to 1.
    projection._11 = projection._22 = 1.0f / 1.6f;
    projection._33 = 0.1f;
    projection._43 = 0.5f;
    projection._44 = 1.0f;
    IDirect3DDevice9* device = context->device;
    device->SetTransform(D3DTS_WORLD, (const D3DMATRIX*)&world);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // SetUp turned depth testing and culling off. A closed solid needs the depth test here, or its
    // far side could paint over the near one, depending on triangle order.
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_AMBIENT, 0);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{ 1, 1, 1, 1 };
    light.Direction = D3DVECTOR{ 0.3f, -0.5f, 0.8f };
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL9 white = {};
    white.Diffuse = white.Ambient = white.Specular = D3DCOLORVALUE{ 1, 1, 1, 1 };
    white.Power = 20.0f;
    const struct {
        // The flags given to CreateFromMesh and the vertex layout they must lead to.
        int flags, layout;
    } layouts[] = { { 0x3, 2 }, { 0x87, 3 }, { 0xC7, 4 }, { 0x85, 1 }, { 0x8D, 5 } };
    for (CObject3D* mesh : { &sphere, &box }) {
        for (const auto& l : layouts) {
            CRenderObject* o = new CRenderObject();
            objects.push_back(o);
            o->AttachContext(context);
            o->CreateFromMesh(mesh, l.flags);
            ASSERT_EQ(o->layout, l.layout);
            // Only layout 5 is lit by the device. Its flags are the ones here with the 0x8 bit,
            // which stands for normals, and the material supplies its surface colours.
            device->SetRenderState(D3DRS_LIGHTING, l.layout == 5 ? TRUE : FALSE);
            device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
            device->SetMaterial(&white);
            std::vector<uint32_t> pictures[2];
            // Round 0 draws straight through the device and round 1 through DrawCurrentObject.
            // Both start from the same bound textures and a fresh colour and depth clear, so that
            // nothing from round 0 shows in the second picture.
            for (int through = 0; through < 2; ++through) {
                context->BindTexture(1);
                context->BindTextureStage1(NO_TEXTURE_BOUND);
                device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
                if (through == 0) {
                    if (l.layout == 2) {
                        // Flags 0x3 lack the 0x4 bit for texture coordinates, so the direct draw
                        // has to take the texture away itself.
                        device->SetTexture(0, nullptr);
                    }
                    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
                    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
                    device->SetFVF(GetVertexFormat(o->layout));
                    device->SetStreamSource(0, o->vertexBuffer, 0, (UINT)o->stride);
                    device->SetIndices(o->indexBuffer);
                    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (UINT)o->drawVertexCount, 0,
                        (UINT)o->drawIndexCount / 3);
                } else {
                    Draw(o);
                }
                pictures[through] = ReadBackBuffer(context, 64, 64);
            }
            ASSERT_EQ(pictures[0].size(), pictures[1].size());
            int differing = 0, drawn = 0;
            for (size_t i = 0; i < pictures[0].size(); ++i) {
                // Counts pixels whose colours are further apart than a tolerance of 3, which
                // absorbs rounding differences between the two paths.
                differing += !NearColour(pictures[0][i], pictures[1][i], 3);
                drawn += pictures[0][i] != 0;
            }
            // Guards against a hollow success: two black pictures would also be equal. More than
            // 500 of the 4096 pixels must be painted.
            EXPECT_GT(drawn, 500) << "layout " << l.layout;
            EXPECT_EQ(differing, 0) << "layout " << l.layout;
        }
    }
    device->LightEnable(0, FALSE);
    sphere.Free();
    box.Free();
}

TEST_F(DrawCurrentObjectTest, BatchesAreDrawnLayerByLayerWithTheirBlending)
{
    SolidTexture(1, 8, 100, 0, 0);
    SolidTexture(2, 8, 0, 200, 0, 128, TEXTURE_FLAG_ALPHA);
    SolidTexture(3, 8, 0, 0, 200, 128, TEXTURE_FLAG_ALPHA);
    struct Case {
        // The variable "d" decides which layers appear. With 1 all three do: red 100 is halved to
        // 50 under the green, green gives 200 x 0.5 = 100, and blue adds 200 x 0.5 = 100, so
        // 0x326464. With 0 only the opaque red stays, and with 2 the red is left out.
        int d;
        uint32_t expected;
    };
    // Opaque red, then green half blended over it, then blue half added.
    const Case cases[] = {
        { 1, 0x326464u },
        { 0, 0x640000u },
        { 2, 0x006464u },
    };
    for (const Case& c : cases) {
        CRenderObject* quads = MakeQuads(0x6, 3);
        // Makes the draw go through drawBatches instead of drawing the object as a whole.
        quads->alternatePath = 1;
        // Listed out of layer order; the additive batch gives no vertex range.
        quads->drawBatches.Append(DrawBatch{ 12, 18, 8, -1, 3, 0, 0, 0, 2, 0 });
        // The second quad owns indices 6 to 11 and vertices 4 to 7, so the ranges 6, 12 and 4, 8
        // end one past the last. The 2 after them is the texture slot and the 1 near the end is
        // the layer.
        quads->drawBatches.Append(DrawBatch{ 6, 12, 4, 8, 2, 0, 0, 0, 1, 0 });
        quads->drawBatches.Append(DrawBatch{ 0, 6, 0, 4, 1, 0, 0, 0, 0, 0 });
        context->SetVariable("d", c.d);
        context->ClearFrame();
        Draw(quads);
        EXPECT_TRUE(NearColour(Centre(), c.expected, 10)) << std::hex << "d " << c.d << " got " << Centre();
    }
}

TEST_F(DrawCurrentObjectTest, ScriptedBatchesBindEachBatchTextureToTheEffect)
{
    // Two glyph quads side by side, each batch with its own texture, drawn through the 3D-text
    // script: the batch texture reaches the effect's "tex" parameter.
    SolidTexture(1, 8, 200, 0, 0);
    SolidTexture(2, 8, 0, 0, 200);
    SolidTexture(3, 8, 0, 200, 0);
    // With two quads and a spread of 1 the shifts are -0.5 and 0.5, so the glyphs fill pixels 0 to
    // 32 and 32 to 64, and the samples at 16 and 48 hit their middles.
    CRenderObject* glyphs = MakeQuads(0x8 | 0x4, 2, 1.0f);
    ASSERT_EQ(glyphs->AttachShader(TEXT3D_TEXTURED_SCRIPT), nullptr);
    // Directs the batch textures to the effect parameter called "tex", the one this script
    // samples.
    glyphs->UseTexParameterName();
    glyphs->alternatePath = 1;
    glyphs->drawBatches.Append(DrawBatch{ 0, 6, 0, 4, 1, 0, 0, 0, 0, 0 });
    glyphs->drawBatches.Append(DrawBatch{ 6, 12, 4, 8, 2, 0, 0, 0, 0, 0 });
    // A green texture that neither batch uses. It must not show in the picture, and it must be
    // back in stage 0 after the draw.
    context->BindTexture(3);
    glyphs->UpdateWorld();
    glyphs->UpdateViewProj();
    glyphs->SetEffectVector("alpha", 1.0f, 1.0f, 1.0f);
    glyphs->SetEffectVector("color", 1.0f, 1.0f, 1.0f);
    context->device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Draw(glyphs);
    EXPECT_RGB(Pixel(16, 32), 0xC80000u);
    EXPECT_RGB(Pixel(48, 32), 0x0000C8u);
    EXPECT_EQ(glyphs->keptTextureCount, 0);
    EXPECT_EQ(context->boundTexture[0], 3);
    IDirect3DBaseTexture9* stage = nullptr;
    context->device->GetTexture(0, &stage);
    EXPECT_EQ(stage, context->textures->GetTexture(3)->texture);
    if (stage != nullptr) {
        // GetTexture on the device adds a reference, which the caller has to give back.
        stage->Release();
    }
}

TEST_F(DrawCurrentObjectTest, TweenedObjectBlendsItsTwoKeyFrames)
{
    // The main buffer holds the quad on the left half, frame 0 the same quad on the right half.
    SolidTexture(1, 8, 200, 100, 50);
    CRenderObject* o = new CRenderObject();
    objects.push_back(o);
    // 0x80000 marks the object as tweened, on top of normals and coordinates. The last argument of
    // Create is the number of extra key frames.
    o->flags = 0x8 | 0x4 | 0x80000;
    o->AttachContext(context);
    o->Create(4, 6, 1);
    ASSERT_EQ(o->layout, 5);
    // Round -1 fills the main buffer and round 0 fills key frame 0. The same setters write to
    // whichever buffer is locked, so each lock is paired with its own unlock.
    for (int frame = -1; frame <= 0; ++frame) {
        if (frame < 0) {
            o->Lock();
        } else {
            o->LockFrame(frame);
        }
        const float shift = frame < 0 ? -0.5f : 0.5f;
        for (int k = 0; k < 4; ++k) {
            o->SetVertexPosition(k, kQuad[k][0] + shift, kQuad[k][1], 0.5f);
            o->SetVertexNormal(k, 0.0f, 0.0f, -1.0f);
            o->SetVertexTexCoord(k, 0.5f, 0.5f);
        }
        if (frame < 0) {
            o->Unlock();
        } else {
            o->UnlockFrame();
        }
    }
    o->LockIndices();
    o->SetTriangle(0, 0, 1, 2);
    o->SetTriangle(1, 0, 2, 3);
    o->UnlockIndices();
    context->BindTexture(1);
    struct Case {
        float t;
        uint32_t left, middle, right;
    };
    // The blended shift is -0.5 + t. At 0 the quad covers pixels 0 to 32 with the right edge left
    // out, at 0.5 it covers 16 to 48, and at 1 it covers 32 to 64 with the left edge included.
    // That is why the middle pixel is empty at 0 but painted at 1.
    const Case cases[] = {
        { 0.0f, 0xC86432u, 0x000000u, 0x000000u },
        { 0.5f, 0x000000u, 0xC86432u, 0x000000u },
        { 1.0f, 0x000000u, 0xC86432u, 0xC86432u },
    };
    for (const Case& c : cases) {
        o->tweenFactor = c.t;
        context->ClearFrame();
        Draw(o);
        EXPECT_RGB(Pixel(4, 32), c.left) << c.t;
        EXPECT_RGB(Pixel(32, 32), c.middle) << c.t;
        EXPECT_RGB(Pixel(60, 32), c.right) << c.t;
    }
    // Chosen frames the object does not have are its main buffer: frame 5 of one, and frame 0
    // of an object made without frames.
    o->flags |= 0x1000000;
    o->tweenFrameA = 0;
    // With the factor at 1 only frame B counts. The object has a single frame, so number 5 falls
    // back to the main buffer and the quad appears on the left.
    o->tweenFrameB = 5;
    o->tweenFactor = 1.0f;
    context->ClearFrame();
    Draw(o);
    EXPECT_RGB(Pixel(4, 32), 0xC86432u);
    EXPECT_RGB(Pixel(60, 32), 0x000000u);
    CRenderObject* plain = new CRenderObject();
    objects.push_back(plain);
    plain->flags = 0x8 | 0x4 | 0x80000;
    plain->AttachContext(context);
    plain->Create(4, 6, 0);
    plain->Lock();
    for (int k = 0; k < 4; ++k) {
        plain->SetVertexPosition(k, kQuad[k][0] - 0.5f, kQuad[k][1], 0.5f);
        plain->SetVertexNormal(k, 0.0f, 0.0f, -1.0f);
        plain->SetVertexTexCoord(k, 0.5f, 0.5f);
    }
    plain->Unlock();
    plain->LockIndices();
    plain->SetTriangle(0, 0, 1, 2);
    plain->SetTriangle(1, 0, 2, 3);
    plain->UnlockIndices();
    // Main buffer blended with main buffer gives the same positions at any factor, so even halfway
    // the quad stays on the left.
    plain->tweenFactor = 0.5f;
    context->ClearFrame();
    Draw(plain);
    EXPECT_RGB(Pixel(4, 32), 0xC86432u);
}

TEST_F(DrawCurrentObjectTest, TwoTexturePairsAreCombinedByTheStageOperations)
{
    SolidTexture(1, 8, 100, 50, 0);
    SolidTexture(2, 8, 128, 255, 255);
    CRenderObject* quad = MakeQuads(0x40 | 0x6, 1);   // two texture pairs: layout 4
    ASSERT_EQ(quad->layout, 4);
    // Locked again to replace the white that MakeQuads wrote; added to a texture, white would
    // saturate to white and hide the sum.
    quad->Lock();
    for (int v = 0; v < 4; ++v) {
        quad->SetVertexColor(v, 0.25f, 0.25f, 0.25f, 1.0f);
    }
    quad->Unlock();
    context->BindTexture(1);
    context->BindTextureStage1(2);
    // Stage 0 adds the vertex colour, stage 1 multiplies by the second texture.
    context->stageOp0 = D3DTOP_ADD;
    context->stageOp1 = D3DTOP_MODULATE;
    Draw(quad);
    // The test does not call CreateCombineEffect, so slot 2 must have been filled by the time the
    // draw is done.
    ASSERT_NE(context->builtInEffects[2], nullptr);
    // A vertex colour of 0.25 is about 64. Stage 0 gives 100 + 64, 50 + 64, 0 + 64 = 164, 114, 64,
    // and stage 1 scales red by 128 / 255 to 82, which makes 0x52, 0x72, 0x40.
    EXPECT_RGB(Centre(), 0x527240u);
    EXPECT_EQ(context->savedStageTextures[0], nullptr);
}

TEST_F(DrawCurrentObjectTest, EnvironmentMappedObjectsAreLitByDirectionOrByNearestLight)
{
    // The object's own texture (stage 1) lit by the light direction, plus the environment map
    // (stage 0). "K" 0: the light comes from the origin towards the object, straight at the
    // quad. "K" 1: from the nearest light, none at first, then one straight in front.
    SolidTexture(1, 8, 100, 50, 20);
    SolidTexture(2, 8, 20, 40, 60);
    const uint32_t both = 0x735849u;     // the two textures added (as 16-bit textures hold them)
    // The stage 0 texture alone: 100, 50, 20 are held as 99, 48, 16 in 16 bits. The sum above
    // follows the same way; its red is 99 + 16 = 115 = 0x73.
    const uint32_t envOnly = 0x633010u;
    struct Case {
        int k;
        bool light;
        uint32_t expected;
    };
    const Case cases[] = { { 0, false, both }, { 1, false, envOnly }, { 1, true, both } };
    for (const Case& c : cases) {
        CRenderObject* quad = MakeQuads(0x800 | 0x8 | 0x4, 1);
        quad->envMapOrigin = Vector3{ 0.0f, 0.0f, -1.0f };
        context->SetVariable("K", c.k);
        // In front of the quad, on the side its normals face. The position is set even while the
        // light is off, so the last two cases differ only in the enabled flag.
        context->lights[0].position[2] = -10.0f;
        context->lights[0].enabled = c.light ? 1 : 0;
        context->BindTexture(1);
        context->BindTextureStage1(2);
        context->ClearFrame();
        Draw(quad);
        EXPECT_RGB(Centre(), c.expected);
        // The same direction is expected in all three cases, the unlit one included, so the colour
        // check is what tells lit from unlit.
        EXPECT_EQ(quad->envMapLightDirection.z, -1.0f);
    }
    EXPECT_TRUE(context->envMapEffectsCreated);
}

TEST_F(DrawCurrentObjectTest, NearestLightIsAmongTheFirst64SwitchedOn)
{
    const auto place = [&](int slot, float x, uint8_t enabled) {
        context->lights[slot].position[0] = x;
        context->lights[slot].enabled = enabled;
    };
    // No light is on yet, and -1 stands for none.
    EXPECT_EQ(context->FindNearestLight(0, 0, 0), -1);
    // Nearest of all at distance 1, but slot 70 lies past the first 64 and must be passed over.
    place(70, 1.0f, 1);
    place(7, 5.0f, 1);
    // Slots 3 and 7 are equally far from the origin, and the lower slot wins the tie. The first
    // argument of FindNearestLightExcept is the slot to skip, so leaving out 3 gives 7.
    place(3, -5.0f, 1);
    place(4, 0.5f, 2);   // only exactly 1 counts as switched on
    EXPECT_EQ(context->FindNearestLight(0, 0, 0), 3);
    EXPECT_EQ(context->FindNearestLightExcept(3, 0, 0, 0), 7);
    EXPECT_EQ(context->FindNearestLightExcept(3, 4, 0, 0), 7);
}

TEST_F(DrawCurrentObjectTest, EffectTexturesGoThroughStageZero)
{
    SolidTexture(1, 8, 10, 20, 30);
    CRenderObject* quad = MakeQuads(0x8 | 0x4, 1);
    ASSERT_EQ(quad->AttachShader(TEXT3D_TEXTURED_SCRIPT), nullptr);
    context->BindTexture(1);
    IDirect3DBaseTexture9* stage = nullptr;
    context->device->GetTexture(0, &stage);
    // An empty slot, and "nothing bound", leave stage 0 alone but still hand its texture over.
    quad->SetEffectTexture("tex", 5);
    quad->SetEffectTexture("tex", NO_TEXTURE_BOUND);
    EXPECT_EQ(quad->keptTextureCount, 2);
    EXPECT_EQ(quad->keptTextures[0], stage);
    EXPECT_EQ(quad->keptTextures[1], stage);
    // Beyond six kept references the texture still reaches the effect.
    for (int k = 0; k < 6; ++k) {
        // Two references are already kept, so these six calls make eight in all while the count
        // stops at 6.
        quad->SetEffectTexture("tex", 1);
    }
    EXPECT_EQ(quad->keptTextureCount, 6);
    IDirect3DBaseTexture9* given = nullptr;
    quad->effect->GetTexture("tex", &given);
    EXPECT_EQ(given, stage);
    if (given != nullptr) {
        given->Release();
    }
    stage->Release();
    // Drawing lets the kept references go, which leaves the list empty for the lightmap part
    // below.
    Draw(quad);
    EXPECT_EQ(quad->keptTextureCount, 0);

    // A lightmap page reaches the effect through stage 0, which then shows the bound texture again.
    context->CreateLightmapPage(2);
    const CTexture* page = context->lightmapPages->GetTexture(2);
    ASSERT_NE(page, nullptr);
    quad->SetEffectLightmapTexture("tex", 2);
    // An assertion rather than an expectation, because the next line reads the first kept entry.
    ASSERT_EQ(quad->keptTextureCount, 1);
    EXPECT_EQ(quad->keptTextures[0], page->texture);
    IDirect3DBaseTexture9* after = nullptr;
    context->device->GetTexture(0, &after);
    EXPECT_EQ(after, context->textures->GetTexture(1)->texture);
    if (after != nullptr) {
        after->Release();
    }
    Draw(quad);
}

TEST_F(DrawCurrentObjectTest, EffectVectorsAndPassHooks)
{
    CRenderObject* quad = MakeQuads(0x8 | 0x4, 1);
    ASSERT_EQ(quad->AttachShader(TEXT3D_RAYS_SCRIPT), nullptr);
    // SetEffectVector stores w 0 and SetEffectPoint stores w 1. With row vectors only a w of 1
    // picks up the translation row of a matrix, so directions and positions need different calls.
    quad->SetEffectVector("light", 4.0f, 5.0f, 6.0f);
    D3DXVECTOR4 v = {};
    quad->effect->GetVector("light", &v);
    EXPECT_EQ(v.x, 4.0f);
    EXPECT_EQ(v.w, 0.0f);
    quad->SetEffectPoint("light", 1.0f, 1.0f, 1.0f);
    quad->effect->GetVector("light", &v);
    EXPECT_EQ(v.w, 1.0f);

    RenderPassHooks hooks;
    // With no items and no hooks set, Run returns true.
    EXPECT_TRUE(hooks.Run(quad, 1, 2, 0));
    // Static so that the hooks below can use it without capturing anything. It is cleared because
    // a repeated run of the test would find the old entries.
    static std::vector<int> calls;
    calls.clear();
    hooks.SetItemHook1([](CRenderObject*, int item, int texture) { calls.push_back(item * 100 + texture); });
    hooks.SetItemHook4([](CRenderObject*, int item, int texture) { calls.push_back(-(item * 100 + texture)); });
    // The answer of this hook becomes the result of Run: level 0 gives false and level 7 gives
    // true.
    hooks.SetFinalHook([](CRenderObject*, int, int, int level) { return level == 7; });
    hooks.AddItem(1);
    hooks.AddItem(2);
    EXPECT_FALSE(hooks.Run(quad, 5, 6, 0));
    EXPECT_TRUE(hooks.Run(quad, 5, 6, 7));
    // For each item hook 1 gets the first texture number and hook 4 the second: item 1 gives 105
    // and -106, item 2 gives 205 and -206. The sequence appears twice because the run that
    // returned false called the item hooks as well.
    EXPECT_EQ(calls, (std::vector<int>{ 105, -106, 205, -206, 105, -106, 205, -206 }));
    hooks.Reset();
    EXPECT_EQ(hooks.itemCount, 0);
    EXPECT_EQ(hooks.reserved0, -1);
}

TEST_F(DrawCurrentObjectTest, EffectMatricesComeFromTheDeviceAndElementsByName)
{
    // The rays script with one matrix and one vector named as array elements.
    std::string script = TEXT3D_RAYS_SCRIPT;
    // The marker with its line break is 10 characters long, so the new declarations start on the
    // line right after it.
    script.insert(script.find("[DEFINES]\n") + 10, "\tMATRIX bone2;\n\tVECTOR light3;\n");
    CRenderObject* quad = MakeQuads(0x8 | 0x4, 1);
    ASSERT_EQ(quad->AttachShader(script.c_str()), nullptr);
    D3DXMATRIX world, view, projection;
    D3DXMatrixTranslation(&world, 1.0f, 2.0f, 3.0f);
    D3DXMatrixScaling(&view, 2.0f, 3.0f, 4.0f);
    D3DXMatrixTranslation(&projection, 0.0f, 0.0f, 5.0f);
    IDirect3DDevice9* device = context->device;
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    const auto Read = [&](const char* name) {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        quad->effect->GetMatrix(name, &m);
        return m;
    };
    // Row vectors: the world is applied first, then the view, then the projection.
    quad->UpdateWorld();
    EXPECT_EQ(Read("WORLD")._41, 1.0f);
    quad->UpdateViewProj();
    const D3DXMATRIX viewProjection = Read("VIEWPROJ");
    EXPECT_EQ(viewProjection._11, 2.0f);
    // The translation of 5 comes after the scaling and stays 5; multiplied in the opposite order
    // it would become 5 x 4 = 20.
    EXPECT_EQ(viewProjection._43, 5.0f);
    quad->SetWorldViewProjMatrix("WORLD");
    const D3DXMATRIX all = Read("WORLD");
    // The world translation 1, 2, 3 is scaled by 2, 3, 4 to 2, 6, 12, and the projection then adds
    // 5 to z. This call overwrites the plain world matrix stored in the same parameter.
    EXPECT_EQ(all._41, 2.0f);
    EXPECT_EQ(all._42, 6.0f);
    EXPECT_EQ(all._43, 12.0f + 5.0f);

    Matrix4x4 bone;
    bone.SetIdentity();
    bone.m[3][0] = 9.0f;
    // The name and the number are joined, so this reaches the parameter "bone2". Row 3, column 0
    // of the matrix arrives as _41, the x translation.
    quad->SetEffectMatrixElement("bone", 2, bone);
    EXPECT_EQ(Read("bone2")._41, 9.0f);
    quad->SetEffectVectorElement("light", 3, 1.0f, 2.0f, 3.0f);
    D3DXVECTOR4 v = {};
    quad->effect->GetVector("light3", &v);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.w, 0.0f);
    quad->SetEffectScalar("light3", 7.0f);
    quad->effect->GetVector("light3", &v);
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(v.z, 7.0f);
    // The scalar goes to x and z alike, but w is expected to remain 0.
    EXPECT_EQ(v.w, 0.0f);
}

}  // namespace

TEST_F(DrawCurrentObjectTest, ABatchWhoseRangeDoesNotFitDrawsNothing)
{
    SolidTexture(1, 8, 100, 0, 0);
    struct Case {
        // The object has six indices. The first batch covers exactly these and shows that the
        // setup paints; the others start below zero, end before they start, or run to index 600.
        DrawBatch batch;
        uint32_t expected;
    };
    // Ranges that do not fit the object (as a stale batch may name) draw nothing and harm nothing.
    const Case cases[] = {
        { DrawBatch{ 0, 6, 0, 4, 1, 0, 0, 0, 0, 0 }, 0x640000u },
        { DrawBatch{ -3, 6, 0, 4, 1, 0, 0, 0, 0, 0 }, 0x000000u },
        { DrawBatch{ 6, 0, 0, 4, 1, 0, 0, 0, 0, 0 }, 0x000000u },
        { DrawBatch{ 0, 600, 0, 4, 1, 0, 0, 0, 0, 0 }, 0x000000u },
    };
    for (const Case& c : cases) {
        CRenderObject* quad = MakeQuads(0x6, 1);
        quad->alternatePath = 1;
        quad->drawBatches.Append(c.batch);
        context->ClearFrame();
        Draw(quad);
        EXPECT_TRUE(NearColour(Centre(), c.expected, 10)) << std::hex << c.batch.firstIndex << " got " << Centre();
    }
}
