// Render objects: layouts, the initial vertex contents, setters, locks and release, and the
// registry that carries objects through a device reset.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render_test_context.h"
#include "renderer/render_object.h"
#include "shaderscript/shader_compiler.h"

namespace {

// Checks how a render object turns its flags into a vertex layout, keeps system copies beside its
// device buffers, and comes through locks, release and device loss. The usual path is to set the
// flags, call Create, write through setters between a lock and its unlock, then read back through
// VertexBytes, the copies or drawn pixels. Two pieces of state are global:
// g_HardwareVertexProcessing, which tests relying on system copies set before Create, and the
// registry, which holds pointers to objects that here live on the stack.
class RenderObjectTest : public RenderTest {
protected:
    void SetUp() override { Open(64, 64); }

    // Bytes of one vertex as the buffer holds them.
    std::vector<uint8_t> VertexBytes(CRenderObject* o, int vertex)
    {
        // Reading takes a lock of its own, so the caller must have unlocked first. On an object
        // whose lock discards, the bytes are those restored from the kept copy, not whatever was
        // last written straight into the buffer.
        o->Lock();
        // The range is copied out before Unlock, because lockedVertices is valid only while the
        // lock is held.
        std::vector<uint8_t> bytes(o->lockedVertices + vertex * o->stride, o->lockedVertices + (vertex + 1) * o->stride);
        o->Unlock();
        return bytes;
    }
};

// One row of expectations: the flags given to Create, then the layout number, the bytes per vertex
// and the Direct3D vertex format that must follow from them.
struct LayoutCase {
    int flags;
    int layout;
    int stride;
    DWORD fvf;
};

} // namespace

TEST_F(RenderObjectTest, FlagsSelectLayoutStrideAndFormat)
{
    // Strides add up from the fields. Layout 9 has position 12, normal 12, colour 4 and four
    // coordinate pairs 32, which makes 60. Flag 0x8000 adds 32 to the layout number and 20 bytes
    // of blend data to the stride, so layout 3 with 24 bytes becomes layout 35 with 44. Flags 0
    // and 0x4 share a stride and format yet are different layouts.
    const LayoutCase cases[] = {
        {0, 0, 24, 0x142},
        {0x4, 1, 24, 0x142},
        {0x2, 2, 16, 0x42},
        {0x2 | 0x4, 3, 24, 0x142},
        {0x40 | 0x6, 4, 32, 0x242},
        {0x8 | 0x4, 5, 32, 0x112},
        {0x200 | 0x87, 6, 32, 0x242},
        {0x400 | 0x8, 7, 40, 0x342},
        {0x400 | 0x40000 | 0x8, 9, 60, 0x452},
        {0x8000 | 0x2 | 0x4, 35, 44, 0x114E},
        {0x8000 | 0x2, 34, 36, 0x104E},
        {0x8000 | 0x8 | 0x4, 37, 52, 0x111E},
        {0x8000 | 0x400 | 0x8, 39, 60, 0x134E},
        {0x8000 | 0x400 | 0x40000 | 0x8, 41, 80, 0x145E},
    };
    for (const LayoutCase& c : cases) {
        CRenderObject o;
        // The flags go in before Create, which derives layout and stride from them.
        o.flags = c.flags;
        o.Create(3, 3);
        EXPECT_EQ(o.layout, c.layout) << std::hex << c.flags;
        EXPECT_EQ(o.stride, c.stride) << std::hex << c.flags;
        EXPECT_EQ(GetVertexFormat(o.layout), c.fvf) << std::hex << c.flags;
        o.Release();
    }
    // Sizes for layouts the table above does not reach. Layout 40 is layout 8 plus the 20 blend
    // bytes, 44 + 20 = 64; numbers that name no layout, such as 11 and 42, give 0.
    EXPECT_EQ(GetVertexSize(8), 44);
    EXPECT_EQ(GetVertexSize(10), 52);
    EXPECT_EQ(GetVertexSize(40), 64);
    EXPECT_EQ(GetVertexSize(11), 0);
    EXPECT_EQ(GetVertexSize(42), 0);
}

