/*
 * Builds small MOD and XM files in memory, feeds them to the module readers and checks the decoded
 * patterns, samples and instruments, for well-formed and for damaged input. The reader tests call
 * ReadModBytes and ReadXmBytes on a zeroed module they own, where a result of 0 means the bytes
 * were refused. The ModuleTable tests write such bytes to disk and go through the loaders, which
 * share a global table; they reset it first, and at the end free its entries and zero its count.
 */
#include "platform/regular_file.h"
#include "sound/music_module.h"
#include "module_builder.h"
#include "ogg_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Owns one zeroed module for a test. The destructor releases it even when an ASSERT leaves the
// test early. It must not be copied, since both copies would free the same pointer.
struct ModuleHolder {
    MusicModule* m = (MusicModule*)calloc(1, sizeof(MusicModule));
    ~ModuleHolder() { FreeMusicModule(m); }
};

static ModSampleDesc Sample(int length, int finetune = 0)
{
    ModSampleDesc s;
    s.data.assign(length, 10);
    s.finetune = finetune;
    return s;
}

TEST(ModReader, HeaderOrdersTagsAndCells)
{
    BuildPeriodTable();
    // The expected values fit a period that halves every 12 notes: 57976 / 2^(95/12) is about
    // 239.9, cut to 239. Row 8 of the table is the untuned one, as 57976 / 4 / 2^(49/12) gives
    // 855; row 0 lies half a semitone lower, so its periods are longer.
    EXPECT_EQ(g_PeriodTable[8][49], 855);
    EXPECT_EQ(ComputePeriod(0, 0), 57976);
    EXPECT_EQ(ComputePeriod(95, 0), 239);
    EXPECT_EQ(g_PeriodTable[15][71], 233);
    EXPECT_EQ(g_PeriodTable[0][0], 14919);

    // A cell is pattern, row, channel, period, instrument, effect, parameter.
    const std::vector<uint8_t> file = BuildMod(4, "M.K.", {0, 2, 1}, 3,
        {{0, 0, 0, 428, 1, 0, 0}, {0, 1, 1, 0, 2, 0xC, 5}, {1, 5, 3, 856, 3, 0, 0}},
        {Sample(64, 0x0F), Sample(32, 0x07), Sample(16)});
    ModuleHolder h;
    ASSERT_EQ(ReadModBytes(file.data(), file.size(), h.m), 4);
    EXPECT_EQ(h.m->patternCount, 3);
    EXPECT_EQ(h.m->orderCount, 3);
    // Samples are numbered from 1, so the first one built is samples[1]. Finetune is a signed
    // four-bit value: 0x0F is 15 - 16 = -1, while 7 stays 7.
    EXPECT_EQ(h.m->samples[1].finetune, -1);
    EXPECT_EQ(h.m->samples[2].finetune, 7);
    EXPECT_EQ(h.m->samples[1].length, 64);
    const MusicCell& a = h.m->patterns[0].channels[0][0];
    EXPECT_EQ(a.note, 49);
    EXPECT_EQ(a.instrument, 1);
    const MusicCell& b = h.m->patterns[0].channels[1][1];
    // Period 0 means no note and is stored as -1; the effect and its parameter are still read.
    EXPECT_EQ(b.note, -1);
    EXPECT_EQ(b.effect, 0xC);
    EXPECT_EQ(b.param, 5);
    // Period 856 is twice 428, so the note is 12 lower: 49 - 12 = 37.
    EXPECT_EQ(h.m->patterns[1].channels[3][5].note, 37);
    // Sample data is widened to 16 bits with ten silent values after it.
    EXPECT_EQ(h.m->samples[1].data[0], 10 * 256);
    EXPECT_EQ(h.m->samples[1].data[64], 0);
}

TEST(ModReader, SixteenChannelTags)
{
    BuildPeriodTable();
    std::vector<uint8_t> file = BuildMod(16, "16CH", {0}, 1, {}, {});
    ModuleHolder h;
    ASSERT_EQ(ReadModBytes(file.data(), file.size(), h.m), 16);
    // With the tag at its usual place only 128 orders are stored, so the entry after them stays 0.
    EXPECT_EQ(h.m->orders[128], 0);

    // "16CH" at 1208: 256 orders stored, patterns after it.
    std::vector<uint8_t> wide = BuildMod(4, "xxxx", {0}, 1, {}, {});
    // Cuts the file at 1080, where its own tag begins, so that 128 more orders and then the new
    // tag can follow: 1080 + 128 = 1208.
    wide.resize(1080);
    for (int i = 0; i < 128; i++)
        wide.push_back(i == 0 ? 1 : 0);
    wide.insert(wide.end(), {'1', '6', 'C', 'H'});
    // Song length 1, yet order 128, the first of the added ones, names pattern 1. The file
    // therefore needs the two patterns appended below, each of 64 rows, 16 channels and 4 bytes a
    // cell.
    wide[950] = 1;
    wide.resize(wide.size() + 2 * 64 * 16 * 4, 0);
    ModuleHolder w;
    ASSERT_EQ(ReadModBytes(wide.data(), wide.size(), w.m), 16);
    EXPECT_EQ(w.m->orders[128], 1);
}

