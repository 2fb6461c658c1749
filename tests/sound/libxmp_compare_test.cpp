// The module player side by side with libxmp on the same small modules: notes must start on the
// same rows and sound at the same pitch within 1.5 %.
#include "module_render.h"

#include <xmp.h>

// Feeds the same module bytes to the player and to libxmp, both giving interleaved 16-bit stereo
// at 44,100 Hz, and compares where notes start and how high they sound. Each test builds one
// module of four looping square waves; the comparison renders it twice, finds the onsets, then
// measures a frequency after each. A module that libxmp cannot load yields an empty buffer here.
static std::vector<int16_t> RenderWithLibxmp(const std::vector<uint8_t>& file, size_t frames)
{
    std::vector<int16_t> out;
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, file.data(), (long)file.size()) != 0) {
        xmp_free_context(ctx);
        return out;
    }
    xmp_start_player(ctx, 44100, 0);
    // libxmp accepts this setting only once the player has been started.
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    xmp_frame_info info;
    while (out.size() < frames * 2 && xmp_play_frame(ctx) == 0) {
        xmp_get_frame_info(ctx, &info);
        const int16_t* samples = static_cast<const int16_t*>(info.buffer);
        // buffer_size counts bytes, so half of it is the number of 16-bit values.
        out.insert(out.end(), samples, samples + info.buffer_size / 2);
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    // The last tick may overshoot and an early end may fall short; both are brought to exactly the
    // requested length.
    out.resize(frames * 2, 0);
    return out;
}

static void CompareWithLibxmp(const std::vector<uint8_t>& file, int noteCount)
{
    const int chunks = 30;
    const std::vector<int16_t> ours = RenderModule(file, chunks);
    const std::vector<int16_t> theirs = RenderWithLibxmp(file, (size_t)chunks * STREAM_CHUNK_FRAMES);
    const std::vector<size_t> a = Onsets(ours), b = Onsets(theirs);
    ASSERT_GE((int)a.size(), noteCount);
    ASSERT_GE((int)b.size(), noteCount);
    // A row is 6 ticks of 882 frames (44,100 / 50 at 125 BPM), 5,292 in all. Dividing by it
    // ignores onset differences inside a row.
    const size_t row = 6 * 882;
    for (int i = 0; i < noteCount; i++) {
        EXPECT_EQ(a[i] / row, b[i] / row) << "note " << i;
        // The window skips the first 200 frames and closes at tick 4, before the cut at tick 5.
        const double fa = Frequency(ours, a[i] + 200, a[i] + 4 * 882);
        const double fb = Frequency(theirs, b[i] + 200, b[i] + 4 * 882);
        ASSERT_GT(fb, 0.0) << "note " << i;
        EXPECT_NEAR(fa / fb, 1.0, 0.015) << "note " << i << ": " << fa << " Hz against " << fb << " Hz";
    }
}

TEST(LibxmpComparison, ModNotesStartOnTheSameRowsAtTheSamePitch)
{
    BuildPeriodTable();
    ModSampleSpec square;
    square.data = SquareCycle8(32, 100);
    square.loopLength = 32;
    const int rows[4] = {0, 4, 9, 14}, periods[4] = {428, 320, 214, 570};
    std::vector<ModCellSpec> cells;
    // EC5 cuts each note at tick 5, leaving silence before the next one so that it shows as a
    // separate onset.
    for (int i = 0; i < 4; i++)
        cells.push_back({0, rows[i], 0, periods[i], 1, 0xE, 0xC5});
    CompareWithLibxmp(BuildMod(4, "M.K.", {0}, 1, cells, {square}), 4);
}

TEST(LibxmpComparison, XmNotesStartOnTheSameRowsAtTheSamePitch)
{
    XmInstrumentSpec inst;
    XmSampleSpec s;
    s.data = SquareCycle16(32, 20000);
    s.loopType = 1;
    s.loopLength = 32;
    inst.samples.push_back(s);
    const int rows[4] = {0, 3, 8, 13}, notes[4] = {49, 54, 61, 44};
    std::vector<XmCellSpec> cells;
    for (int i = 0; i < 4; i++)
        cells.push_back({0, rows[i], 0, notes[i], 1, 0, 0xE, 0xC5});
    CompareWithLibxmp(BuildXm(2, {0}, {16}, cells, {inst}), 4);
}
