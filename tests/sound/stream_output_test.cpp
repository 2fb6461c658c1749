/*
 * Tests the streaming of music into a ring buffer that the sound device plays in a loop. The
 * StreamRing tests call WriteStreamChunk directly on the test's own thread, with the play cursor
 * and write position placed by hand. The SoundEngine tests start the real threads and move the
 * virtual device forward, or let SDL's dummy driver do so. Both groups share the player's globals,
 * so the order is to start the device, run, stop the threads, and only then release the buffer and
 * the device.
 */
#include "platform/clock.h"
#include "platform/threads.h"
#include "sound/music_player.h"
#include "sound/sound_device.h"
#include "sound/sound_effect.h"
#include "module_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Sets up a stream buffer with no player threads, so nothing but the test moves the cursors. The
// chunk's samples rise in steps of 7 from 1, which makes misplaced bytes show and tells written
// data from the ring's zeros.
class StreamRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseVirtualAudioDevice(1);
        ASSERT_EQ(InitSound(nullptr), 1);
        CreateMusicStreamBuffer(STREAM_RING_FRAMES);
        ASSERT_NE(g_MusicStreamBuffer, nullptr);
        g_MusicStopFlag = 0;
        for (int i = 0; i < STREAM_CHUNK_FRAMES * 2; i++)
            chunk[i] = (int16_t)(i * 7 + 1);
    }
    void TearDown() override
    {
        // The buffer goes before ReleaseSoundEffects closes the device it belongs to, and the
        // pointer is cleared so that nothing reaches a released buffer.
        g_MusicStreamBuffer->Release();
        g_MusicStreamBuffer = nullptr;
        ReleaseSoundEffects();
        UseVirtualAudioDevice(0);
    }
    std::vector<uint8_t> Ring()
    {
        void* p;
        DWORD n;
        g_MusicStreamBuffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        std::vector<uint8_t> bytes((uint8_t*)p, (uint8_t*)p + n);
        g_MusicStreamBuffer->Unlock(p, n, nullptr, 0);
        return bytes;
    }
    int16_t chunk[STREAM_CHUNK_FRAMES * 2];
};

TEST_F(StreamRing, ChunkAcrossTheEndIsSplitIntoBothRegions)
{
    g_StreamWritePos = STREAM_RING_BYTES - 1000;
    // Free room runs from the write position round to the play cursor: 1,000 + 60,000 = 61,000
    // bytes, so the chunk goes in without waiting.
    g_MusicStreamBuffer->SetCurrentPosition(60000);
    WriteStreamChunk(chunk, STREAM_CHUNK_BYTES);
    EXPECT_EQ(g_StreamWritePos.load(), (unsigned)(STREAM_CHUNK_BYTES - 1000));
    const std::vector<uint8_t> ring = Ring();
    const uint8_t* src = reinterpret_cast<const uint8_t*>(chunk);
    EXPECT_EQ(memcmp(&ring[STREAM_RING_BYTES - 1000], src, 1000), 0);
    EXPECT_EQ(memcmp(&ring[0], src + 1000, STREAM_CHUNK_BYTES - 1000), 0);
    // The first byte past the chunk must still be silent, which shows that the second region was
    // not overrun.
    EXPECT_EQ(ring[STREAM_CHUNK_BYTES - 1000], 0);
}

TEST_F(StreamRing, EightChunksComeBackToZeroWhenPlayMeetsWrite)
{
    for (int i = 0; i < 8; i++) {
        // The play cursor on the write position: the whole ring counts as free, so no wait.
        g_MusicStreamBuffer->SetCurrentPosition(g_StreamWritePos);
        WriteStreamChunk(chunk, STREAM_CHUNK_BYTES);
    }
    // Eight chunks fill the ring exactly, so the position must wrap to 0 and not stop at the
    // ring's size.
    EXPECT_EQ(g_StreamWritePos.load(), 0u);
}

