// Stereo frames rendered per second on a 32-channel XM module: the module player against libxmp.
#include "sound/music_module.h"
#include "sound/music_player.h"
#include "tests/sound/module_builder.h"

#include <benchmark/benchmark.h>
#include <xmp.h>

#include <cstdlib>

// Every channel plays a looping note with vibrato, arpeggio or volume slides, changing every
// four rows, over two patterns.
static std::vector<uint8_t> ThirtyTwoChannelModule()
{
    std::vector<XmCellSpec> cells;
    for (int p = 0; p < 2; p++)
        for (int c = 0; c < 32; c++)
            for (int r = 0; r < 64; r += 4) {
                const int effect[4] = {0x4, 0x0, 0xA, 0x0};
                const int param[4] = {0x46, 0x37, 0x01, 0x00};
                // Each channel starts 16 notes per pattern. Adding c % 4 staggers the starts over
                // neighbouring rows, up to row 60 + 3 = 63, the last of the 64. Notes span 25 to
                // 84: channel 10, row 8, pattern 1 gives 25 + 83 % 60 = 48. Instruments count from
                // 1 and alternate by channel.
                cells.push_back({p, r + c % 4, c, 25 + (c * 7 + r + p * 5) % 60, 1 + c % 2, 0x30 + c % 16, effect[c % 4],
                                 param[c % 4]});
            }
    std::vector<XmInstrumentSpec> instruments(2);
    XmSampleSpec saw;
    for (int i = 0; i < 256; i++)
        saw.data.push_back((int16_t)(i * 200 - 25600));
    saw.loopType = 1;
    saw.loopLength = 256;
    instruments[0].samples.push_back(saw);
    XmSampleSpec square;
    square.data = SquareCycle16(64, 12000);
    // Loop type 2 is XM's ping-pong loop, type 1 above the forward one, so both kinds are mixed.
    square.loopType = 2;
    square.loopStart = 8;
    square.loopLength = 40;
    instruments[1].samples.push_back(square);
    instruments[1].volumeEnvelope = {{0, 64}, {16, 40}, {40, 56}};
    // 5 sets the XM envelope bits for on (1) and loop (4). The loop runs between points 1 and 2,
    // so the volume keeps moving between 40 and 56 while a note lasts.
    instruments[1].volumeType = 5;
    instruments[1].volumeLoopStart = 1;
    instruments[1].volumeLoopEnd = 2;
    return BuildXm(32, {0, 1}, {64, 64}, cells, instruments, 6, 125);
}

static void BM_MixModule32_Ours(benchmark::State& state)
{
    const std::vector<uint8_t> file = ThirtyTwoChannelModule();
    BuildPeriodTable();
    MusicModule* module = (MusicModule*)calloc(1, sizeof(MusicModule));
    if (!ReadXmBytes(file.data(), file.size(), module)) {
        state.SkipWithError("module did not load");
        return;
    }
    // The player works on global state, so the module is installed there before
    // PrepareMusicRender.
    g_MusicModules[0] = module;
    g_MusicModuleCount = 1;
    g_MusicTableMode = 1;
    g_CurrentMusicModule = module;
    g_MusicRepeat = 1;
    PrepareMusicRender();
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderMusicChunk(3528));
    state.SetItemsProcessed(state.iterations() * 3528);
    // Rendering ends before the module is freed, and the current-module pointer is then cleared so
    // that it does not outlive it.
    EndMusicRender();
    FreeMusicModule(module);
    g_MusicModuleCount = 0;
    g_CurrentMusicModule = nullptr;
}
BENCHMARK(BM_MixModule32_Ours);

static void BM_MixModule32_Libxmp(benchmark::State& state)
{
    const std::vector<uint8_t> file = ThirtyTwoChannelModule();
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, file.data(), (long)file.size()) != 0) {
        state.SkipWithError("libxmp did not load the module");
        xmp_free_context(ctx);
        return;
    }
    xmp_start_player(ctx, 44100, 0);
    // Set after xmp_start_player, as libxmp accepts this parameter only once the player is
    // running.
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    std::vector<int16_t> buffer(3528 * 2);
    for (auto _ : state) {
        // The size is in bytes: 7,056 samples of 2 bytes are 3,528 stereo frames, or 80 ms at
        // 44,100 Hz, the same count as one chunk above. The final 0 lets the module loop without
        // end.
        xmp_play_buffer(ctx, buffer.data(), (int)buffer.size() * 2, 0);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * 3528);
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}
BENCHMARK(BM_MixModule32_Libxmp);

BENCHMARK_MAIN();
