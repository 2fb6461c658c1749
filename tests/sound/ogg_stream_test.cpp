/*
 * Plays generated Ogg files through the stream player on a virtual sound device and compares the
 * output value by value with what vorbisfile decodes from the same file. DecodeAll supplies the
 * expected samples, and PlayStreamChunks moves device time on while the player's writer refills
 * the ring. The ring starts out silent, so the file's first value is expected one ring length into
 * the output. The player's state is global, so a stream has to be stopped before the next can
 * start.
 */
#include "platform/clock.h"
#include "platform/regular_file.h"
#include "sound/ogg_file.h"
#include "sound/music_player.h"
#include "sound/ogg_stream.h"
#include "sound/sound_device.h"
#include "sound/sound_effect.h"
#include "module_render.h"
#include "ogg_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The 16-bit stereo samples vorbisfile gives for a file.
static std::vector<int16_t> DecodeAll(const char* path)
{
    std::vector<int16_t> out;
    FILE* f = fopen(path, "rb");
    OggVorbis_File vf;
    if (!f || OpenOggOnFile(f, &vf) < 0)
        return out;
    char block[4096];
    int bs = 0;
    // Ends at the first result that is not positive: at the end of the file, but also at an error
    // such as a hole in the stream.
    long got;
    while ((got = ov_read(&vf, block, sizeof block, 0, 2, 1, &bs)) > 0)
        out.insert(out.end(), (int16_t*)block, (int16_t*)(block + got));
    ov_clear(&vf);
    fclose(f);
    return out;
}

// Gives each test a virtual device and full Ogg volume. The device is chosen before InitSound so
// that the sound system opens on it, and the volume is set each time because a test may change it.
// TearDown stops the stream before the sound objects are released, also after a failed ASSERT.
class OggStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseVirtualAudioDevice(1);
        ASSERT_EQ(InitSound(nullptr), 1);
        SetOggVolume(1.0f);
    }
    void TearDown() override
    {
        StopOggStream();
        ReleaseSoundEffects();
        UseVirtualAudioDevice(0);
    }
};

TEST_F(OggStream, RefusesASecondStartAndMissingFiles)
{
    ASSERT_TRUE(WriteTestOgg("stream.ogg", 2, 44100, SineFrames(9000, 2, 440, 44100, 0.5f)));
    WriteBytes("plain.txt", std::vector<uint8_t>(300, 'a'));
    EXPECT_STREQ(StartOggStream("missing.ogg", 0), "File doesn't exist");
    // nullptr comes back both for a started stream and for a file that is not Ogg, so only
    // g_OggPlaying tells the two apart.
    EXPECT_EQ(StartOggStream("plain.txt", 0), nullptr);
    EXPECT_EQ(g_OggPlaying.load(), 0);
    EXPECT_EQ(StartOggStream("stream.ogg", 0), nullptr);
    EXPECT_EQ(g_OggPlaying.load(), 1);
    EXPECT_STREQ(StartOggStream("stream.ogg", 0), "Close OGG player before");
    StopOggStream();
    EXPECT_EQ(g_OggPlaying.load(), 0);
    EXPECT_EQ(g_MusicStreamBuffer, nullptr);
}

