// One render context with an open device on a hidden window, shared by the benchmarks of a
// program.
#pragma once

#include <cstdlib>

#include "platform/window.h"
#include "renderer/render_context.h"

struct BenchDeviceOptions {
    int width = 1024;
    int height = 768;
    bool stencil = false;
    bool trueColourTextures = true; // engine variable "W": textures made with 32 bits
};

inline LRESULT BenchDeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Opens g_RenderContext's device once, with the options of the first call, then runs setUp
// (when given) once; false when there is no device or setUp failed. What setUp registers with
// atexit runs before the device is shut down.
inline bool OpenBenchDevice(const BenchDeviceOptions& options = BenchDeviceOptions{}, bool (*setUp)() = nullptr)
{
    static int opened = -1;
    if (opened >= 0) {
        return opened == 1;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BenchDeviceWindowProc;
    windowClass.lpszClassName = "SCREENBENCH";
    RegisterClassA(&windowClass);
    CRenderContext& c = g_RenderContext;
    c.window = CreateWindowExA(0, "SCREENBENCH", "bench", WS_POPUP, 0, 0, options.width, options.height, nullptr,
        nullptr, nullptr, nullptr);
    c.VariableRef("L") = 0;
    if (options.stencil) {
        c.stencilEnabled = 1;
    }
    opened = c.window != nullptr && c.InitDevice(options.width, options.height, 0) ? 1 : 0;
    if (!opened) {
        return false;
    }
    atexit([] { g_RenderContext.Shutdown(); });
    c.SetFullViewport();
    if (options.trueColourTextures) {
        c.SetVariable("W", 1);
    }
    opened = setUp == nullptr || setUp() ? 1 : 0;
    return opened == 1;
}
