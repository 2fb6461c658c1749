#include "module_render.h"

// One channel, a 32-sample square loop: pitch is sample rate / 32.
static ModSampleSpec SquareLoop(int volume = 64)
{
    ModSampleSpec s;
    s.data = SquareCycle8(32, 100);
    s.volume = volume;
    s.loopStart = 0;
    s.loopLength = 32;
    return s;
}

static XmInstrumentSpec XmSquare(int loopType = 1)
{
    XmInstrumentSpec inst;
    XmSampleSpec s;
    s.data = SquareCycle16(32, 25600);
    s.loopType = loopType;
    s.loopLength = 32;
    s.panning = 255;
    inst.samples.push_back(s);
    return inst;
}

TEST(ModulePlayer, HeldModNoteHasTheTablePitchAndLevel)
{
    const std::vector<int16_t> out = RenderModule(BuildMod(4, "M.K.", {0}, 1, {{0, 0, 0, 428, 1, 0, 0}}, {SquareLoop()}), 10);
    const double expected = 14318181.0 / (855 * 2) / 32;
    EXPECT_NEAR(Frequency(out, 1000, 30000), expected, expected * 0.002);
    // 100 x 256 at volume 63 of 64, split evenly by the centre pan.
    int peak = 0;
    for (size_t i = 0; i < 20000; i++)
        peak = std::max(peak, (int)out[2 * i]);
    EXPECT_EQ(peak, (int)(25600 * 0.984375f) / 2);
    EXPECT_EQ(Onsets(out).front(), 0u);
}

TEST(ModulePlayer, HeldXmNoteHasTheAmigaPitch)
{
    const std::vector<int16_t> out = RenderModule(BuildXm(1, {0}, {64}, {{0, 0, 0, 49, 1, 0, 0, 0}}, {XmSquare()}), 10);
    const double expected = 28634112.0 / ComputePeriod(49, 0) / 32;
    EXPECT_NEAR(Frequency(out, 1000, 30000), expected, expected * 0.002);
}

TEST(ModulePlayer, TempoAndSpeedCommands)
{
    struct { int param; int speed; float rate; int frames; } table[] = {
        {0x06, 6, 50.0f, 882}, {0x7D, 6, 50.0f, 882}, {0x21, 6, 13.2f, 3340}, {0x00, 0, 50.0f, 882}, {0x03, 3, 50.0f, 882}};
    for (const auto& row : table) {
        LoadForRender({BuildMod(4, "M.K.", {0}, 1, {{0, 0, 0, 0, 0, 0xF, row.param}}, {})});
        PlayModTick(g_CurrentMusicModule);
        EXPECT_EQ(g_MusicSpeed, row.speed) << row.param;
        EXPECT_FLOAT_EQ(g_TickRate, row.rate) << row.param;
        EXPECT_EQ(g_SamplesPerTick, row.frames) << row.param;
        if (row.speed == 0) {
            EXPECT_EQ(g_MusicRow, 1);  // every tick ends its row
        }
        UnloadRender();
    }
}