TEST_F(StreamRing, LostBufferIsRestoredOnceElseTheChunkIsDropped)
{
    // A loss of 1 is cured by a single restore and the chunk still lands; a loss of 2 outlasts it.
    SimulateSoundBufferLost(g_MusicStreamBuffer, 1);
    WriteStreamChunk(chunk, STREAM_CHUNK_BYTES);
    EXPECT_EQ(Ring()[0], reinterpret_cast<uint8_t*>(chunk)[0]);
    SimulateSoundBufferLost(g_MusicStreamBuffer, 2);
    g_MusicStreamBuffer->SetCurrentPosition(g_StreamWritePos);
    WriteStreamChunk(chunk, STREAM_CHUNK_BYTES);
    // The write position moves on for the dropped chunk as well, so later chunks keep their places
    // in the ring. The gap stays 0, where the chunk's own first byte would be 1.
    EXPECT_EQ(g_StreamWritePos.load(), 2u * STREAM_CHUNK_BYTES);
    EXPECT_EQ(Ring()[STREAM_CHUNK_BYTES], 0);
}

TEST_F(StreamRing, WaitForRoomEndsOnTheStopFlag)
{
    g_StreamWritePos = 100;
    g_MusicStreamBuffer->SetCurrentPosition(4000);  // 3,900 bytes free: not enough
    // Nothing advances the device here, so the play cursor stands still and the flag alone can end
    // the wait. It has to be set before the call, which would otherwise not return.
    g_MusicStopFlag = 1;
    WriteStreamChunk(chunk, STREAM_CHUNK_BYTES);
    // An unchanged position shows that the chunk was given up and not written over sound still to
    // be played.
    EXPECT_EQ(g_StreamWritePos.load(), 100u);
    g_MusicStopFlag = 0;
}

// Runs the virtual device at several times real speed while the player threads run.
static void PlayFor(int milliseconds)
{
    for (int t = 0; t < milliseconds; t++) {
        // 1,024 frames are about 23 ms of sound for each millisecond slept. The mix is not needed,
        // so no output buffer is given.
        AdvanceVirtualAudioDevice(1024, nullptr);
        Sleep(1);
    }
}

TEST(SoundEngine, StartsAndStopsAHundredTimes)
{
    UseVirtualAudioDevice(1);
    for (int i = 0; i < 100; i++) {
        ASSERT_EQ(InitSound(nullptr), 1);
        ASSERT_NE(LoadSoundEffect("missing.snd"), (CSoundEffect*)1);
        CSoundEffect* e = CreateSoundEffect(2000);
        ASSERT_NE(e, nullptr);
        CSoundEffect::Play(e, 1);
        StartMusicPlayer();
        ASSERT_EQ(g_MusicPlayerRunning.load(), 1);
        // Every tenth pass plays long enough for chunks to flow; the others stop after 0 to 2
        // steps.
        PlayFor(i % 10 == 0 ? 300 : i % 3);  // some stops come before the first chunk is written
        // On passes 0, 25, 50 and 75 the stop follows a suspend, and must still end the threads.
        if (i % 25 == 0)
            SuspendMusicThreads();
        StopMusicPlayer();
        EXPECT_EQ(g_MusicStreamBuffer, nullptr);
        EXPECT_EQ(g_MixBuffer, nullptr);
        ReleaseSoundEffects();
        EXPECT_EQ(g_DirectSound, nullptr);
    }
    UseVirtualAudioDevice(0);
}

TEST(SoundEngine, OutputKeepsChunksFlowingAfterTheSilentRing)
{
    UseVirtualAudioDevice(1);
    ASSERT_EQ(InitSound(nullptr), 1);
    StartMusicPlayer();
    // The position returns to 0 after eight chunks, so the loop watches for half the ring and
    // gives up after 3,000 steps.
    for (int t = 0; t < 3000 && g_StreamWritePos < 4u * STREAM_CHUNK_BYTES; t++) {
        AdvanceVirtualAudioDevice(256, nullptr);
        Sleep(1);
    }
    EXPECT_GE(g_StreamWritePos.load(), 4u * STREAM_CHUNK_BYTES);
    StopMusicPlayer();
    ReleaseSoundEffects();
    UseVirtualAudioDevice(0);
}

TEST(SoundEngine, RunsOnTheSdlDummyDevice)
{
    // SDL reads this variable when its audio starts, so it is set before InitSound.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    UseVirtualAudioDevice(0);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(InitSound(nullptr), 1);
        StartMusicPlayer();
        // The first chunk goes in once half of the ring has played: about 320 ms of real time.
        for (int wait = 0; i == 0 && wait < 5000 && g_StreamWritePos.load() == 0; wait++)
            Sleep(1);
        if (i == 0) {
            EXPECT_GT(g_StreamWritePos.load(), 0u);
        } else {
            Sleep(20);
        }
        StopMusicPlayer();
        ReleaseSoundEffects();
    }
}

