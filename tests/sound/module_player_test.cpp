#include "module_render.h"

// One channel, a 32-sample square loop: pitch is sample rate / 32.
static ModSampleDesc SquareLoop(int volume = 64)
{
    ModSampleDesc s;
    s.data = SquareCycle8(32, 100);
    s.volume = volume;
    s.loopStart = 0;
    s.loopLength = 32;
    return s;
}

static XmInstrumentDesc XmSquare(int loopType = 1)
{
    XmInstrumentDesc inst;
    XmSampleDesc s;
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
    // An end before the start still folds, by the remainder of the (negative) length.
    XmInstrument backwards = inst;
    backwards.volumeEnvelope[3] = {40, 64};
    backwards.volumeLoopStart = 2;
    backwards.volumeLoopEnd = 1;
    EXPECT_FLOAT_EQ(VolumeEnvelopeLoop(&backwards, 35), VolumeEnvelope(&backwards, 25));
    EXPECT_FLOAT_EQ(PanningEnvelope(&inst, 3), 0.5f);

    // An XM envelope (0,64)-(10,0) fades a held note out over ten ticks.
    XmInstrumentDesc fading = XmSquare();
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
    XmInstrumentDesc inst = XmSquare(2);
    XmSampleDesc& s = inst.samples[0];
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
    ModSampleDesc once;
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

// A module switch inside a chunk: the chunk mixes every channel used in it, so the new module's
// channels beyond the old one's count sound from the switch on, not one chunk later.
TEST(MusicControl, AChunkWithASwitchMixesTheNewModulesChannels)
{
    LoadForRender({BuildMod(4, "M.K.", {0}, 1, {}, {}),
                   BuildMod(8, "8CHN", {0}, 1, {{0, 0, 7, 428, 1, 0, 0}}, {SquareLoop()})});
    RenderChunks(1);
    SelectMusicModule(1);
    const std::vector<int16_t> out = RenderChunks(1);
    EXPECT_EQ(g_CurrentMusicIndex, 1);
    int loud = 0;
    for (size_t i = 2 * 882; i < out.size(); i++)
        loud += out[i] != 0;
    EXPECT_GT(loud, 1000);
    UnloadRender();
}

TEST(MusicControl, ThirtyTwoChannelModulePlaysAndSaturates)
{
    std::vector<XmCellDesc> cells;
    for (int c = 0; c < 32; c++)
        for (int r = 0; r < 64; r += 4)
            cells.push_back({0, r + c % 4, c, 25 + (c * 7 + r) % 60, 1, 0, c % 3 ? 0 : 0x4, 0x46});
    const std::vector<int16_t> out = RenderModule(BuildXm(32, {0, 0}, {64}, cells, {XmSquare()}), 40);
    int top = 0;
    for (int16_t v : out)
        top = std::max(top, (int)v);
    EXPECT_EQ(top, 32767);
}

TEST(MusicControl, WaveCaptureHoldsTheMixedChunks)
{
    LoadForRender({BuildMod(4, "M.K.", {0}, 1, {{0, 0, 0, 428, 1, 0, 0}}, {SquareLoop()})});
    OpenWaveCapture("capture.wav");
    std::vector<int16_t> mixed = RenderChunks(2);
    CloseWaveCapture();
    UnloadRender();
    const std::vector<uint8_t> file = ReadBytes("capture.wav");
    ASSERT_EQ(file.size(), 44u + 2 * STREAM_CHUNK_BYTES);
    uint32_t riff, data;
    memcpy(&riff, &file[4], 4);
    memcpy(&data, &file[40], 4);
    EXPECT_EQ(data, 2u * STREAM_CHUNK_BYTES);
    EXPECT_EQ(riff, data + 36);
    EXPECT_EQ(memcmp(&file[0], "RIFF", 4), 0);
    EXPECT_EQ(memcmp(&file[44], mixed.data(), 2 * STREAM_CHUNK_BYTES), 0);
    WriteWaveFile("direct.wav", mixed.data(), 100);
    EXPECT_EQ(ReadBytes("direct.wav").size(), 144u);

    // While the player runs its mixer writes the capture: no capture starts then.
    g_MusicPlayerRunning = 1;
    testing::internal::CaptureStderr();
    OpenWaveCapture("running.wav");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OpenWaveCapture(running.wav): the music player is running; nothing captured\n");
    g_MusicPlayerRunning = 0;
    CloseWaveCapture();
    EXPECT_TRUE(ReadBytes("running.wav").empty());
}

// Per-tick effects on one MOD channel: the period or volume after each of the six ticks of row 1
// (row 0 starts the note, period 428 = table entry 855, sample volume 40).
TEST(ModulePlayer, PerTickEffectsMoveThePeriodAndVolume)
{
    BuildPeriodTable();
    const int base = g_PeriodTable[8][49];
    struct Case {
        const char* name;
        int effect, param;
        bool noteOnRow1;
        bool volume;  // watch the volume instead of the period
        std::vector<int> want;
    } cases[] = {
        {"porta up 1x03", 0x1, 0x03, false, false, {base, base - 6, base - 12, base - 18, base - 24, base - 30}},
        {"porta down 2x10", 0x2, 0x10, false, false, {base, base + 32, base + 64, base + 96, base + 128, base + 160}},
        {"tone porta 3x40 to 320", 0x3, 0x40, true, false,
         {base, base - 128, g_PeriodTable[8][54], g_PeriodTable[8][54], g_PeriodTable[8][54], g_PeriodTable[8][54]}},
        {"arpeggio 0x47", 0x0, 0x47, false, false,
         {g_PeriodTable[8][49], g_PeriodTable[12][49], g_PeriodTable[15][49], g_PeriodTable[8][49], g_PeriodTable[12][49],
          g_PeriodTable[15][49]}},
        {"fine slide up E13", 0xE, 0x13, false, false, {base - 6, base - 6, base - 6, base - 6, base - 6, base - 6}},
        {"volume slide A20", 0xA, 0x20, false, true, {40, 42, 44, 46, 48, 50}},
        {"fine volume down EB5", 0xE, 0xB5, false, true, {35, 35, 35, 35, 35, 35}},
        {"note cut EC2", 0xE, 0xC2, false, true, {40, 40, 0, 0, 0, 0}},
        {"set volume C70 caps at 63", 0xC, 0x70, false, true, {63, 63, 63, 63, 63, 63}},
    };
    for (const Case& c : cases) {
        ModSampleDesc s = SquareLoop(40);
        std::vector<ModCellDesc> cells = {{0, 0, 0, 428, 1, 0, 0}, {0, 1, 0, c.noteOnRow1 ? 320 : 0, 0, c.effect, c.param}};
        LoadForRender({BuildMod(4, "M.K.", {0}, 1, cells, {s})});
        for (int t = 0; t < 6; t++)
            PlayModTick(g_CurrentMusicModule), g_PendingFrames = 0;
        std::vector<int> seen;
        for (int t = 0; t < 6; t++) {
            PlayModTick(g_CurrentMusicModule);
            g_PendingFrames = 0;
            seen.push_back(c.volume ? g_MusicChannels[0].volume : g_MusicChannels[0].period);
        }
        EXPECT_EQ(seen, c.want) << c.name;
        UnloadRender();
    }
}

TEST(ModulePlayer, VibratoStartsOnTheRowAfterTheNoteAndNoteDelayWaits)
{
    // 445 on the note's row has no depth (the note clears it); 445 on the next row vibrates.
    const std::vector<int16_t> out = RenderModule(
        BuildMod(4, "M.K.", {0}, 1, {{0, 0, 0, 428, 1, 0x4, 0x45}, {0, 1, 0, 0, 0, 0x4, 0x45}}, {SquareLoop()}), 4);
    const double steady = Frequency(out, 100, 5200);
    EXPECT_NEAR(steady, 14318181.0 / 1710 / 32, 1.0);
    LoadForRender({BuildMod(4, "M.K.", {0}, 1, {{0, 0, 0, 428, 1, 0x4, 0x45}, {0, 1, 0, 0, 0, 0x4, 0x45}}, {SquareLoop()})});
    std::vector<int> periods;
    for (int t = 0; t < 12; t++) {
        PlayModTick(g_CurrentMusicModule);
        g_PendingFrames = 0;
        periods.push_back(g_MusicChannels[0].vibratoDepth);
    }
    EXPECT_EQ(periods[0], 0);
    EXPECT_EQ(periods[6], 5);
    UnloadRender();

    // ED3 starts the note of its row at tick 3.
    const std::vector<int16_t> delayed =
        RenderModule(BuildMod(4, "M.K.", {0}, 1, {{0, 2, 0, 428, 1, 0xE, 0xD3}}, {SquareLoop()}), 4);
    EXPECT_EQ(Onsets(delayed).front(), (size_t)(2 * 6 + 3) * 882);
}

// The seed modules of the fuzz targets rendered for 100 chunks: the hashes were taken from the
// renderer that worked one voice at a time, before voices were rendered four at once.
TEST(ModulePlayer, RendersMatchTheOneVoiceAtATimeRenderer)
{
    struct { const char* file; unsigned long long hash; } table[] = {
        {"/fuzz/corpus/music_mod/notes.mod", 0xb3cdaebd1331c338ull},
        {"/fuzz/corpus/music_mod/eight.mod", 0x1ee267e3d923d343ull},
        {"/fuzz/corpus/music_xm/envelopes.xm", 0x14826fed929da4eaull},
    };
    for (const auto& row : table) {
        const std::vector<uint8_t> file = ReadBytes((std::string(RUVEX_SOURCE_DIR) + row.file).c_str());
        ASSERT_FALSE(file.empty()) << row.file;
        LoadForRender({file});
        unsigned long long h = 1469598103934665603ull;
        for (int c = 0; c < 100; c++) {
            const int16_t* p = RenderMusicChunk(STREAM_CHUNK_FRAMES);
            for (int i = 0; i < STREAM_CHUNK_FRAMES * 2; i++) {
                h ^= (uint16_t)p[i];
                h *= 1099511628211ull;
            }
        }
        UnloadRender();
        EXPECT_EQ(h, row.hash) << row.file;
    }
}

// Effects measured on rendered square waves, tick by tick, against the effect table: tremolo
// (level), vibrato in both formats (pitch), the sample offset 9xx (what the note starts with) and
// the MOD fine-tune E5x (the pitch of the next note). Channel 1 sets the tempo to 33 (F21), so
// that each tick lasts 3,340 frames, long enough to measure.
TEST(ModulePlayer, EffectTableOnRenderedSquareWaves)
{
    BuildPeriodTable();
    const int tick = 3340;
    static const int sine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                                 255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};
    auto wave = [](int p) { return p % 64 >= 32 ? -sine[p % 32] : sine[p % 32]; };
    auto modHz = [](int period) { return 14318181.0 / (2.0 * period) / 32.0; };
    auto xmHz = [](int period) { return 28634112.0 / period / 32.0; };
    auto render = [&](const std::vector<uint8_t>& file, int ticks) {
        return RenderModule(file, ticks * tick / STREAM_CHUNK_FRAMES + 1);
    };
    auto left = [](const std::vector<int16_t>& s, size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < to; i++)
            peak = std::max(peak, std::abs((int)s[2 * i]));
        return peak;
    };
    const ModCellDesc tempo = {0, 0, 1, 0, 0, 0xF, 0x21};
    const int modBase = g_PeriodTable[8][49];  // the stored period 428

    // 7xy: 788 on the note's row and 700 on the next: speed 8, depth 8, the position running on.
    {
        const std::vector<int16_t> out = render(
            BuildMod(4, "M.K.", {0}, 1, {tempo, {0, 0, 0, 428, 1, 0x7, 0x88}, {0, 1, 0, 0, 0, 0x7, 0x00}}, {SquareLoop(32)}),
            12);
        for (int t = 0; t < 12; t++) {
            const int volume = std::clamp(32 + wave(8 * t) * 8 / 64, 0, 63);
            EXPECT_NEAR(left(out, (size_t)t * tick + tick / 2, (size_t)(t + 1) * tick), 25600 * volume / 64 / 2, 2)
                << "tremolo tick " << t;
        }
    }

    // 4xy in both formats: MOD adds 2 x trunc(w / 256) to the period, XM 8 x trunc(w / 128).
    {
        const std::vector<int16_t> out = render(
            BuildMod(4, "M.K.", {0}, 1, {tempo, {0, 0, 0, 428, 1, 0, 0}, {0, 1, 0, 0, 0, 0x4, 0x4F}}, {SquareLoop()}), 12);
        for (int t = 0; t < 6; t++) {
            const int period = modBase + 2 * (wave(4 * t) * 15 / 256);
            const size_t from = (size_t)(6 + t) * tick;
            EXPECT_NEAR(Frequency(out, from + 100, from + tick), modHz(period), modHz(period) * 0.002)
                << "MOD vibrato tick " << t;
        }
        const int xmBase = ComputePeriod(49, 0);
        const std::vector<int16_t> xm = render(
            BuildXm(2, {0}, {64}, {{0, 0, 0, 49, 1, 0, 0x4, 0x4F}, {0, 0, 1, -1, 0, 0, 0xF, 0x21}}, {XmSquare()}), 6);
        for (int t = 0; t < 6; t++) {
            const int period = xmBase + 8 * (wave(4 * t) * 15 / 128);
            const size_t from = (size_t)t * tick;
            EXPECT_NEAR(Frequency(xm, from + 100, from + tick), xmHz(period), xmHz(period) * 0.002)
                << "XM vibrato tick " << t;
        }
    }

    // 9xx: the note starts param x 256 samples into a one-shot sample of three levels; past the
    // end it is silent.
    {
        ModSampleDesc levels;
        levels.data.assign(2048, 0);
        for (int i = 0; i < 2048; i++)
            levels.data[i] = (int8_t)(i < 512 ? 30 : i < 1024 ? 90 : -60);
        struct { int param; int level; } offsets[] = {{0x00, 30}, {0x01, 30}, {0x02, 90}, {0x04, -60}, {0x07, -60}, {0x08, 0}, {0xFF, 0}};
        for (const auto& o : offsets) {
            const std::vector<int16_t> out =
                render(BuildMod(4, "M.K.", {0}, 1, {tempo, {0, 0, 0, 428, 1, 0x9, o.param}}, {levels}), 1);
            EXPECT_NEAR(out[2 * 20], o.level * 256 * 63 / 64 / 2, 64) << "offset 9" << std::hex << o.param;
        }
    }

    // E5x: the sample's fine-tune becomes x as a signed nibble for the notes that follow.
    {
        struct { int param; int row; } tunes[] = {{0x57, 15}, {0x58, 0}, {0x5F, 7}, {0x50, 8}};
        for (const auto& tune : tunes) {
            const std::vector<int16_t> out = render(
                BuildMod(4, "M.K.", {0}, 1, {tempo, {0, 0, 0, 428, 1, 0xE, tune.param}, {0, 1, 0, 428, 1, 0, 0}}, {SquareLoop()}),
                12);
            EXPECT_NEAR(Frequency(out, 100, 6 * tick), modHz(modBase), modHz(modBase) * 0.002) << std::hex << tune.param;
            const int period = g_PeriodTable[tune.row][49];
            EXPECT_NEAR(Frequency(out, 6 * tick + 100, 12 * tick), modHz(period), modHz(period) * 0.002)
                << std::hex << tune.param;
        }
    }
}

