/*
 * Gives the tests one shared device on g_RenderContext, backed by a popup window that is kept
 * between calls and made again only once it is gone.
 */
#include "editor_fixtures.h"

#include <gtest/gtest.h>

#include "platform/window.h"
#include "renderer/render_context.h"

namespace {

LRESULT DeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

void OpenEditorDevice()
{
    // A test that asks again keeps the device it has, unless something shut it down or changed
    // its size.
    if (g_RenderContext.device != nullptr && g_RenderContext.width == EDITOR_TEST_WIDTH
        && g_RenderContext.height == EDITOR_TEST_HEIGHT)
        return;
    // The handle outlives the call, so a device opened again after a shutdown or a size change
    // reuses the same window while it still exists.
    static HWND window = nullptr;
    if (window == nullptr || !IsWindow(window)) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DeviceWindowProc;
        windowClass.lpszClassName = "EDITORTEST";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "EDITORTEST", "editor", WS_POPUP, 0, 0, EDITOR_TEST_WIDTH, EDITOR_TEST_HEIGHT,
            nullptr, nullptr, nullptr, nullptr);
        // A fatal assertion returns from this function only, so it must stay void, and a calling
        // test runs on unless it checks for the failure.
        ASSERT_NE(window, nullptr);
    }
    g_RenderContext.window = window;
    g_RenderContext.stencilEnabled = 0;
    ASSERT_EQ(g_RenderContext.InitDevice(EDITOR_TEST_WIDTH, EDITOR_TEST_HEIGHT, 0), 1);
    g_RenderContext.SetFullViewport();
}
