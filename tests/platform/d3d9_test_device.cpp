/*
 * Gives each drawing test its own small window and a Direct3D device, and lets it draw rectangles
 * and read pixels back. SetUp creates the window, then the interface, then the device, and clears
 * the target to opaque black; TearDown releases the last two in reverse. Drawing goes through
 * pretransformed vertices, so a test can name screen positions directly, and colours can be
 * compared exactly or within a tolerance.
 */
#include "d3d9_test_device.h"

#include <cstdlib>

static LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void DeviceTest::SetUp()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.lpszClassName = "D3DTEST";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "D3DTEST", "d3d", WS_POPUP, 0, 0, SIZE, SIZE, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_FLIP;
    parameters.BackBufferWidth = SIZE;
    parameters.BackBufferHeight = SIZE;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    parameters.hDeviceWindow = window;
    // Without this flag the back buffer can't be locked, and reading pixels back depends on that
    // lock.
    parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_MIXED_VERTEXPROCESSING, &parameters, &device),
        D3D_OK);
    // Lighting is on by default, and the test vertices carry no normals; turning it off lets their
    // own colours through.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
}

void DeviceTest::TearDown()
{
    // TearDown also runs after an ASSERT has ended SetUp early, so either pointer may still be
    // null.
    if (device != nullptr) {
        device->Release();
    }
    if (direct3d != nullptr) {
        direct3d->Release();
    }
}

D3DCOLOR DeviceTest::Pixel(int x, int y)
{
    IDirect3DSurface9* backBuffer = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The format is X8R8G8B8, whose top byte has no defined value, so it is forced to FF to make
    // comparisons stable.
    const D3DCOLOR value = ((const D3DCOLOR*)((const uint8_t*)locked.pBits + y * locked.Pitch))[x] | 0xFF000000;
    backBuffer->UnlockRect();
    backBuffer->Release();
    return value;
}

void DeviceTest::DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z)
{
    const ScreenVertex quad[4] = {
        { x0, y0, z, 1, colour, 0, 0 },
        { x1, y0, z, 1, colour, 1, 0 },
        { x1, y1, z, 1, colour, 1, 1 },
        { x0, y1, z, 1, colour, 0, 1 },
    };
    device->SetFVF(SCREEN_FVF);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex)), D3D_OK);
}

bool Near(D3DCOLOR a, D3DCOLOR b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        // The channels are cast to int so that a negative difference doesn't wrap. With a
        // tolerance of 2, 0x10 against 0x12 passes and 0x10 against 0x13 fails.
        if (abs((int)(a >> shift & 255) - (int)(b >> shift & 255)) > tolerance) {
            return false;
        }
    }
    return true;
}