TEST(ModulePlayer, PatternDelayBreaksAndLoopsMoveThroughTheSong)
{
    // EE2 on row 0 holds it for two extra ticks: the note of row 1 starts at tick 8.
    std::vector<int16_t> out =
        RenderModule(BuildMod(4, "M.K.", {0}, 1, {{0, 0, 1, 0, 0, 0xE, 0xE2}, {0, 1, 0, 428, 1, 0, 0}}, {SquareLoop()}), 4);
    EXPECT_EQ(Onsets(out).front(), 8u * 882);

    // D10 on channel 0 goes to row 16 of the next position; channel 1 of that row holds a D
    // too, which moves once more, to the row its own played cell names (its C05 param).
    LoadForRender({BuildMod(4, "M.K.", {0, 1, 2}, 3,
                            {{0, 0, 0, 0, 0, 0xD, 0x10}, {0, 0, 1, 0, 0, 0xC, 0x05}, {1, 16, 1, 0, 0, 0xD, 0x00}}, {})});
    for (int t = 0; t < 6; t++)
        PlayModTick(g_CurrentMusicModule), g_PendingFrames = 0;
    EXPECT_EQ(g_MusicOrder, 2);
    EXPECT_EQ(g_MusicRow, 5);
    UnloadRender();

    // D40 (row 64) on the last position: the break lands past the pattern, which moves on and
    // wraps the song, which counts as ended.
    LoadForRender({BuildMod(4, "M.K.", {0}, 1, {{0, 3, 0, 0, 0, 0xD, 0x40}}, {})});
    for (int t = 0; t < 4 * 6; t++)
        PlayModTick(g_CurrentMusicModule), g_PendingFrames = 0;
    EXPECT_EQ(g_MusicOrder, 0);
    EXPECT_EQ(g_MusicRow, 0);
    EXPECT_EQ(g_MusicModuleEnded, 1);
    UnloadRender();

    // E60 on row 1, E62 on row 3: row 3 jumps back to row 1 at once (the rest of that row plays
    // row 1), twice, then row 4 follows.
    LoadForRender({BuildMod(4, "M.K.", {0}, 1, {{0, 1, 0, 0, 0, 0xE, 0x60}, {0, 3, 0, 0, 0, 0xE, 0x62}}, {})});
    std::vector<int> rows;
    for (int t = 0; t < 11 * 6; t++) {
        if (g_MusicTick == 0)
            rows.push_back(g_MusicRow);
        PlayModTick(g_CurrentMusicModule), g_PendingFrames = 0;
    }
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 2, 3, 2, 3, 4, 5, 6}));
    UnloadRender();

    // A jump to a position past the song's end starts the song again (row 0 plays the rest of
    // the row, then row 1 follows).
    LoadForRender({BuildMod(4, "M.K.", {0, 0}, 1, {{0, 2, 0, 0, 0, 0xB, 0x50}}, {})});
    for (int t = 0; t < 3 * 6; t++)
        PlayModTick(g_CurrentMusicModule), g_PendingFrames = 0;
    EXPECT_EQ(g_MusicOrder, 0);
    EXPECT_EQ(g_MusicRow, 1);
    EXPECT_EQ(g_MusicModuleEnded, 1);
    UnloadRender();
}

TEST(ModulePlayer, VolumeCommandsPerRow)
{
    // Notes at rows 0, 2, 4 with volumes 64 (capped at 63), C20, C08; A01 slides down on row 6.
    const std::vector<int16_t> out = RenderModule(
        BuildMod(4, "M.K.", {0}, 1,
                 {{0, 0, 0, 428, 1, 0, 0}, {0, 2, 0, 428, 1, 0xC, 0x20}, {0, 4, 0, 428, 1, 0xC, 0x08}, {0, 6, 0, 0, 0, 0xA, 0x01}},
                 {SquareLoop()}),
        12);
    auto peakOfRow = [&](int row, int tick) {
        int peak = 0;
        const size_t from = (size_t)(row * 6 + tick) * 882;
        for (size_t i = from; i < from + 882; i++)
            peak = std::max(peak, std::abs(Mono(out, i)));
        return peak;
    };
    EXPECT_EQ(peakOfRow(0, 0), (int)(25600 * (63 * 0.015625f)));
    EXPECT_EQ(peakOfRow(2, 0), (int)(25600 * (32 * 0.015625f)));
    EXPECT_EQ(peakOfRow(4, 0), (int)(25600 * (8 * 0.015625f)));
    EXPECT_EQ(peakOfRow(6, 0), (int)(25600 * (8 * 0.015625f)));
    EXPECT_EQ(peakOfRow(6, 3), (int)(25600 * (5 * 0.015625f)));
    EXPECT_EQ(peakOfRow(7, 0), (int)(25600 * (3 * 0.015625f)));  // five ticks of slide, then held
}

TEST(ModulePlayer, XmKeyOffSilencesAtOnce)
{
    const std::vector<int16_t> out =
        RenderModule(BuildXm(1, {0}, {16}, {{0, 0, 0, 49, 1, 0, 0, 0}, {0, 2, 0, 97, 0, 0, 0, 0}}, {XmSquare()}), 6);
    const size_t keyOff = 2 * 6 * 882;
    int before = 0, after = 0;
    for (size_t i = 0; i < keyOff; i++)
        before = std::max(before, std::abs(Mono(out, i)));
    for (size_t i = keyOff; i < out.size() / 2; i++)
        after = std::max(after, std::abs(Mono(out, i)));
    EXPECT_GT(before, 20000);
    EXPECT_EQ(after, 0);
}

