// The whole back buffer read once, for tests that look for the edges of what was drawn.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "foundation/image.h"
#include "renderer/render_context.h"

struct ScreenCapture {
    Image image = {};

    explicit ScreenCapture(CRenderContext* context) { context->CaptureToImage(&image); }
    ~ScreenCapture() { free(image.pixels); }
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    int Red(int x, int y) const { return image.pixels[((size_t)y * image.width + x) * 4]; }
    bool Lit(int x, int y, int threshold = 128) const { return Red(x, y) > threshold; }
    // First and last lit column of a row; -1 and -1 when none is.
    void RowExtent(int y, int* first, int* last) const
    {
        *first = *last = -1;
        for (int x = 0; x < image.width; ++x) {
            if (Lit(x, y)) {
                *first = *first < 0 ? x : *first;
                *last = x;
            }
        }
    }
    // First and last row holding a lit pixel.
    void RowRange(int* first, int* last) const
    {
        *first = *last = -1;
        for (int y = 0; y < image.height; ++y) {
            int a, b;
            RowExtent(y, &a, &b);
            if (a >= 0) {
                *first = *first < 0 ? y : *first;
                *last = y;
            }
        }
    }
};