// Notes the sample tables or the period tables do not cover play silence, never another note.
TEST(ModulePlayer, NotesPastTheSamplesOrPeriodsAreSilent)
{
    auto peak = [](const std::vector<int16_t>& out, size_t from, size_t to) {
        int p = 0;
        for (size_t i = from; i < to; i++)
            p = std::max(p, std::abs(Mono(out, i)));
        return p;
    };
    const size_t row = 6 * 882;

    // Note 50 maps to sample 3 of an instrument with one: row 2 is silent, not row 0's note again.
    XmInstrumentDesc mapped = XmSquare();
    mapped.noteMap.assign(96, 0);
    mapped.noteMap[50] = 3;
    std::vector<int16_t> out = RenderModule(
        BuildXm(1, {0}, {16}, {{0, 0, 0, 49, 1, 0, 0, 0}, {0, 2, 0, 50, 1, 0, 0, 0}}, {mapped}), 6);
    EXPECT_GT(peak(out, 0, 2 * row), 20000);
    EXPECT_EQ(peak(out, 2 * row, 4 * row), 0);

    // An XM note raised past the last period (96 + 104) leaves the channel; the MOD module played
    // next starts its sample without a note, at the kept note, which has no period: silence.
    XmInstrumentDesc high = XmSquare();
    high.samples[0].relativeNote = 104;
    ModSampleDesc square;
    square.data = SquareCycle8(32, 100);
    square.loopLength = 32;
    LoadForRender({BuildXm(1, {0}, {64}, {{0, 0, 0, 96, 1, 0, 0, 0}}, {high}),
                   BuildMod(4, "M.K.", {0}, 1, {{0, 0, 0, 0, 1, 0, 0}}, {square})});
    RenderChunks(1);
    SelectMusicModule(1);
    RenderChunks(1);
    EXPECT_EQ(g_CurrentMusicIndex, 1);
    out = RenderChunks(2);
    EXPECT_EQ(peak(out, 0, out.size() / 2), 0);
    UnloadRender();

    // A deep vibrato (4 8F) on the highest XM note takes its period below 0 from tick 5 (wave
    // position 40) to tick 7 (56): those ticks are silent, the ticks around them sound.
    XmInstrumentDesc top = XmSquare();
    top.samples[0].relativeNote = 23;
    top.samples[0].finetune = 127;
    out = RenderModule(BuildXm(1, {0}, {64}, {{0, 0, 0, 96, 1, 0, 0x4, 0x8F}, {0, 1, 0, -1, 0, 0, 0x4, 0x8F}}, {top}), 4);
    EXPECT_GT(peak(out, 1 * 882, 4 * 882), 10000);
    EXPECT_EQ(peak(out, 5 * 882, 8 * 882), 0);
    EXPECT_GT(peak(out, 8 * 882, 9 * 882), 10000);
}
