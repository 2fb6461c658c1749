/*
 * Gives the renderer tests a device to draw on and reads the result back from its back buffer. A
 * test calls Open first, because SolidTexture and Pixel go through the context that Open fills in.
 * TearDown shuts that context down and deletes it, while the window stays for the next test.
 */
#include "render_test_context.h"

#include <cstdlib>
#include <vector>

#include "platform/window.h"

static LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void RenderTest::Open(int width, int height, bool stencil)
{
    // One window serves every test of the program: the layer keeps a window's record for the
    // whole run, and the back buffer takes its size from the device, not from the window.
    static HWND window = nullptr;
    if (window == nullptr) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = TestWindowProc;
        windowClass.lpszClassName = "RENDERTEST";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "RENDERTEST", "render", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr, nullptr,
            nullptr);
    }
    ASSERT_NE(window, nullptr);
    if (context == nullptr) {
        context = new CRenderContext;
    }
    context->window = window;
    context->stencilEnabled = stencil ? 1 : 0;
    ASSERT_EQ(context->InitDevice(width, height, 0), 1);
    context->SetFullViewport();
}

void RenderTest::TearDown()
{
    if (context != nullptr) {
        context->Shutdown();
        delete context;
    }
    g_CurrentRenderContext = nullptr;
}

uint32_t RenderTest::Pixel(int x, int y)
{
    D3DLOCKED_RECT locked;
    if (context->backBuffer == nullptr || context->backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        ADD_FAILURE() << "back buffer not readable";
        return 0;
    }
    // Pitch is the byte length of a row and may exceed width * 4, so the row step is taken on a
    // byte pointer before x counts 32-bit pixels. With a pitch of 1024, pixel (3, 2) is read at
    // byte 2 * 1024 + 12 = 2060. The mask drops the top byte.
    const uint32_t value = ((const uint32_t*)((const uint8_t*)locked.pBits + y * locked.Pitch))[x] & 0xFFFFFF;
    context->backBuffer->UnlockRect();
    return value;
}

void RenderTest::SolidTexture(int number, int size, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int flags)
{
    std::vector<uint8_t> pixels((size_t)size * size * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = a;
    }
    context->CreateSquareTextureInSlot(number, size, pixels.data(), size, flags);
}

bool NearColour(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        // The casts keep the difference signed; unsigned, a smaller minus a larger channel would
        // wrap. 0x33 against 0x3A differs by 7 and passes at tolerance 8.
        if (abs((int)(a >> shift & 255) - (int)(b >> shift & 255)) > tolerance) {
            return false;
        }
    }
    return true;
}
