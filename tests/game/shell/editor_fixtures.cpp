/*
 * Opens one popup window with a render device for the editor tests on the first call, and keeps
 * both for later calls in the same process.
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
    static bool open = false;
    if (open)
        return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DeviceWindowProc;
    windowClass.lpszClassName = "EDITORTEST";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "EDITORTEST", "editor", WS_POPUP, 0, 0, EDITOR_TEST_WIDTH, EDITOR_TEST_HEIGHT,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_RenderContext.window = window;
    g_RenderContext.stencilEnabled = 0;
    ASSERT_EQ(g_RenderContext.InitDevice(EDITOR_TEST_WIDTH, EDITOR_TEST_HEIGHT, 0), 1);
    g_RenderContext.SetFullViewport();
    // Set last, since a failed assertion returns before it and the next call then tries again.
    open = true;
}
