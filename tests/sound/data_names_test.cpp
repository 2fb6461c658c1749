// Sound and music files are found whatever the case the game spells their names in.
#include "module_builder.h"
#include "ogg_encoder.h"
#include "sound/music_module.h"
#include "sound/ogg_stream.h"
#include "sound/sound_effect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Writes an Ogg sound, an Ogg music file, a one-row XM module and a 16-bit wave under lower-case
// names, then opens each through a spelling with different case and, for two of them, backslashes.
// The paths are relative, so the files land in the directory the test runs in. The decoded sample
// buffers belong to the test, which releases them with free.
TEST(DataNames, SoundAndMusicFilesOpenInAnyCase)
{
    std::filesystem::create_directories("data/sound");
    std::filesystem::create_directories("data/music");
    ASSERT_TRUE(WriteTestOgg("data/sound/brique1.snd", 1, 44100, SineFrames(3000, 1, 440, 44100, 0.5f)));
    ASSERT_TRUE(WriteTestOgg("data/music/theme.ogg", 1, 44100, SineFrames(3000, 1, 440, 44100, 0.5f)));
    WriteBytes("data/music/gardien.zik", BuildXm(1, {0}, {1}, {}, {}));
    const std::vector<int16_t> pcm(100, 1000);
    std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0,
                                 'd', 'a', 't', 'a', 200, 0, 0, 0};
    // The data chunk declares 200 bytes, that is 100 mono 16-bit samples, and this fill supplies
    // them after the 44-byte header.
    wave.resize(wave.size() + 200, 0x10);
    WriteBytes("data/sound/boing.snd", wave);

    int8_t* bytes = DecodeOggFile("data/sound/Brique1.SND");
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(g_OggSampleCount, 3000);
    free(bytes);
    bytes = DecodeOggFile("Data\\Music\\THEME.Ogg");
    EXPECT_NE(bytes, nullptr);
    free(bytes);
    int16_t* samples = DecodeWaveFile("DATA\\SOUND\\BOING.SND", 0);
    EXPECT_NE(samples, nullptr);
    free(samples);

    ResetMusicModules();
    ASSERT_EQ(LoadMusicModule("DATA/MUSIC/GARDIEN.ZIK"), 0);
    EXPECT_EQ(g_MusicModules[0]->type, MUSIC_TYPE_XM);
    FreeMusicModule(g_MusicModules[0]);
    // Slot 0 has just been freed, so the count drops to 0 before the next load.
    g_MusicModuleCount = 0;
    EXPECT_EQ(LoadMusicModule("DATA/MUSIC/ABSENT.ZIK"), -1);
}