TEST_F(RenderObjectTest, NewVerticesAreOpaqueWhiteAndSkinsStartUnweighted)
{
    CRenderObject coloured;
    coloured.flags = 0x8000 | 0x2 | 0x4;
    coloured.Create(2, 3);
    std::vector<uint8_t> v = VertexBytes(&coloured, 1);
    uint32_t colour;
    // In layout 35 the position takes bytes 0 to 11 and the blend data 12 to 31, so the colour
    // starts at 32. The loop below covers the 20 blend bytes in between.
    memcpy(&colour, &v[32], 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(v[12 + k], 0) << k;

    // Layout 5 has no colour: the bytes after the normal stay as the buffer began.
    CRenderObject lit;
    lit.flags = 0x8 | 0x4;
    lit.Create(2, 3);
    v = VertexBytes(&lit, 0);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(v[k], 0) << k;
    coloured.Release();
    lit.Release();
}

TEST_F(RenderObjectTest, SettersWriteTheirFieldAndLeaveLayoutsWithoutItAlone)
{
    CRenderObject o;
    // These flags give layout 9, which has a normal, a colour and all four coordinate pairs, so
    // each setter called below has a field to write.
    o.flags = 0x400 | 0x40000 | 0x8;
    o.Create(4, 6);
    o.Lock();
    o.SetVertexPosition(2, 1, 2, 3);
    o.SetVertexNormal(2, 0, 0, 1);
    o.SetVertexColor(2, 1.0f, 0.5f, 0.25f, 0.0f);
    o.SetVertexTexCoord(2, 0.1f, 0.2f);
    o.SetVertexTexCoord2(2, 0.3f, 0.4f);
    o.SetVertexTexCoord3(2, 0.5f, 0.6f);
    o.SetVertexTexCoord4(2, 0.7f, 0.8f);
    o.Unlock();
    const std::vector<uint8_t> v = VertexBytes(&o, 2);
    float f[15];
    memcpy(f, v.data(), 60);
    const float expected[] = {1, 2, 3, 0, 0, 1};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(f[k], expected[k]) << k;
    uint32_t colour;
    memcpy(&colour, &v[24], 4);
    // The colour is packed as alpha, red, green, blue, and fractions are cut off rather than
    // rounded: 0.5 * 255 = 127.5 gives 7F and 0.25 * 255 = 63.75 gives 3F.
    EXPECT_EQ(colour, 0x00FF7F3Fu);
    const float pairs[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    // Float 6 holds the colour's bits, so the coordinate pairs start at float 7, byte 28.
    for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(f[7 + k], pairs[k]) << k;
    o.Release();

    // Fields a layout lacks: colour of layout 5, uv0 of layout 2, uv1 of layout 3, a normal in a
    // layout without one (flag 0x8 with layout 7), and blend data of an unskinned object.
    struct Missing {
        // Each row pairs flags with one write that must change nothing. The last row differs from
        // the rest: its layout has the field, but vertex 7 lies outside an object made with a
        // single vertex.
        int flags;
        void (*write)(CRenderObject*);
    } const missing[] = {
        {0x8 | 0x4, [](CRenderObject* r) { r->SetVertexColor(0, 0.2f, 0.2f, 0.2f, 0.2f); }},
        {0x2, [](CRenderObject* r) { r->SetVertexTexCoord(0, 0.5f, 0.5f); }},
        {0x2 | 0x4, [](CRenderObject* r) { r->SetVertexTexCoord2(0, 0.5f, 0.5f); }},
        {0x400 | 0x8, [](CRenderObject* r) { r->SetVertexNormal(0, 0.5f, 0.5f, 0.5f); }},
        {0x2 | 0x4, [](CRenderObject* r) { r->SetVertexBlendWeight(0, 1, 0.5f); }},
        {0x2 | 0x4, [](CRenderObject* r) { r->SetVertexTexCoord(7, 0.5f, 0.5f); }},
    };
    for (const Missing& m : missing) {
        CRenderObject r;
        r.flags = m.flags;
        r.Create(1, 3);
        const std::vector<uint8_t> before = VertexBytes(&r, 0);
        r.Lock();
        m.write(&r);
        r.Unlock();
        // The whole vertex is compared, so a write that landed in a neighbouring field would show
        // up as well.
        EXPECT_EQ(VertexBytes(&r, 0), before) << std::hex << m.flags;
        r.Release();
    }
}

TEST_F(RenderObjectTest, DiscardingLockRestoresTheKeptCopy)
{
    // Set before Create, so that the object gets the system copy that the assertion below
    // requires.
    g_HardwareVertexProcessing = 1;
    CRenderObject o;
    o.flags = 0x6;
    o.Create(3, 3);
    ASSERT_NE(o.vertexCopy, nullptr);
    o.Lock();
    // The setter's value has to reach the kept copy as well as the locked buffer, since the copy
    // is all that survives the next lock.
    o.SetVertexTexCoord(1, 0.25f, 0.75f);
    // A write straight into the buffer is not kept: the next lock discards it.
    memset(o.lockedVertices, 0xAB, 12);
    o.Unlock();
    const std::vector<uint8_t> v = VertexBytes(&o, 1);
    float uv[2];
    // Layout 3 puts the coordinates at byte 16, after 12 bytes of position and 4 of colour.
    memcpy(uv, &v[16], 8);
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.75f);
    // Vertex 0 was never set through a setter, so its copy still holds the initial zero and the AB
    // bytes are gone.
    EXPECT_EQ(VertexBytes(&o, 0)[0], 0);

    // Static objects lock without discarding and keep direct writes.
    CRenderObject s;
    s.flags = 0x6 | 0x200000;
    s.Create(3, 3);
    EXPECT_EQ(s.dynamic, 0);
    s.Lock();
    memset(s.lockedVertices, 0xAB, 4);
    s.Unlock();
    EXPECT_EQ(VertexBytes(&s, 0)[0], 0xAB);
    o.Release();
    s.Release();
}

TEST_F(RenderObjectTest, FramesAndIndicesKeepTheirOwnCopies)
{
    g_HardwareVertexProcessing = 1;
    CRenderObject o;
    o.flags = 0x80000 | 0x8 | 0x4;
    o.Create(2, 3, 2);
    ASSERT_EQ(o.frameCount, 2);
    // While a frame is locked, the setters write to that frame instead of the base vertices;
    // UnlockFrame returns currentFrame to -1.
    o.LockFrame(1);
    EXPECT_EQ(o.currentFrame, 1);
    o.SetVertexPosition(1, 5, 6, 7);
    o.UnlockFrame();
    EXPECT_EQ(o.currentFrame, -1);
    EXPECT_EQ(o.lockedVertices, nullptr);
    // With two frames the valid numbers are 0 and 1. The loop tries the first number past the end
    // and a negative one; both must leave nothing locked.
    for (const int outside : {2, -1}) {
        o.LockFrame(outside);
        EXPECT_EQ(o.currentFrame, -1) << outside;
        EXPECT_EQ(o.lockedVertices, nullptr) << outside;
    }
    float p[3];
    // Layout 5 has a stride of 32, so byte 32 is the start of vertex 1. The frame's copy has the
    // new z of 7, while the base copy read next still has 0.
    memcpy(p, o.frameCopies[1] + 32, 12);
    EXPECT_FLOAT_EQ(p[2], 7.0f);
    memcpy(p, o.vertexCopy + 32, 12);
    EXPECT_FLOAT_EQ(p[2], 0.0f);

    o.LockIndices();
    o.SetTriangle(0, 2, 1, 0);
    // Triangle 1 would need indices 3 to 5, but the object was made with three.
    o.SetTriangle(1, 9, 9, 9); // past the index count: ignored
    o.UnlockIndices();
    EXPECT_EQ(o.lockedIndices, nullptr);
    EXPECT_EQ(o.indexCopy[0], 2u);
    EXPECT_EQ(o.indexCopy[2], 0u);

    // Creating again replaces the buffers and copies (the leak check at exit would see them).
    o.Create(2, 3, 2);
    EXPECT_EQ(o.frameCount, 2);

    CRenderObject none;
    none.flags = 0x4;
    none.Create(2, 3, 2); // frames only with flag 0x80000
    EXPECT_EQ(none.frameCount, 0);
    none.LockFrame(0);
    EXPECT_EQ(none.currentFrame, -1);
    o.Release();
    none.Release();
}

TEST_F(RenderObjectTest, ReleaseEmptiesTheObjectAndSparesABorrowedShader)
{
    CRenderObject lender;
    lender.flags = 0x4 | 0x4000;
    lender.Create(3, 3);
    lender.compiler = new CShaderCompiler();
    CRenderObject borrower;
    borrower.flags = 0x4;
    borrower.Create(3, 3);
    borrower.compiler = lender.compiler;
    // This mark leaves ownership with the lender: both objects point at one compiler, and
    // releasing the borrower must not delete it.
    borrower.borrowedShader = 1;
    borrower.flags |= 0x4000;
    // The name and the remap table below are heap blocks handed over to the object. The test does
    // not free them, so Release has to.
    borrower.parameterNames[1] = strdup("tex");
    borrower.drawBatches.Append(DrawBatch{0, 3, 0, 3, 1, 0, 0, 0, 0, 0});
    borrower.vertexRemap = (int32_t*)malloc(12);
    borrower.Release();
    EXPECT_EQ(borrower.vertexBuffer, nullptr);
    EXPECT_EQ(borrower.indexBuffer, nullptr);
    EXPECT_EQ(borrower.vertexCopy, nullptr);
    EXPECT_EQ(borrower.parameterNames[1], nullptr);
    EXPECT_EQ(borrower.drawBatches.count, 0);
    EXPECT_EQ(borrower.vertexRemap, nullptr);
    EXPECT_NE(lender.compiler, nullptr);
    borrower.Release(); // a second release is harmless
    lender.Release();   // frees the compiler once
    EXPECT_EQ(lender.compiler, nullptr);

    // The object may be created again after release.
    borrower.flags = 0x2;
    borrower.Create(4, 6);
    EXPECT_NE(borrower.vertexBuffer, nullptr);
    borrower.Release();
}

TEST_F(RenderObjectTest, RegistryListsEachObjectOnceAndForgetsAShutDownDevice)
{
    // The registry may already list objects made when the context opened, so the count is checked
    // relative to this value.
    const int before = g_RenderObjectRegistry.count;
    CRenderObject objects[5];
    for (CRenderObject& o : objects) {
        o.flags = 0x6;
        o.Create(3, 3);
    }
    // Create has already listed this object; registering it again must not add a second entry.
    RegisterRenderObject(&objects[2]);
    EXPECT_EQ(g_RenderObjectRegistry.count, before + 5);

    // Removal of neighbours in one walk: objects of another device interleaved with this one.
    IDirect3DDevice9* other = (IDirect3DDevice9*)&objects[0];
    objects[1].device = other;
    objects[3].device = other;
    UnregisterDeviceRenderObjects(context->device);
    // Objects 1 and 3 remain. The count is absolute because every entry of the context's device
    // goes, including those counted in before.
    EXPECT_EQ(g_RenderObjectRegistry.count, 2);
    for (auto* n = g_RenderObjectRegistry.first; n; n = n->next) EXPECT_EQ(n->value->device, other);
    UnregisterDeviceRenderObjects(other);
    EXPECT_EQ(g_RenderObjectRegistry.count, 0);
    UnregisterRenderObject(&objects[0]); // not listed: nothing happens
    // The real device is put back so that no object is released while it carries the made-up
    // pointer.
    objects[1].device = objects[3].device = context->device;
    for (CRenderObject& o : objects) o.Release();
}

TEST_F(RenderObjectTest, ShutdownLeavesNoObjectOfTheDevice)
{
    CRenderObject o;
    o.flags = 0x6;
    o.Create(3, 3);
    // Kept before Shutdown so that the registry can be searched for it afterwards; the value is
    // only compared.
    IDirect3DDevice9* device = context->device;
    context->Shutdown();
    for (auto* n = g_RenderObjectRegistry.first; n; n = n->next) EXPECT_NE(n->value->device, device);
    EXPECT_EQ(o.vertexBuffer, nullptr);
    o.Release();
    // Leaves the fixture with an open context again, as SetUp did.
    Open(64, 64);
}

namespace {

// Draws a whole object with fixed-function state in clip space (identity transforms).
void DrawDirect(IDirect3DDevice9* device, CRenderObject* o)
{
    // Format and stride both follow from the object's layout and must agree, or the device would
    // read fields at the wrong offsets.
    device->SetFVF(GetVertexFormat(o->layout));
    device->SetStreamSource(0, o->vertexBuffer, 0, (UINT)o->stride);
    device->SetIndices(o->indexBuffer);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (UINT)o->drawVertexCount, 0, (UINT)o->drawIndexCount / 3);
}

} // namespace

