/*
 * Works out the frame rate from the time between successive updates, keeping the previous counter
 * reading in s_LastCounter.
 */
#include "game/shell/window/frame_figure.h"

#include <cstdint>

#include "platform/win32.h"
#include "renderer/render_context.h"

namespace {
int64_t s_LastCounter = 0;
}

void UpdateFramesPerSecond()
{
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // The first call only stores its reading; after that, 20 ms between calls gives 50.
    if (s_LastCounter != 0 && frequency.QuadPart > 0) {
        const float ms = (float)((now.QuadPart - s_LastCounter) * 1000) / (float)frequency.QuadPart;
        if (ms > 0.0f)
            g_RenderContext.framesPerSecond = 1000.0f / ms;
    }
    s_LastCounter = now.QuadPart;
}

void PresentFrameCounted()
{
    g_RenderContext.PresentFrame();
    UpdateFramesPerSecond();
}