// The two players share one stream buffer: while one plays, a start of the other is refused in
// one line and leaves the buffer, and the stream, as they were (a shutdown's stop of the player
// that never started included).
TEST_F(OggStream, OnlyOneOfTheTwoPlayersHoldsTheStreamBuffer)
{
    ASSERT_TRUE(WriteTestOgg("loop.ogg", 2, 44100, SineFrames(5000, 2, 300, 44100, 0.6f)));
    const std::vector<int16_t> pcm = DecodeAll("loop.ogg");
    ASSERT_EQ(StartOggStream("loop.ogg", 1), nullptr);
    IDirectSoundBuffer* const oggBuffer = g_MusicStreamBuffer;
    testing::internal::CaptureStderr();
    StartMusicPlayer();
    StopMusicPlayer();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_MusicPlayerRunning.load(), 0);
    EXPECT_EQ(g_MusicStreamBuffer, oggBuffer);
    EXPECT_EQ(said, "StartMusicPlayer: the Ogg stream player holds the stream buffer; music not started\n");
    const std::vector<int16_t> out = PlayStreamChunks(2);
    // Counted in 16-bit values, two for each stereo frame.
    const size_t ring = STREAM_RING_FRAMES * 2;
    for (size_t i = 0; i < 2 * STREAM_CHUNK_FRAMES * 2; i++)
        ASSERT_EQ(out[ring + i], pcm[i % pcm.size()]) << i;
    StopOggStream();

    // The same check with the roles swapped: the module player now holds the buffer.
    StartMusicPlayer();
    ASSERT_EQ(g_MusicPlayerRunning.load(), 1);
    IDirectSoundBuffer* const moduleBuffer = g_MusicStreamBuffer;
    testing::internal::CaptureStderr();
    // nullptr here does not mean success; the printed line and g_OggPlaying show the refusal.
    EXPECT_EQ(StartOggStream("loop.ogg", 1), nullptr);
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_OggPlaying.load(), 0);
    EXPECT_EQ(g_MusicStreamBuffer, moduleBuffer);
    EXPECT_EQ(said, "StartOggStream(loop.ogg): the module player holds the stream buffer; not played\n");
    StopOggStream();
    EXPECT_EQ(g_MusicStreamBuffer, moduleBuffer);
    StopMusicPlayer();
}

TEST_F(OggStream, ShortFilePlaysOnceAfterTheSilentRingThenSilence)
{
    ASSERT_TRUE(WriteTestOgg("short.ogg", 2, 44100, SineFrames(2000, 2, 440, 44100, 0.5f)));
    const std::vector<int16_t> pcm = DecodeAll("short.ogg");
    ASSERT_EQ(pcm.size(), 4000u);
    SetOggVolume(0.5f);
    ASSERT_EQ(StartOggStream("short.ogg", 0), nullptr);
    const std::vector<int16_t> out = PlayStreamChunks(3);
    const size_t ring = STREAM_RING_FRAMES * 2;
    for (size_t i = 0; i < ring; i++)
        ASSERT_EQ(out[i], 0) << i;
    // The volume is applied in float and the cast cuts toward zero: -3 * 0.5 = -1.5 becomes -1.
    for (size_t i = 0; i < 4000; i++)
        ASSERT_EQ(out[ring + i], (int16_t)(int)(pcm[i] * 0.5f)) << i;
    for (size_t i = ring + 4000; i < out.size(); i++)
        ASSERT_EQ(out[i], 0) << i;
}

TEST_F(OggStream, LoopingFileRestartsWithinTheSameChunk)
{
    ASSERT_TRUE(WriteTestOgg("loop.ogg", 2, 44100, SineFrames(5000, 2, 300, 44100, 0.6f)));
    const std::vector<int16_t> pcm = DecodeAll("loop.ogg");
    ASSERT_EQ(StartOggStream("loop.ogg", 1), nullptr);
    const std::vector<int16_t> out = PlayStreamChunks(4);
    const size_t ring = STREAM_RING_FRAMES * 2;
    // The file holds 5000 frames, so pcm has 10000 values and output value 10000 must be pcm[0]
    // again, with no gap between passes.
    for (size_t i = 0; i < 4 * STREAM_CHUNK_FRAMES * 2; i++)
        ASSERT_EQ(out[ring + i], pcm[i % pcm.size()]) << i;
}

static int s_StreamOpens = 0;
static void CountStreamOpen(const char*) { s_StreamOpens++; }