TEST_F(RenderObjectTest, HundredObjectsSurviveADeviceLossAndDrawAgain)
{
    // Replaces the 64 x 64 target from SetUp, since ten cells of 8 pixels need 80.
    Open(80, 80);
    // Default-pool buffers with system copies: the mode in which a reset destroys them.
    g_HardwareVertexProcessing = 1;
    constexpr int N = 100;
    CRenderObject objects[N];
    // One quad per object on a 10 x 10 grid of 8-pixel cells, each in its own colour; one in
    // two objects has frames, and none is locked again after it was filled.
    for (int i = 0; i < N; ++i) {
        CRenderObject& o = objects[i];
        o.flags = 0x2 | ((i & 1) ? 0x80000 : 0);
        o.Create(4, 6, (i & 1) ? 1 : 0);
        // Clip space spans 2 units over 80 pixels, so a cell is 0.2 wide. Object 37 is in column
        // 7, row 3: its top left corner is (0.4, 0.4), which is pixel (56, 24).
        const float x0 = -1.0f + 0.2f * (float)(i % 10), y0 = 1.0f - 0.2f * (float)(i / 10);
        const float corners[4][2] = {{x0, y0}, {x0 + 0.2f, y0}, {x0 + 0.2f, y0 - 0.2f}, {x0, y0 - 0.2f}};
        o.Lock();
        for (int k = 0; k < 4; ++k) {
            o.SetVertexPosition(k, corners[k][0], corners[k][1], 0.5f);
            // Red follows the column and green the row, so no two cells share a colour. Blue is
            // full throughout, which sets even object 0 apart from the black background.
            o.SetVertexColorRGB(k, (float)(i % 10) / 10.0f, (float)(i / 10) / 10.0f, 1.0f);
        }
        o.Unlock();
        if (i & 1) {
            o.LockFrame(0);
            // A marker far from the base position. The drawing below uses the base buffer, so this
            // shows only when the frame is read back at the end.
            o.SetVertexPosition(3, 9, 9, 9);
            o.UnlockFrame();
        }
        o.LockIndices();
        o.SetTriangle(0, 0, 1, 2);
        o.SetTriangle(1, 0, 2, 3);
        o.UnlockIndices();
    }

    SimulateDeviceLost(context->device, 0);
    // The first call after the loss yields no frame; the second must succeed with the buffers
    // already rebuilt from their system copies.
    EXPECT_FALSE(context->BeginFrame());
    ASSERT_TRUE(context->BeginFrame());
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    IDirect3DDevice9* device = context->device;
    // Set after the loss, because a Direct3D 9 reset returns transforms and render states to their
    // defaults.
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, nullptr);
    context->ClearFrameColor(0, 0, 0);
    for (CRenderObject& o : objects) {
        ASSERT_NE(o.vertexBuffer, nullptr);
        ASSERT_NE(o.indexBuffer, nullptr);
        DrawDirect(device, &o);
    }
    context->EndFrame();
    for (int i = 0; i < N; ++i) {
        const uint32_t expected = ColourByte((float)(i % 10) / 10.0f) << 16 | ColourByte((float)(i / 10) / 10.0f) << 8 | 0xFF;
        // Four pixels in from the corner is the middle of a cell, clear of the edges where
        // neighbours meet. Object 37 is sampled at (60, 28).
        EXPECT_RGB(Pixel(8 * (i % 10) + 4, 8 * (i / 10) + 4), expected) << i;
    }
    float p[3];
    objects[1].LockFrame(0);
    memcpy(p, objects[1].lockedVertices + 3 * objects[1].stride, 12);
    objects[1].UnlockFrame();
    // In the base vertices this corner of object 1 has x = -0.8, so 9 proves that the frame was
    // refilled from its own copy.
    EXPECT_FLOAT_EQ(p[0], 9.0f);
    for (CRenderObject& o : objects) o.Release();
}

