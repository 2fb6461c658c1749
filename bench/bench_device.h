// One render context with an open 1024 x 768 device on a hidden window, shared by the
// benchmarks of a program.
#pragma once

#include <cstdlib>

#include "platform/window.h"
#include "renderer/render_context.h"

inline LRESULT BenchDeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Opens g_RenderContext's device once; false when there is none.
inline bool OpenBenchDevice()
{
    static int opened = -1;
    if (opened >= 0) {
        return opened == 1;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BenchDeviceWindowProc;
    windowClass.lpszClassName = "SCREENBENCH";
    RegisterClassA(&windowClass);
    g_RenderContext.window = CreateWindowExA(0, "SCREENBENCH", "bench", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr,
        nullptr, nullptr);
    g_RenderContext.VariableRef("L") = 0;
    opened = g_RenderContext.window != nullptr && g_RenderContext.InitDevice(1024, 768, 0) ? 1 : 0;
    if (opened) {
        atexit([] { g_RenderContext.Shutdown(); });
        g_RenderContext.SetFullViewport();
        g_RenderContext.SetVariable("W", 1);
    }
    return opened == 1;
}