// A stream is opened once: not looked at first, and not opened again for each pass of a loop.
TEST_F(OggStream, AStreamIsOpenedOnceForAllItsPasses)
{
    ASSERT_TRUE(WriteTestOgg("loop.ogg", 2, 44100, SineFrames(5000, 2, 300, 44100, 0.6f)));
    const std::vector<int16_t> pcm = DecodeAll("loop.ogg");
    // Set after DecodeAll has read the file, so that only the player's opens are counted.
    SetRegularFileOpenHook(CountStreamOpen);
    ASSERT_EQ(StartOggStream("LOOP.OGG", 1), nullptr);
    const std::vector<int16_t> out = PlayStreamChunks(4);
    StopOggStream();
    SetRegularFileOpenHook(nullptr);
    EXPECT_EQ(s_StreamOpens, 1);
    // Three passes of the file, each read again from its start.
    const size_t ring = STREAM_RING_FRAMES * 2;
    // Makes sure that more than 2 * 10000 values are compared, so the third pass has begun.
    ASSERT_GT(4 * STREAM_CHUNK_FRAMES * 2, (int)pcm.size() * 2);
    for (size_t i = 0; i < 4 * STREAM_CHUNK_FRAMES * 2; i++)
        ASSERT_EQ(out[ring + i], pcm[i % pcm.size()]) << i;
}

// A stream damaged on its way (a page left out) plays what it held before the damage, then
// silence, looping or not.
TEST_F(OggStream, ADamagedStreamPlaysUpToTheDamageThenSilence)
{
    // One second of stereo noise. Noise packs badly, which gives the file enough pages to lose one
    // in the middle, and the fixed seed makes it the same in each run.
    std::vector<float> noise(2 * 44100);
    uint32_t seed = 12345;
    for (float& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly. Divided by 2^24 they lie in 0 to just under 1, so
        // the samples lie in -0.5 to just under 0.5.
        v = (float)(seed >> 8) / (float)(1u << 24) - 0.5f;
    }
    ASSERT_TRUE(WriteTestOgg("noise.ogg", 2, 44100, noise));
    const std::vector<uint8_t> whole = ReadBytes("noise.ogg");
    ASSERT_GE(OggPageCount(whole), 6);
    WriteBytes("holed.ogg", WithoutOggPage(whole, 3));
    const std::vector<int16_t> before = DecodeAll("holed.ogg");  // stops at the damage
    ASSERT_GT(before.size(), 0u);
    ASSERT_LT(before.size(), 6u * STREAM_CHUNK_FRAMES * 2);
    // One chunk more for the part the division drops and one for silence: 2.5 chunks of sound give
    // 2 + 2 = 4, the last 1.5 of them silent.
    const int chunks = (int)(before.size() / (STREAM_CHUNK_FRAMES * 2)) + 2;
    // The second round loops, and must not start the file again once it meets the damage.
    for (int loop = 0; loop < 2; loop++) {
        ASSERT_EQ(StartOggStream("holed.ogg", loop), nullptr);
        const std::vector<int16_t> out = PlayStreamChunks(chunks);
        StopOggStream();
        const size_t ring = STREAM_RING_FRAMES * 2;
        ASSERT_EQ(out.size(), ring + (size_t)chunks * STREAM_CHUNK_FRAMES * 2);
        for (size_t i = 0; i < before.size(); i++)
            ASSERT_EQ(out[ring + i], before[i]) << loop << " " << i;
        for (size_t i = ring + before.size(); i < out.size(); i++)
            ASSERT_EQ(out[i], 0) << loop << " " << i;
    }
}

// A looping stream with no samples plays silence: its empty passes are not read again for ever.
TEST_F(OggStream, ALoopingStreamWithNoSamplesPlaysSilence)
{
    ASSERT_TRUE(WriteTestOgg("empty.ogg", 2, 44100, {}));
    ASSERT_TRUE(DecodeAll("empty.ogg").empty());
    ASSERT_EQ(StartOggStream("empty.ogg", 1), nullptr);
    // Moves the device on in small steps until two chunks have been written. The limit of 5000
    // steps turns a stuck decoder into a failed check below instead of an endless wait.
    for (int t = 0; t < 5000 && g_StreamWritePos.load() < 2u * STREAM_CHUNK_BYTES; t++) {
        AdvanceVirtualAudioDevice(1024, nullptr);
        Sleep(1);
    }
    EXPECT_GE(g_StreamWritePos.load(), 2u * STREAM_CHUNK_BYTES);
    // The decoder has to end by itself while the stream still counts as started.
    EXPECT_EQ(g_OggDecoding.load(), 0);
    g_OggLoop = 0;  // lets a decoder caught in the empty passes go, so the stop below ends
}