TEST(ModReader, DamagedFieldsAreKeptInRange)
{
    BuildPeriodTable();
    ModSampleDesc looped = Sample(100);
    looped.loopStart = 80;
    looped.loopLength = 60;  // past the end: cut to 20
    ModSampleDesc outside = Sample(20);
    outside.loopStart = 40;
    outside.loopLength = 8;
    std::vector<uint8_t> file = BuildMod(4, "M.K.", {0}, 1, {{0, 0, 0, 428, 0xFF, 0, 0}}, {looped, outside});
    file[950] = 200;  // song length past the 128 orders
    ModuleHolder h;
    ASSERT_EQ(ReadModBytes(file.data(), file.size(), h.m), 4);
    EXPECT_EQ(h.m->orderCount, 128);
    // Instrument 0xFF is beyond the 31 samples of a MOD and comes out as 0, no instrument.
    EXPECT_EQ(h.m->patterns[0].channels[0][0].instrument, 0);
    EXPECT_EQ(h.m->samples[1].loopLength, 20);
    // The loop starts at 40 in a sample of 20 values, so nothing of it is left to keep.
    EXPECT_EQ(h.m->samples[2].loopLength, 0);

    struct { const char* what; std::vector<uint8_t> bytes; } bad[] = {
        {"short", std::vector<uint8_t>(1000, 0)},
        {"patterns cut", std::vector<uint8_t>(file.begin(), file.begin() + 1200)},
    };
    // Order 0 now names pattern 5, which calls for six patterns of 1024 bytes, while only 1200 -
    // 1084 = 116 bytes follow the header.
    bad[1].bytes[952] = 5;
    for (auto& c : bad) {
        ModuleHolder b;
        EXPECT_EQ(ReadModBytes(c.bytes.data(), c.bytes.size(), b.m), 0) << c.what;
    }
    std::vector<uint8_t> empty = file;
    // These bytes loaded above; a song length of 0 alone is enough to have them refused.
    empty[950] = 0;
    ModuleHolder e;
    EXPECT_EQ(ReadModBytes(empty.data(), empty.size(), e.m), 0);
}

static XmInstrumentDesc Instrument(int length, bool sixteen = true)
{
    XmInstrumentDesc inst;
    XmSampleDesc s;
    s.data.assign(length, 1000);
    s.sixteenBit = sixteen;
    inst.samples.push_back(s);
    return inst;
}

TEST(XmReader, HeaderPatternsInstrumentsAndSamples)
{
    XmInstrumentDesc inst = Instrument(1000);
    inst.volumeEnvelope = {{0, 64}, {10, 0}};
    inst.volumeType = 1;
    inst.fadeout = 300;
    XmInstrumentDesc eight = Instrument(50, false);
    // A cell here is pattern, row, channel, note, instrument, volume column, effect, parameter.
    // The row counts {4, 8} go by pattern number, not by order.
    const std::vector<uint8_t> file = BuildXm(2, {1, 0}, {4, 8},
        {{1, 2, 1, 49, 1, 0x30, 0xA, 0x0F}, {0, 0, 0, 97, 0, 0, 0, 0}}, {inst, eight}, 5, 140);
    ModuleHolder h;
    // 1 is plain success here, not a channel count as from the MOD reader.
    ASSERT_EQ(ReadXmBytes(file.data(), file.size(), h.m), 1);
    EXPECT_EQ(h.m->channels, 2);
    EXPECT_EQ(h.m->orderCount, 2);
    EXPECT_EQ(h.m->defaultSpeed, 5);
    EXPECT_EQ(h.m->defaultBpm, 140);
    EXPECT_EQ(h.m->patterns[1].rows, 8);
    const MusicCell& c = h.m->patterns[1].channels[1][2];
    EXPECT_EQ(c.note, 49);
    EXPECT_EQ(c.instrument, 1);
    EXPECT_EQ(c.volumeColumn, 0x30);
    EXPECT_EQ(c.effect, 0xA);
    EXPECT_EQ(c.param, 0x0F);
    // No cell was given for this channel, so it reads as -1, unlike note 97, the XM key-off, which
    // is kept as a note value.
    EXPECT_EQ(h.m->patterns[1].channels[0][2].note, -1);
    EXPECT_EQ(h.m->patterns[0].channels[0][0].note, 97);
    EXPECT_EQ(h.m->instrumentCount, 2);
    const MusicSample& s = h.m->instruments[1].samples[0];
    EXPECT_EQ(s.length, 1000);  // 2,000 header bytes of 16-bit data
    EXPECT_EQ(s.data[999], 1000);
    EXPECT_EQ(h.m->instruments[1].fadeout, 300);
    EXPECT_EQ(h.m->instruments[1].volumeEnvelope[1].x, 10);
    EXPECT_EQ(h.m->instruments[2].samples[0].data[49], 768);  // 1000 >> 8 = 3, times 256
}

