// Engine variables, the SetState vocabulary and the 2D quad batch rules.
#include <cstring>
#include <string>

#include "platform/window.h"

#include "render_test_context.h"

namespace {

// Drives a render context through its named variables, its SetState(category, mode) calls and its
// 2D quad batch, then compares the results with fixed values. Device states are read back from
// Direct3D through State, while variables, counters and vertex arrays are read from the context
// itself. A test that needs a device calls Open first; the variable tests build a bare
// CRenderContext and delete it themselves. State persists on a context, so within a test the order
// of calls matters: a mode set early can change what a later one does. Overrides for device
// capabilities and desktop size are global and are put back at the end of the test that sets them.
class StateTest : public RenderTest {
protected:
    DWORD State(D3DRENDERSTATETYPE state)
    {
        // The odd start value matches no entry in the expected tables, so a GetRenderState call
        // that writes nothing shows up as a mismatch there instead of passing on leftover memory.
        DWORD value = 0xDEADBEEF;
        context->device->GetRenderState(state, &value);
        return value;
    }
};

// Runs without a device. The variables form a linked list that keeps creation order, so the
// defaults can be compared with a fixed sequence of names, and the counts below show which calls
// add a variable and which only find one.
TEST(EngineVariables, DefaultsLookupAndSaving)
{
    CRenderContext* c = new CRenderContext;
    static const char* const order[] = { "h", "f", "B", "H", "I", "J", "K", "L", "Q", "M", "N", "O", "P", "R",
        "T", "S", "U", "W", "X", "Y", "Z", "D", "a", "c", "b", "E", "G", "F", "d", "e", "V", "A",
        "Pixel Shaders 2.0" };
    // Stops the test when the count differs, because the loop below indexes order with the list
    // position and would run past its 33 entries.
    ASSERT_EQ(c->variables.GetCount(), 33);
    int i = 0;
    for (auto* node = c->variables.first; node != nullptr; node = node->next, ++i) {
        EXPECT_STREQ(node->value.name, order[i]);
    }
    EXPECT_EQ(c->GetVariable("L"), 1);
    // A missing name gives a marker value on reading, and SetVariable refuses to create it.
    // Creation is left to CreateVariableWithValue and VariableRef.
    EXPECT_EQ(c->GetVariable("x"), ENGINE_VARIABLE_MISSING);
    EXPECT_EQ(c->SetVariable("x", 3), nullptr);
    // The hash ignores the order of letters, so AB and BA collide. The values 1 and 2 read back
    // below prove that a lookup compares the names as well as the hash.
    EXPECT_EQ(EngineVariableHash("AB"), EngineVariableHash("BA"));
    c->CreateVariableWithValue("AB", 1);
    c->CreateVariableWithValue("BA", 2);
    // Creating a name that exists returns the variable already there and ignores the new value: AB
    // stays 1, not 9.
    EXPECT_EQ(c->CreateVariableWithValue("AB", 9)->value, 1);
    EXPECT_EQ(c->GetVariable("AB"), 1);
    EXPECT_EQ(c->GetVariable("BA"), 2);
    // VariableRef creates a missing variable, and the second call finds the same one. The total is
    // 33 defaults plus AB, BA and new, which makes 36.
    c->VariableRef("new") = 0;
    c->VariableRef("new");
    EXPECT_EQ(c->variables.GetCount(), 36);
    // A name longer than the 63 bytes a variable keeps is cut, and finds its own variable again.
    const std::string longName(100, 'v');
    // The lookup has to cut the name in the same way as the creation. Otherwise the 100-letter
    // name would not match the stored 63 letters, and each use would add another variable.
    c->VariableRef(longName.c_str()) = 5;
    EXPECT_EQ(c->GetVariable(longName.c_str()), 5);
    EXPECT_EQ(strlen(c->variables.last->value.name), 63u);
    EXPECT_EQ(c->variables.GetCount(), 37);
    // Starts again from an empty list, so the later count of 36 is the 33 defaults plus the three
    // names added here. D is itself a default and adds nothing.
    c->ClearVariables();
    c->SetDefaultVariables();
    c->VariableRef("AB") = 1;
    c->VariableRef("BA") = 2;
    c->VariableRef("new") = 0;
    c->VariableRef("D") = 4096;
    // Capability 6 follows D: it is reported with D at 4096 and gone once the defaults put D back
    // to 256.
    EXPECT_EQ(c->HasCapability(6), 1);
    // Calling this on a filled list resets the default values in place. It neither duplicates the
    // defaults nor removes AB, BA and new, so the count stays at 36.
    c->SetDefaultVariables();
    EXPECT_EQ(c->GetVariable("D"), 256);
    EXPECT_EQ(c->HasCapability(6), 0);
    EXPECT_EQ(c->variables.GetCount(), 36);
    c->SaveVariables();
    // Changed after the save, so reading 1 again proves that the restore brought back the saved
    // value.
    c->VariableRef("f") = 0;
    c->RestoreVariables();
    EXPECT_EQ(c->GetVariable("f"), 1);
    c->ClearVariables();
    EXPECT_EQ(c->variables.GetCount(), 0);
    // With no variables left, a capability query still answers 0, as it does for the unknown
    // number 99.
    EXPECT_EQ(c->HasCapability(6), 0);
    EXPECT_EQ(c->HasCapability(99), 0);
    delete c;
}

TEST_F(StateTest, DeviceCreationRecordsCapabilities)
{
    Open(32, 32);
    D3DCAPS9 caps;
    GetDefaultDeviceCaps(&caps);
    // InitDevice replaces the default of D with the texture width the device reports, so code that
    // reads D after opening sees the real limit.
    EXPECT_EQ(context->GetVariable("D"), (int)caps.MaxTextureWidth);
    EXPECT_EQ(context->HasCapability(2), caps.MaxSimultaneousTextures > 1);
    EXPECT_EQ(context->currentTarget, TARGET_BACK_BUFFER);
    EXPECT_EQ(g_DefaultDevice, context->device);
    EXPECT_EQ(g_CurrentRenderContext, context);
    // A second call with a new size resets the device and keeps the textures.
    SolidTexture(3, 8, 200, 100, 50);
    ASSERT_EQ(context->InitDevice(48, 40, 0), 1);
    EXPECT_TRUE(context->IsTextureValid(3));
    D3DSURFACE_DESC description;
    // The surface is fetched from the context again after the second InitDevice, because a device
    // reset replaces the back buffer and an older pointer would describe the wrong one.
    context->backBuffer->GetDesc(&description);
    EXPECT_EQ(description.Width, 48u);
}

// Hardware vertex processing needs both a nonzero R and vertex shader version 2.0. The three
// openings cover both conditions met, R turned off, and a version that is too low.
TEST_F(StateTest, VertexProcessingFollowsRAndTheShaderVersion)
{
    D3DCAPS9 caps;
    GetDefaultDeviceCaps(&caps);
    // The capabilities start from the real defaults and change in one field, so the shader version
    // is the only thing the override alters. It has to be in place before Open, since the choice
    // is made while the device is created.
    caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    SetDeviceCapsOverride(&caps);
    Open(32, 32);
    EXPECT_EQ(g_HardwareVertexProcessing, 1);
    EXPECT_EQ(context->GetVariable("T"), 1);
    // Shutdown drops the device but keeps the context and its variables, so the values set here
    // are what the next InitDevice reads.
    context->Shutdown();
    context->VariableRef("R") = 0;
    context->VariableRef("T") = 0;
    ASSERT_EQ(context->InitDevice(32, 32, 0), 1);
    EXPECT_EQ(g_HardwareVertexProcessing, 0);
    EXPECT_EQ(context->GetVariable("T"), 0);
    context->Shutdown();
    // R goes back to 1 so that version 1.1 is the only reason left for falling back to software
    // processing.
    context->VariableRef("R") = 1;
    caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    SetDeviceCapsOverride(&caps);
    ASSERT_EQ(context->InitDevice(32, 32, 0), 1);
    EXPECT_EQ(g_HardwareVertexProcessing, 0);
    EXPECT_EQ(context->GetVariable("T"), 0);
    SetDeviceCapsOverride(nullptr);
}

TEST_F(StateTest, FullscreenTakesTheBestModeNotWiderThanAsked)
{
    SetDesktopSizeOverride(640, 480);
    context = new CRenderContext;
    // Asked for before the device exists; the target texture checked below is then made along with
    // the device.
    context->SetState(8, 38);
    Open(32, 32);
    context->Shutdown();
    ASSERT_EQ(context->InitDeviceFullscreen(800, 600, 2), 1);
    // The request was 800 x 600, but the desktop is overridden to 640 x 480, so the mode that fits
    // replaces both width and height.
    EXPECT_EQ(context->width, 640);
    EXPECT_EQ(context->height, 480);
    EXPECT_EQ(context->fullscreenFormats[2], D3DFMT_X8R8G8B8);
    EXPECT_NE(context->targetTextures[0], nullptr);
    EXPECT_EQ(context->currentTarget, TARGET_BACK_BUFFER);
    // Clears the override so the pretended desktop does not carry over into later tests.
    SetDesktopSizeOverride(0, 0);
}

TEST_F(StateTest, FullscreenOpensInTheModesColourAndDepth)
{
    SetDesktopSizeOverride(640, 480);
    struct Case {
        int mode;
        bool stencil;
        // Modes 1, 2 and 3 keep a colour and depth pair at slots 0, 2 and 4. Mode 0 ends up with
        // the same pair as mode 3.
        int slot; // of the formats kept for the mode
        D3DFORMAT colour, depth;
        WORD red; // the back buffer's first pixel after a red clear, 16-bit modes only
    };
    // A wanted stencil buffer selects D24S8 even beside a 16-bit back buffer; without it the depth
    // format is D16 for mode 1 and D32 for modes 3 and 0. Full red in R5G6B5 is 31 in the top five
    // bits, 31 * 2048 = 0xF800.
    const Case cases[] = {
        { 1, true, 0, D3DFMT_R5G6B5, D3DFMT_D24S8, 0xF800 },
        { 1, false, 0, D3DFMT_R5G6B5, D3DFMT_D16, 0xF800 },
        { 2, true, 2, D3DFMT_X8R8G8B8, D3DFMT_D24S8, 0 },
        { 3, false, 4, D3DFMT_X8R8G8B8, D3DFMT_D32, 0 },
        { 0, false, 4, D3DFMT_X8R8G8B8, D3DFMT_D32, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case gets a new context, so formats kept by an earlier mode cannot satisfy the
        // checks of this one.
        context = new CRenderContext;
        Open(32, 32);
        context->Shutdown();
        // Set between Shutdown and InitDeviceFullscreen, because the depth format is chosen during
        // the opening. The later check confirms that the opening left the wish unchanged.
        context->stencilEnabled = c.stencil ? 1 : 0;
        // The capture surrounds just the opening call. A message mentioning full screen would mean
        // that the mode was not taken as asked, even though the call returned 1.
        testing::internal::CaptureStderr();
        ASSERT_EQ(context->InitDeviceFullscreen(640, 480, c.mode), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("full screen"), std::string::npos) << said;
        EXPECT_EQ(context->presentParameters.Windowed, FALSE);
        EXPECT_EQ(context->fullscreenFormats[c.slot], c.colour);
        EXPECT_EQ(context->fullscreenFormats[c.slot + 1], c.depth);
        EXPECT_EQ(context->stencilEnabled, c.stencil ? 1 : 0);
        EXPECT_EQ(context->viewport.Width, 640u);
        EXPECT_EQ(State(D3DRS_ZFUNC), (DWORD)D3DCMP_LESSEQUAL);
        if (c.red != 0) {
            context->ClearFrameColor(1.0f, 0.0f, 0.0f);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(context->backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            // Two bytes per pixel and no padding give 1280 bytes a row, which confirms that the
            // surface really is 16-bit before its first WORD is compared.
            EXPECT_EQ(locked.Pitch, 640 * 2);
            EXPECT_EQ(*(const WORD*)locked.pBits, c.red);
            context->backBuffer->UnlockRect();
        }
        context->Shutdown();
        delete context;
        context = nullptr;
        // The global still points to the context just deleted, so it is cleared along with the
        // member before the next pass builds a new one.
        g_CurrentRenderContext = nullptr;
    }
    // A size narrower than every display mode is kept: no mode can replace it.
    context = new CRenderContext;
    Open(32, 32);
    context->Shutdown();
    ASSERT_EQ(context->InitDeviceFullscreen(320, 240, 2), 1);
    EXPECT_EQ(context->width, 320);
    EXPECT_EQ(context->height, 240);
    EXPECT_EQ(context->presentParameters.BackBufferWidth, 320u);
    // An open device is reset in place to the other colour depth, and back into a window.
    const auto BackBufferFormat = [&] {
        D3DSURFACE_DESC description = {};
        context->backBuffer->GetDesc(&description);
        return description.Format;
    };
    // Remembered so that the comparisons below can tell a reset of the same device from a newly
    // created one.
    IDirect3DDevice9* const device = context->device;
    ASSERT_EQ(context->InitDeviceFullscreen(640, 480, 1), 1);
    EXPECT_EQ(context->device, device);
    EXPECT_EQ(BackBufferFormat(), D3DFMT_R5G6B5);
    ASSERT_EQ(context->InitDevice(32, 32, 0), 1);
    EXPECT_EQ(context->device, device);
    EXPECT_EQ(BackBufferFormat(), D3DFMT_X8R8G8B8);
    EXPECT_EQ(context->presentParameters.Windowed, TRUE);
    SetDesktopSizeOverride(0, 0);
}

TEST_F(StateTest, RenderStateTable)
{
    Open(32, 32, true);
    // The rows run in order on one context, so each starts from the states its predecessors left.
    // A mode that sets two states appears twice, such as 12/2001 with its compare function and its
    // reference.
    struct Case {
        int category, mode;
        D3DRENDERSTATETYPE state;
        // Float states travel through the API as raw bits. Mode 4 of category 11 gives -2.0, while
        // mode 0 has to give all zero bits: -0.0 would be 0x80000000 and fail the comparison.
        DWORD value;
    } cases[] = {
        { 1, 0, D3DRS_ZENABLE, FALSE },
        { 1, 264, D3DRS_ZWRITEENABLE, TRUE },
        { 1, 257, D3DRS_ZFUNC, D3DCMP_GREATER },
        { 1, 266, D3DRS_ZFUNC, D3DCMP_LESSEQUAL },
        { 4, 0, D3DRS_CULLMODE, D3DCULL_NONE },
        { 4, 4, D3DRS_CULLMODE, D3DCULL_CW },
        { 6, 18, D3DRS_DESTBLEND, D3DBLEND_ONE },
        { 6, 49, D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR },
        { 6, 0, D3DRS_ALPHABLENDENABLE, FALSE },
        { 11, 4, D3DRS_SLOPESCALEDEPTHBIAS, (DWORD)FloatBits(-2.0f) },
        { 11, 0, D3DRS_SLOPESCALEDEPTHBIAS, 0 },   // 0.0, not -0.0
        { 12, 2000, D3DRS_STENCILREF, 1000 },
        { 12, 2001, D3DRS_STENCILFUNC, D3DCMP_EQUAL },
        { 12, 2001, D3DRS_STENCILREF, 1 },
        { 13, 7, D3DRS_DITHERENABLE, FALSE },
        { 21, -5, D3DRS_ALPHAREF, (DWORD)-5 },
        { 21, 263, D3DRS_ALPHAFUNC, D3DCMP_NEVER },
        { 21, 264, D3DRS_ALPHATESTENABLE, TRUE },
        { 37, 333, D3DRS_FILLMODE, D3DFILL_WIREFRAME },
        { 9, 19, D3DRS_STENCILENABLE, TRUE },
        { 9, 20, D3DRS_STENCILENABLE, FALSE },
    };
    for (const Case& c : cases) {
        context->SetState(c.category, c.mode);
        EXPECT_EQ(State(c.state), c.value) << c.category << "/" << c.mode;
    }
    // 1/263 only records Q; depth states stay.
    context->SetState(1, 1);
    context->SetState(1, 263);
    EXPECT_EQ(context->GetVariable("Q"), 263);
    EXPECT_EQ(State(D3DRS_ZENABLE), (DWORD)TRUE);
    // The z-fail increment only after pass mode 34.
    context->SetState(12, 24);
    context->SetState(9, 34);
    // Pass mode 34 leaves 1 in U, and the 12/22 that follows then sets the increment for z-fail as
    // well as for pass.
    EXPECT_EQ(context->GetVariable("U"), 1);
    context->SetState(12, 22);
    EXPECT_EQ(State(D3DRS_STENCILZFAIL), (DWORD)D3DSTENCILOP_INCR);
    EXPECT_EQ(State(D3DRS_STENCILPASS), (DWORD)D3DSTENCILOP_INCR);
    // Specular: category 15 decides what category 10 turns on.
    context->SetState(15, 0);
    // Category 10 is applied again after each change of category 15, and the device is read after
    // that. The same 10/1 gives specular off the first time and on the second.
    context->SetState(10, 1);
    EXPECT_EQ(State(D3DRS_SPECULARENABLE), (DWORD)FALSE);
    context->SetState(15, 1);
    context->SetState(10, 1);
    EXPECT_EQ(State(D3DRS_SPECULARENABLE), (DWORD)TRUE);
    EXPECT_EQ(State(D3DRS_LIGHTING), (DWORD)TRUE);
}

TEST_F(StateTest, StencilStatesNeedAStencilBuffer)
{
    Open(32, 32, false);
    const DWORD before = State(D3DRS_STENCILREF);
    context->SetState(27, 1);
    // The waiting quad acts as a probe. It counts as two triangles, and the count drops to 0 as
    // soon as a state change draws the batch.
    context->DrawQuad2D(0, 0, 4, 4, 0, 0, 1, 1, 1, 1, 1);
    context->SetState(12, 1005);
    EXPECT_EQ(State(D3DRS_STENCILREF), before);
    EXPECT_EQ(context->quadBatchCount, 2); // not even flushed
    // Unlike 12/1005, this call does flush the batch and records its mode in h, yet the stencil
    // test stays off because there is no stencil buffer.
    context->SetState(9, 19);
    EXPECT_EQ(context->GetVariable("h"), 19);
    EXPECT_EQ(context->quadBatchCount, 0);
    EXPECT_EQ(State(D3DRS_STENCILENABLE), (DWORD)FALSE);
}

TEST_F(StateTest, VariableCategories)
{
    CRenderContext* c = new CRenderContext;
    // None of these modes needs a device, since their results are variables of the context.
    // Category 35 keeps 7 as given but turns both 0 and 16 into 1.
    struct Case {
        int category, mode;
        const char* name;
        int value;
    } cases[] = {
        { 7, 8, "Y", 1 }, { 7, 67, "W", 1 }, { 8, 37, "M", 0 }, { 16, 50, "K", 0 }, { 19, 3, "e", 0 },
        { 22, 0, "R", 0 }, { 23, 1024 + 16384, "c", 3 }, { 23, 3072 + 60, "a", 1 }, { 24, 64, "F", 2 },
        { 28, 74, "L", 3 }, { 29, 5, "V", 1 }, { 30, 1, "g", 1 }, { 35, 0, "B", 1 }, { 35, 16, "B", 1 },
        { 35, 7, "B", 7 }, { 36, 265, "f", 0 },
    };
    for (const Case& k : cases) {
        c->SetState(k.category, k.mode);
        EXPECT_EQ(c->GetVariable(k.name), k.value) << k.category << "/" << k.mode;
    }
    c->SetState(8, 42);
    // The remaining categories store their results in plain members, so these are read directly.
    // The negative offset is kept with its sign.
    EXPECT_EQ(c->renderTargetCount, 5);
    EXPECT_EQ(c->renderTargetsEnabled, 1);
    c->SetState(20, -3);
    EXPECT_EQ(c->textureNumberOffset2, -3);
    c->SetState(5, 81);
    EXPECT_EQ(c->stageOp0, 7);
    delete c;
}

TEST_F(StateTest, QuadBatchFillsFlushesAndParks)
{
    Open(32, 32);
    context->SetState(27, 1);
    ASSERT_NE(context->quadBatchVertices, nullptr);
    // Each quad is stored as two triangles with six vertices, so 255 quads make a count of 510.
    for (int i = 0; i < 255; ++i) {
        context->DrawQuad2D(0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1);
    }
    EXPECT_EQ(context->quadBatchCount, 510);
    // The 256th quad fills the batch to 512, and it stays waiting: reaching the limit does not
    // draw it.
    context->DrawQuad2D(0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(context->quadBatchCount, 512);
    // The next quad finds no room, so the full batch is drawn first and this quad starts the new
    // one with a count of 2.
    context->DrawQuad2D(0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(context->quadBatchCount, 2);
    EXPECT_FLOAT_EQ(context->quadBatchVertices[0].rhw, context->nearPlane + 0.1f);
    // Parking twice gives the first array back with nothing waiting.
    ScreenVertex* first = context->quadBatchVertices;
    // Mode 88 swaps the working array with the parked one. The first call leaves no working array,
    // and the second brings the same pointer back with its count at 0.
    context->SetState(27, 88);
    EXPECT_EQ(context->quadBatchVertices, nullptr);
    context->SetState(27, 88);
    EXPECT_EQ(context->quadBatchVertices, first);
    EXPECT_EQ(context->quadBatchCount, 0);
    // Parking over a parked array frees the older one (the leak checker finds it otherwise).
    context->SetState(27, 88);
    // Mode 1 makes a new array while the first is still parked, so the next 88 has two arrays and
    // just one place to park.
    context->SetState(27, 1);
    context->SetState(27, 88);
    ASSERT_NE(context->quadBatchSaved, nullptr);
    context->SetState(27, 88);
    ASSERT_NE(context->quadBatchVertices, nullptr);
    // Offsets move rectangles, rotated corners follow the angle.
    context->Set2DOffset(10, 20);
    // The offset (10, 20) added to (1, 2) gives the corner (11, 22). For the colour, green 0.5 *
    // 255 is cut to 0x7F, and blue 2.0 * 255 = 510 = 0x1FE leaves the byte FE, so values above 1
    // wrap instead of stopping at FF.
    context->DrawQuad2DAlpha(1, 2, 4, 6, 0, 0, 1, 1, 1, 0.5f, 2.0f, 1);
    EXPECT_FLOAT_EQ(context->quadBatchVertices[0].x, 11.0f);
    EXPECT_FLOAT_EQ(context->quadBatchVertices[0].y, 22.0f);
    EXPECT_EQ(context->quadBatchVertices[0].colour, 0xFFFF7FFEu);
    // Removes the offset so that the corner below shows the rotation alone.
    context->Set2DOffset(0, 0);
    context->DrawRotatedQuad2D(100, 100, 10, 5, 90, 0, 0, 1, 1, 1, 1, 1, 1);
    // Index 6 is the first vertex of the second quad. It lies at (-5, +10) from (100, 100): the
    // sizes 10 and 5 count from the centre, and 90 degrees swaps their axes. The tolerance covers
    // the rounding of sine and cosine.
    const ScreenVertex& corner = context->quadBatchVertices[6];
    EXPECT_NEAR(corner.x, 95.0f, 1e-4);
    EXPECT_NEAR(corner.y, 110.0f, 1e-4);
    context->SetState(27, 0);
    EXPECT_EQ(context->quadBatchVertices, nullptr);
}

TEST_F(StateTest, ClearColourPacking)
{
    Open(16, 16);
    // Each channel is multiplied by 255 and cut, so 0.5 becomes 127 = 0x7F, and alpha is always
    // FF. The frame clear has to produce the same three colour bytes on screen.
    EXPECT_EQ(PackOpaque(1.0f, 0.5f, 0.0f), 0xFFFF7F00u);
    context->ClearFrameColor(1.0f, 0.5f, 0.0f);
    EXPECT_RGB(Pixel(3, 3), 0xFF7F00u);
}

} // namespace
