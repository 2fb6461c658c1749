// A screen of text at 1024 x 768: 36 lines of 90 characters in an image font. Ours draws it
// as the font does, each glyph its own draw with its own texture binding and blend switches,
// with the quad batch off as the game runs; Batched draws the same quads in one batch under one
// binding, the least the device can do for them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_device.h"
#include "screens2d/image_font.h"

namespace {

constexpr int LINES = 36;
constexpr int COLUMNS = 90;
constexpr int SLOT = 500;

// 94 glyphs of 5 to 9 columns, 18 rows high, one page.
CImageFont& BenchFont()
{
    static CImageFont font;
    static bool loaded = false;
    if (!loaded) {
        const int height = 18;
        std::vector<int> widths;
        int width = 0;
        for (int i = 0; i < 94; ++i) {
            widths.push_back(5 + i % 5);
            width += widths.back() + 1;
        }
        uint8_t* pixels = (uint8_t*)calloc((size_t)width * height * 4, 1);
        int x = 0;
        for (int w : widths) {
            for (int y = 0; y < height; ++y) {
                for (int c = 0; c < w; ++c) {
                    uint8_t* p = pixels + ((size_t)y * width + x + c) * 4;
                    p[0] = p[1] = p[2] = 255;
                    p[3] = (uint8_t)(128 + (y * 7 + c * 13) % 128);
                }
            }
            x += w + 1;
        }
        std::string characters;
        for (int c = 33; c < 127; ++c) {
            characters += (char)c;
        }
        font.SetContext(&g_RenderContext);
        font.LoadFromPixels(pixels, width, height, characters.c_str(), SLOT);
        loaded = true;
    }
    return font;
}

std::vector<std::string> ScreenText()
{
    std::vector<std::string> lines;
    for (int l = 0; l < LINES; ++l) {
        std::string line;
        for (int c = 0; c < COLUMNS; ++c) {
            line += (char)(33 + (l * 31 + c * 7) % 94);
        }
        lines.push_back(line);
    }
    return lines;
}

void DrawScreens(benchmark::State& state, bool batched)
{
    if (!OpenBenchDevice()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    CRenderContext& c = g_RenderContext;
    CImageFont& font = BenchFont();
    const std::vector<std::string> lines = ScreenText();
    auto frame = [&]() {
        if (!c.BeginFrame()) {
            return;
        }
        c.ClearFrame();
        c.SetState(1, 0);
        c.SetState(27, batched ? 1 : 0);
        if (!batched) {
            for (int l = 0; l < LINES; ++l) {
                font.DrawText(4, (float)(l * 21), lines[l].c_str(), 1.0f, 1, 1, 1);
            }
        } else {
            c.BindTexture(SLOT);
            c.SetState(6, 1);
            for (int l = 0; l < LINES; ++l) {
                float pen = 4;
                for (char ch : lines[l]) {
                    const ImageFontGlyph& g = font.glyphs[font.GetGlyphIndex((unsigned char)ch)];
                    c.DrawQuad2DAlpha(pen, (float)(l * 21), (float)g.width, (float)font.imageHeight,
                        (float)g.atlasX / 256, (float)g.atlasY / 256, (float)(g.atlasX + g.width) / 256,
                        (float)(g.atlasY + font.imageHeight) / 256, 1, 1, 1, font.alpha);
                    pen += (float)(g.width + font.spacing);
                }
            }
            c.SetState(6, 0);
            c.SetState(27, 0);
        }
        c.EndFrame();
        c.PresentFrame();
    };
    // The first frame compiles the rasteriser's shader variants; it is not timed.
    frame();
    for (auto _ : state) {
        frame();
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * LINES * COLUMNS);
}

void BM_ImageFontScreen_Ours(benchmark::State& state)
{
    DrawScreens(state, false);
}

void BM_ImageFontScreen_Batched(benchmark::State& state)
{
    DrawScreens(state, true);
}

} // namespace

BENCHMARK(BM_ImageFontScreen_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageFontScreen_Batched)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