TEST_F(RenderObjectTest, AnObjectThatCannotBeRebuiltIsDroppedAndTheRestContinue)
{
    g_HardwareVertexProcessing = 1;
    CRenderObject empty, kept;
    empty.flags = kept.flags = 0x6;
    empty.Create(0, 3); // no vertex buffer can be made for it
    kept.Create(3, 3);
    // Runs the two halves of a reset directly, without losing the device. The rebuild walks the
    // registry and has to carry on past the entry it drops.
    ReleaseRenderObjectBuffers(context->device);
    RebuildRenderObjectBuffers(context->device);
    bool emptyListed = false, keptListed = false;
    for (auto* n = g_RenderObjectRegistry.first; n; n = n->next) {
        emptyListed |= n->value == &empty;
        keptListed |= n->value == &kept;
    }
    EXPECT_FALSE(emptyListed);
    EXPECT_TRUE(keptListed);
    EXPECT_NE(kept.vertexBuffer, nullptr);
    // The context's built-in objects go through the same release and rebuild, so one of them is
    // checked too.
    EXPECT_NE(context->builtInObjects[3]->vertexBuffer, nullptr);
    empty.Release();
    kept.Release();
}

TEST_F(RenderObjectTest, NegativeCountsCreateAnEmptyObject)
{
    g_HardwareVertexProcessing = 1;
    CRenderObject o;
    o.flags = 0x6;
    // Negative counts are taken as zero: -4 vertices and -6 indices leave an object that draws
    // nothing and can still be released.
    o.Create(-4, -6, -1);
    EXPECT_EQ(o.vertexCount, 0);
    EXPECT_EQ(o.drawIndexCount, 0);
    EXPECT_EQ(o.frameCount, 0);
    o.Release();
}
