// Rendering the composition page of every element kind at 1280 x 1024 (the tests' golden page).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "screens2d/input_state.h"
#include "screens2d/ui_composition.h"
#include "tests/screens2d/composition_page.h"

namespace {

// Times repeated renders of one composition that is loaded only once, from a page written into a
// fresh temporary folder. The process moves into that folder first, since the base folder is the
// relative path pres.
void BM_CompositionRender_Ours(benchmark::State& state)
{
    // mkdtemp fills in the X characters in place, so the array must be writable.
    char folder[] = "/tmp/ruvex_bench_composition_XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
        state.SkipWithError("no working folder");
        return;
    }
    WriteCompositionPage();
    ResetCompositionCanvas();
    g_CompositionCanvas.baseFolder = "pres";
    SetCompositionOutputSize(1280, 1024);
    srand(1);
    CUiComposition* page = CUiComposition::Load(COMPOSITION_PAGE_PATH);
    if (page == nullptr) {
        state.SkipWithError("page not read");
        return;
    }
    for (auto _ : state) {
        // The picture belongs to the caller, so its free is part of each timed pass.
        uint8_t* picture = CUiComposition::Render(page);
        benchmark::DoNotOptimize(picture);
        free(picture);
    }
    CUiComposition::Free(page);
    (void)!system((std::string("rm -rf ") + folder).c_str());
}
BENCHMARK(BM_CompositionRender_Ours)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