TEST(XmReader, PackedSizeZeroKeepsCellsEmpty)
{
    std::vector<uint8_t> file = BuildXm(2, {0}, {4}, {}, {});
    // The pattern header of the only pattern: packed size 0 and no data.
    const size_t at = 60 + 276;
    // The pattern header starts at 336, after 60 bytes and the 276-byte header block. Its bytes 7
    // and 8 hold the packed size and are its last, so the file ends right after them.
    file[at + 7] = 0;
    file[at + 8] = 0;
    file.resize(at + 9);
    ModuleHolder h;
    ASSERT_EQ(ReadXmBytes(file.data(), file.size(), h.m), 1);
    for (int r = 0; r < 4; r++)
        EXPECT_EQ(h.m->patterns[0].channels[1][r].note, -1);
}

TEST(XmReader, DamagedModulesFailOrAreKeptInRange)
{
    XmInstrumentDesc inst = Instrument(100);
    inst.samples[0].loopType = 2;
    inst.samples[0].loopStart = 90;
    inst.samples[0].loopLength = 50;
    inst.volumeEnvelope = {{0, 300}, {5, -20}};
    inst.volumeSustain = 40;
    std::vector<uint8_t> file = BuildXm(2, {0, 7}, {0}, {{0, 0, 0, 200, 130, 0, 0, 0}}, {inst}, 6, 3);
    ModuleHolder h;
    ASSERT_EQ(ReadXmBytes(file.data(), file.size(), h.m), 1);
    EXPECT_EQ(h.m->patterns[0].rows, 1);  // 0 rows become one empty row
    EXPECT_EQ(h.m->defaultBpm, 9);
    EXPECT_EQ(h.m->orders[1], 1);  // no pattern 7: the spare empty pattern
    EXPECT_EQ(h.m->patterns[1].rows, 64);
    const MusicSample& s = h.m->instruments[1].samples[0];
    // 90 + 50 passes the end of the 100 values, so the loop is cut to 100 - 90 = 10.
    EXPECT_EQ(s.loopLength, 10);
    // For this looped sample the value past the end repeats the last one instead of being silent.
    EXPECT_EQ(s.data[100], s.data[99]);
    EXPECT_EQ(h.m->instruments[1].volumeEnvelope[0].y, 64);
    EXPECT_EQ(h.m->instruments[1].volumeEnvelope[1].y, 0);
    // An envelope has 12 points, so a sustain index of 40 is cut to the last one, 11.
    EXPECT_EQ(h.m->instruments[1].volumeSustain, 11);

    std::vector<uint8_t> wide = BuildXm(33, {0}, {1}, {}, {});
    ModuleHolder w;
    EXPECT_EQ(ReadXmBytes(wide.data(), wide.size(), w.m), 0);
    // 340 bytes end four bytes into the first pattern header, so nothing can be loaded.
    std::vector<uint8_t> cut(file.begin(), file.begin() + 340);
    ModuleHolder c;
    EXPECT_EQ(ReadXmBytes(cut.data(), cut.size(), c.m), 0);
    // An instrument cut short is dropped, the module still loads.
    std::vector<uint8_t> shortInst(file.begin(), file.end() - 230);
    // The 230 bytes taken off cover the 100 * 2 bytes of sample data and the last 30 bytes of the
    // sample header.
    ModuleHolder s2;
    ASSERT_EQ(ReadXmBytes(shortInst.data(), shortInst.size(), s2.m), 1);
}