TEST(ModulePlayer, EnvelopeEvaluators)
{
    XmInstrument inst{};
    inst.volumeEnvelope[0] = {0, 64};
    inst.volumeEnvelope[1] = {10, 0};
    EXPECT_FLOAT_EQ(VolumeEnvelope(&inst, 0), 1.0f);
    EXPECT_FLOAT_EQ(VolumeEnvelope(&inst, 5), 0.5f);
    EXPECT_FLOAT_EQ(VolumeEnvelope(&inst, 10), 0.0f);
    EXPECT_FLOAT_EQ(VolumeEnvelope(&inst, 500), 0.0f);
    inst.volumeEnvelope[2] = {20, 32};
    inst.volumeSustain = 1;
    EXPECT_FLOAT_EQ(VolumeEnvelopeSustain(&inst, 5), 0.5f);
    EXPECT_FLOAT_EQ(VolumeEnvelopeSustain(&inst, 15), 0.0f);  // held at the sustain point
    inst.volumeLoopStart = 1;
    inst.volumeLoopEnd = 2;
    EXPECT_FLOAT_EQ(VolumeEnvelopeLoop(&inst, 25), VolumeEnvelope(&inst, 15));
    inst.volumeLoopEnd = 1;  // an empty loop does not fold (and does not divide by zero)
    EXPECT_FLOAT_EQ(VolumeEnvelopeLoop(&inst, 15), VolumeEnvelope(&inst, 15));
    EXPECT_FLOAT_EQ(PanningEnvelope(&inst, 3), 0.5f);

    // An XM envelope (0,64)-(10,0) fades a held note out over ten ticks.
    XmInstrumentSpec fading = XmSquare();
    fading.volumeEnvelope = {{0, 64}, {10, 0}};
    fading.volumeType = 1;
    const std::vector<int16_t> out = RenderModule(BuildXm(1, {0}, {64}, {{0, 0, 0, 49, 1, 0, 0, 0}}, {fading}), 4);
    auto peakOfTick = [&](int tick) {
        int peak = 0;
        for (size_t i = (size_t)tick * 882; i < (size_t)(tick + 1) * 882; i++)
            peak = std::max(peak, std::abs(Mono(out, i)));
        return peak;
    };
    EXPECT_GT(peakOfTick(0), 24000);
    EXPECT_NEAR(peakOfTick(5), 12600, 200);
    EXPECT_EQ(peakOfTick(10), 0);
}

TEST(ModulePlayer, XmPanningAndPingPongLoop)
{
    XmInstrumentSpec inst = XmSquare(2);
    XmSampleSpec& s = inst.samples[0];
    s.data.resize(14);
    for (int i = 0; i < 14; i++)
        s.data[i] = (int16_t)(i * 1000);
    s.loopStart = 10;
    s.loopLength = 4;
    s.panning = 128;
    LoadForRender({BuildXm(1, {0}, {64}, {{0, 0, 0, 49, 1, 0, 0, 0}}, {inst})});
    PlayXmTick(g_CurrentMusicModule);  // starts the note
    MusicChannel* ch = &g_MusicChannels[0];
    ch->position = 10.0f;
    g_PendingFrames = 0;
    g_TickRate = 1.0f;
    g_SamplesPerTick = 10;
    RenderXmVoice(g_CurrentMusicModule, 0, 2863411, 63);  // a step just above one sample per frame
    std::vector<int> seen;
    for (int i = 0; i < 10; i++) {
        const int v = g_ChannelBuffers[0][2 * i] + g_ChannelBuffers[0][2 * i + 1];
        seen.push_back((int)std::lround(v / (1000 * 0.984375)));
        if (i == 0) {
            EXPECT_NEAR((double)g_ChannelBuffers[0][0] / v, 0.147, 0.002);  // 14.7 % to the left
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{10, 11, 12, 13, 13, 13, 12, 11, 10, 11}));
    UnloadRender();
}