TEST(SoundEngine, ThreadedOutputEqualsTheOfflineRender)
{
    ModSampleDesc square;
    square.data = SquareCycle8(32, 90);
    square.loopLength = 32;
    const std::vector<uint8_t> song = BuildMod(4, "M.K.", {0}, 1,
        {{0, 0, 0, 428, 1, 0, 0}, {0, 3, 1, 320, 1, 0x4, 0x46}, {0, 6, 2, 214, 1, 0xA, 0x02}, {0, 9, 0, 570, 1, 0, 0x37}},
        {square});
    const std::vector<int16_t> offline = RenderModule(song, 6);

    UseVirtualAudioDevice(1);
    ASSERT_EQ(InitSound(nullptr), 1);
    ResetMusicModules();
    WriteBytes("threaded.zik", song);
    ASSERT_EQ(LoadMusicModule("threaded.zik"), 0);
    // No fade and a gain of 1 leave the mixed samples unscaled, which an exact match with the
    // offline render needs.
    g_MusicFadeMode = -1;
    g_MusicGain = 1.0f;
    StartMusicPlayer();
    const std::vector<int16_t> out = PlayStreamChunks(6);
    StopMusicPlayer();
    ReleaseSoundEffects();
    UseVirtualAudioDevice(0);
    // Counted in 16-bit values, two a frame. The device first plays the ring as it was created,
    // silent, so the song starts one whole ring later.
    const size_t ring = STREAM_RING_FRAMES * 2;
    for (size_t i = 0; i < ring; i++)
        ASSERT_EQ(out[i], 0) << i;
    for (size_t i = 0; i < offline.size(); i++)
        ASSERT_EQ(out[ring + i], offline[i]) << i;
}

// The output thread waiting for a chunk the mixer never hands over (the mixer has ended) still
// ends on the stop flag, so stopping the player cannot hang.
TEST(SoundEngine, OutputWaitingForAChunkEndsOnTheStopFlag)
{
    UseVirtualAudioDevice(1);
    ASSERT_EQ(InitSound(nullptr), 1);
    CreateMusicStreamBuffer(STREAM_RING_FRAMES);
    g_MusicStopFlag = 0;
    g_MusicPlayerRunning = 0;  // nothing to render before the first write
    g_ChunkReady = 0;
    g_MusicThreadsExited = 0;
    // Only the output thread is started, so the test itself plays the mixer's part through the
    // flags.
    HANDLE output = CreateThread(nullptr, 0, MusicOutputThread, nullptr, 0, nullptr);
    for (int t = 0; t < 5000 && !g_ChunkReady.load(); t++) {
        AdvanceVirtualAudioDevice(1024, nullptr);
        Sleep(1);
    }
    ASSERT_EQ(g_ChunkReady.load(), 1);
    // No mixer runs: once the thread sees the player running it waits for a chunk that never comes.
    g_ChunkReady = 0;
    g_MusicPlayerRunning = 1;
    for (int t = 0; t < 5000 && !g_OutputAwaitsChunk.load(); t++)
        Sleep(1);
    EXPECT_EQ(g_OutputAwaitsChunk.load(), 1);
    g_MusicStopFlag = 1;
    // The time limit turns a hang into a failed test instead of a stuck program.
    const DWORD waited = WaitForSingleObject(output, 2000);
    EXPECT_EQ(g_MusicThreadsExited.load(), 1);
    if (waited != WAIT_OBJECT_0) {
        g_ChunkReady = 1;  // let a stuck thread go so the program can end
        WaitForSingleObject(output, INFINITE);
    }
    CloseHandle(output);
    g_MusicPlayerRunning = 0;
    g_MusicStopFlag = 0;
    g_MusicThreadsExited = 0;
    // The thread has ended by now, so nobody is still writing to the buffer.
    g_MusicStreamBuffer->Release();
    g_MusicStreamBuffer = nullptr;
    ReleaseSoundEffects();
    UseVirtualAudioDevice(0);
}