// An XM whose last instrument is cut short (in its headers) loads without it, in one line naming the file as it
// lies on the disk (before, the reader's line named none).
TEST(ModuleTable, AnXmLoadedWithoutItsCutInstrumentIsSaidWithItsFile)
{
    ResetMusicModules();
    const std::vector<uint8_t> whole = BuildXm(1, {0}, {1}, {}, {Instrument(100), Instrument(50, false)});
    // The second instrument has 50 bytes of sample data, so cutting 100 also takes 50 bytes of its
    // headers; the first stays whole.
    WriteBytes("cutinst.zik", std::vector<uint8_t>(whole.begin(), whole.end() - 100));
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadMusicModule("CUTINST.ZIK"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ReadXmFile(cutinst.zik): instrument 2 is damaged, 1 kept\n");
    ASSERT_EQ(g_MusicModuleCount, 1);
    EXPECT_EQ(g_MusicModules[0]->instrumentCount, 1);
    FreeMusicModule(g_MusicModules[0]);
    g_MusicModuleCount = 0;
}

TEST(ModuleTable, LoadsByTypeAndRefusesMissingFiles)
{
    ResetMusicModules();
    WriteBytes("song.zik", BuildXm(1, {0}, {1}, {}, {}));
    WriteBytes("tune.zik", BuildMod(4, "M.K.", {0}, 1, {}, {}));
    WriteBytes("junk.zik", std::vector<uint8_t>(100, 7));
    // The results are table indices. A refused file takes no slot, so the count stays 2, and the
    // first module loaded stays current.
    EXPECT_EQ(LoadMusicModule("song.zik"), 0);
    EXPECT_EQ(LoadMusicModule("tune.zik"), 1);
    EXPECT_EQ(LoadMusicModule("junk.zik"), -1);
    EXPECT_EQ(LoadMusicModule("missing.zik"), -1);
    EXPECT_EQ(g_MusicModuleCount, 2);
    EXPECT_EQ(g_MusicModules[0]->type, MUSIC_TYPE_XM);
    EXPECT_EQ(g_MusicModules[1]->type, MUSIC_TYPE_MOD);
    EXPECT_EQ(g_CurrentMusicModule, g_MusicModules[0]);
    // This loader returns the channel count, not an index, and fills g_SingleMusicModule instead
    // of a table slot.
    EXPECT_EQ(LoadSingleModModule("tune.zik"), 4);
    EXPECT_EQ(g_MusicTableMode, 0);
    for (int i = 0; i < g_MusicModuleCount; i++)
        FreeMusicModule(g_MusicModules[i]);
    // This module is a global object, not a pointer from the table, so it is cleared rather than
    // freed.
    ClearMusicModule(&g_SingleMusicModule);
    g_MusicModuleCount = 0;
}

// The hook gets no context argument, so the count lives in a static that each row resets before
// its load.
static int s_ModuleOpens = 0;
static void CountModuleOpen(const char*) { s_ModuleOpens++; }

// A module file is opened once: its first bytes say whether it is an XM or a MOD.
TEST(ModuleTable, EachModuleFileIsOpenedOnce)
{
    ResetMusicModules();
    WriteBytes("once.zik", BuildXm(1, {0}, {1}, {}, {}));
    WriteBytes("once_mod.zik", BuildMod(4, "M.K.", {0}, 1, {}, {}));
    const struct {
        const char* name;
        int (*load)(const char*);
    } rows[] = {
        {"once.zik", LoadMusicModule},
        {"once_mod.zik", LoadMusicModule},
        {"once.zik", AddXmModule},
        {"once_mod.zik", AddModModule},
        {"once_mod.zik", LoadSingleModModule},
    };
    for (const auto& row : rows) {
        s_ModuleOpens = 0;
        SetRegularFileOpenHook(CountModuleOpen);
        EXPECT_GE(row.load(row.name), 0) << row.name;
        SetRegularFileOpenHook(nullptr);
        EXPECT_EQ(s_ModuleOpens, 1) << row.name;
    }
    for (int i = 0; i < g_MusicModuleCount; i++)
        FreeMusicModule(g_MusicModules[i]);
    ClearMusicModule(&g_SingleMusicModule);
    g_MusicModuleCount = 0;
}

// Module files are read whole: a module of 24 MB (a 12-million-sample instrument) loads, a file
// past 64 MB is refused in one line.
TEST(ModuleTable, ALargeModuleLoadsAndAFileOverTheBoundIsRefused)
{
    ResetMusicModules();
    XmInstrumentDesc big = Instrument(12000000);
    WriteBytes("big.zik", BuildXm(1, {0}, {1}, {}, {big}));
    EXPECT_EQ(LoadMusicModule("big.zik"), 0);
    std::vector<uint8_t> huge = BuildXm(1, {0}, {1}, {}, {});
    // One byte over the bound of 64 * 1024 * 1024. The zeros follow a module that loads at its own
    // size, so only the length can cause the refusal.
    huge.resize((64u << 20) + 1, 0);
    WriteBytes("huge.zik", huge);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadMusicModule("huge.zik"), -1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("huge.zik"), std::string::npos) << said;
    for (int i = 0; i < g_MusicModuleCount; i++)
        FreeMusicModule(g_MusicModules[i]);
    g_MusicModuleCount = 0;
    remove("big.zik");
    remove("huge.zik");
}
