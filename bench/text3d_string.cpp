// A 20-character 3D string built from nothing cached: ours (glyph meshes from the outlines, the
// merged mesh and its ray volume) against FTGL's extruded font building the same glyphs at the
// same size into an offscreen OpenGL context.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "mesh/object3d.h"
#include "renderer/render_object.h"
#include "screens2d/text3d.h"

#ifdef RUVEX_HAVE_FTGL
#include <GL/gl.h>
#include <FTGL/ftgl.h>
#endif

namespace {

constexpr const char* FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* TEXT = "Partie Terminee 2026";

void BM_Text3DString_Ours(benchmark::State& state)
{
    CText3D text;
    text.Init();
    if (FT_New_Face(text.library, FACE, 0, &text.face) != 0) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    FT_Set_Char_Size(text.face, 8192, 0, 0, 0);
    text.rim = 1;
    for (auto _ : state) {
        text.Release(); // every glyph built again
        text.BuildString(TEXT);
        CRenderObject rays;
        rays.BuildEdgeQuadsWelded(text.stringMesh);
        benchmark::DoNotOptimize(rays.vertexCount);
        rays.Release();
    }
    state.counters["vertices"] = text.stringMesh->vertexCount;
    text.Release();
    FT_Done_Face(text.face);
    FT_Done_FreeType(text.library);
}
BENCHMARK(BM_Text3DString_Ours)->Unit(benchmark::kMillisecond);

#ifdef RUVEX_HAVE_FTGL
void BM_Text3DString_Ftgl(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video driver");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("ftgl", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (gl == nullptr) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) {
        FTExtrudeFont font(FACE);
        font.FaceSize(128);
        font.Depth(25.6f); // 0.2 text units at 128 pixels a unit
        font.Render(TEXT);
        glFinish();
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_Text3DString_Ftgl)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