TEST(ModulePlayer, OneShotSampleEndsTheNote)
{
    ModSampleSpec once;
    once.data.assign(100, 50);
    LoadForRender({BuildMod(4, "M.K.", {0}, 1, {{0, 0, 0, 428, 1, 0, 0}}, {once})});
    const std::vector<int16_t> out = RenderChunks(1);
    EXPECT_EQ(g_MusicChannels[0].period, 0);
    size_t last = 0;
    for (size_t i = 0; i < out.size() / 2; i++)
        if (Mono(out, i) != 0)
            last = i;
    const double step = 14318181.0 / 1710 / 44100;
    EXPECT_NEAR((double)last, 100 / step, 2.0);
    UnloadRender();
}

TEST(MusicControl, FadesCeilingAndClamp)
{
    LoadForRender({BuildMod(4, "M.K.", {0}, 1, {}, {})});
    SetMusicFadeStep(0.01f);
    SetMusicFadeMode(MUSIC_FADE_OUT);
    RenderChunks(24);  // 96 ticks
    EXPECT_GT(g_MusicGain, 0.0f);
    EXPECT_EQ(g_MusicFadeMode.load(), MUSIC_FADE_OUT);
    RenderChunks(2);
    EXPECT_EQ(g_MusicGain, 0.0f);
    EXPECT_EQ(g_MusicFadeMode.load(), -1);
    SetMusicVolume(0.5f);
    SetMusicFadeMode(MUSIC_FULL);
    RenderChunks(1);
    EXPECT_EQ(g_MusicGain, 0.5f);
    SetMusicVolume(1.0f);

    // Two channels at +30,000 sum to 32,767 and at -30,000 to -32,767.
    g_PendingFrames = STREAM_CHUNK_FRAMES;
    for (int i = 0; i < STREAM_CHUNK_FRAMES * 2; i++) {
        g_ChannelBuffers[0][i] = g_ChannelBuffers[1][i] = (int16_t)(i % 2 ? -30000 : 30000);
        g_ChannelBuffers[2][i] = g_ChannelBuffers[3][i] = 0;
    }
    const int16_t* mixed = RenderMusicChunk(STREAM_CHUNK_FRAMES);
    EXPECT_EQ(mixed[0], 32767);
    EXPECT_EQ(mixed[1], -32767);
    UnloadRender();
}

TEST(MusicControl, SongEndsAndRequestsSwitchModules)
{
    // Each module is one row long (D00 at row 0) so it ends after six ticks.
    auto shortSong = [](int channels, const char* tag) {
        return BuildMod(channels, tag, {0}, 1, {{0, 0, 0, 428, 1, 0xD, 0}, {0, 0, channels - 1, 428, 1, 0, 0}}, {SquareLoop()});
    };
    LoadForRender({shortSong(4, "M.K."), shortSong(8, "8CHN"), shortSong(6, "6CHN")});
    g_MusicRepeat = 0;
    SelectMusicModule(2);
    RenderChunks(1);
    EXPECT_EQ(g_CurrentMusicIndex, 2);
    EXPECT_EQ(g_MusicChannelCount, 6);
    RenderChunks(2);  // module 2 ends at the 7th tick; module 0 follows
    EXPECT_EQ(g_CurrentMusicIndex, 0);
    g_MusicRepeat = 1;
    SelectMusicModule(1);  // 8 channels, then back to 4: the extra channels go quiet
    RenderChunks(2);
    EXPECT_EQ(g_MusicChannelCount, 8);
    SelectMusicModule(0);
    RenderChunks(2);
    EXPECT_EQ(g_MusicChannelCount, 4);
    for (int c = 4; c < 8; c++)
        EXPECT_EQ(g_ChannelBuffers[c][2 * 3000], 0);
    SelectMusicModule(7);  // not loaded: ignored
    RenderChunks(4);
    EXPECT_EQ(g_CurrentMusicIndex, 0);
    UnloadRender();
}

TEST(MusicControl, ThirtyTwoChannelModulePlaysAndSaturates)
{
    std::vector<XmCellSpec> cells;
    for (int c = 0; c < 32; c++)
        for (int r = 0; r < 64; r += 4)
            cells.push_back({0, r + c % 4, c, 25 + (c * 7 + r) % 60, 1, 0, c % 3 ? 0 : 0x4, 0x46});
    const std::vector<int16_t> out = RenderModule(BuildXm(32, {0, 0}, {64}, cells, {XmSquare()}), 40);
    int top = 0;
    for (int16_t v : out)
        top = std::max(top, (int)v);
    EXPECT_EQ(top, 32767);
}
