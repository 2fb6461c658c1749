/*
 * Exercises the DirectSound layer mostly through a virtual device that moves only when a test asks
 * for frames, which makes positions and mixed samples exactly repeatable. The fixture opens that
 * device, fills buffers with known samples, plays them and compares the captured stereo output
 * with a reference mix or with hand-computed values. The last tests leave the fixture and cover a
 * missing device and SDL's dummy driver, where the cursor moves in real time. The choice of device
 * is global, so it has to be made before DirectSoundCreate8 and put back afterwards.
 */
#include "platform/clock.h"
#include "platform/dsound.h"
#include "tests/common/mix_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

class VirtualSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseVirtualAudioDevice(1);
        SetVirtualAudioDeviceMissing(0);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    }
    void TearDown() override
    {
        // Buffers go before the device that made them, and the switch back from the virtual device
        // comes last.
        for (IDirectSoundBuffer* b : buffers)
            b->Release();
        ds->Release();
        UseVirtualAudioDevice(0);
    }
    // The fixture keeps the buffer and releases it in TearDown, so tests must not release it
    // themselves. Samples are 16 bits, which is why the byte count is twice the sample count.
    IDirectSoundBuffer* Make(int channels, int rate, DWORD flags, const std::vector<int16_t>& samples)
    {
        WAVEFORMATEX f{1, (WORD)channels, (DWORD)rate, (DWORD)(rate * 2 * channels), (WORD)(2 * channels), 16, 0};
        DSBUFFERDESC d{36, flags, (DWORD)(samples.size() * 2), 0, &f, {}};
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        void* p1;
        DWORD n1;
        // With DSBLOCK_ENTIREBUFFER the size of 0 is ignored and n1 receives the full length.
        EXPECT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        memcpy(p1, samples.data(), n1);
        b->Unlock(p1, n1, nullptr, 0);
        buffers.push_back(b);
        return b;
    }
    // Advances the device in pieces to show that the mix doesn't depend on where one request ends.
    // 9000 frames in pieces of 777 make eleven full pieces and a last one of 453. Each frame holds
    // a left and a right sample.
    std::vector<int16_t> Capture(int frames, int piece)
    {
        std::vector<int16_t> out(frames * 2);
        for (int at = 0; at < frames; at += piece)
            AdvanceVirtualAudioDevice(std::min(piece, frames - at), out.data() + 2 * at);
        return out;
    }
    IDirectSound8* ds = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;
};

static std::vector<int16_t> Noise(int count, unsigned seed)
{
    std::vector<int16_t> s(count);
    for (int i = 0; i < count; i++) {
        seed = seed * 1103515245u + 12345u;
        // The upper half is used because the low bits of such a generator repeat after short
        // periods.
        s[i] = (int16_t)(seed >> 16);
    }
    return s;
}

TEST_F(VirtualSound, EffectAtVolumePanAndFrequencyMatchesReferenceByteForByte)
{
    struct Case { LONG volume, pan; DWORD frequency; bool loop; };
    // The cases include both ends of the volume, pan and frequency ranges, and both looping voices
    // run past the end of their 3001 samples.
    const Case cases[] = {{0, 0, 44100, false}, {-600, 1500, 30000, false}, {-250, -4000, 96000, true},
                          {-10000, 0, 22050, false}, {0, 10000, 100, false}, {-1, -1, 200000, true}};
    for (const Case& c : cases) {
        const std::vector<int16_t> samples = Noise(3001, c.frequency);
        IDirectSoundBuffer* b = Make(1, 44100, 0xE2, samples);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        ASSERT_EQ(b->SetFrequency(c.frequency), DS_OK);
        ASSERT_EQ(b->Play(0, 0, c.loop ? (DWORD)DSBPLAY_LOOPING : 0u), DS_OK);
        const std::vector<int16_t> got = Capture(9000, 777);
        ReferenceVoice ref;
        ref.samples = samples;
        // The step is a 32.32 fixed-point number of source samples per output frame: 44100 gives
        // exactly 1 << 32, and 22050 gives half of it.
        ref.step = ((uint64_t)c.frequency << 32) / 44100;
        // Pan only ever lowers one side. Volume -600 with pan 1500 gives -2100 on the left and
        // -600 on the right; a negative pan lowers the right instead.
        ref.left = ReferenceGain(c.volume - std::max<LONG>(c.pan, 0));
        ref.right = ReferenceGain(c.volume + std::min<LONG>(c.pan, 0));
        ref.looping = c.loop;
        std::vector<int16_t> want;
        ReferenceMix(ref, want, 9000);
        ASSERT_EQ(got, want) << "volume " << c.volume << " pan " << c.pan << " frequency " << c.frequency;
        // A looping or very slow voice is still playing here and would otherwise mix into the next
        // case.
        b->Stop();
    }
}

TEST_F(VirtualSound, StopKeepsThePositionAndTheEndReturnsToZero)
{
    IDirectSoundBuffer* b = Make(1, 44100, 0xE2, Noise(1000, 1));
    b->Play(0, 0, 0);
    Capture(300, 300);
    b->Stop();
    DWORD play = 0, status = 9;
    b->GetCurrentPosition(&play, nullptr);
    // Positions are in bytes: 300 mono frames of 2 bytes each.
    EXPECT_EQ(play, 600u);
    Capture(100, 100);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 600u);
    b->Play(0, 0, 0);
    b->GetStatus(&status);
    EXPECT_EQ(status, (DWORD)DSBSTATUS_PLAYING);
    // 300 + 699 leaves the cursor on the last of 1000 samples, at byte 1998. One more frame
    // reaches the end, which both rewinds and stops the buffer.
    Capture(699, 699);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 1998u);
    Capture(1, 1);
    b->GetCurrentPosition(&play, nullptr);
    b->GetStatus(&status);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(status, 0u);
    // A stopped buffer adds nothing.
    const std::vector<int16_t> after = Capture(50, 50);
    EXPECT_EQ(after, std::vector<int16_t>(100, 0));
}

TEST_F(VirtualSound, StereoStreamPlaysItsBytesUnchangedAndLoops)
{
    const std::vector<int16_t> ring = Noise(2 * 500, 7);
    IDirectSoundBuffer* b = Make(2, 44100, DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_STATIC, ring);
    b->Play(0, 0, DSBPLAY_LOOPING);
    // 1200 frames go round the 500-frame ring 2.4 times, and 128 doesn't divide 500, so each wrap
    // falls inside a piece.
    const std::vector<int16_t> got = Capture(1200, 128);
    for (int i = 0; i < 2400; i++)
        ASSERT_EQ(got[i], ring[i % 1000]) << i;
    DWORD status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, (DWORD)(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
}

TEST_F(VirtualSound, LockSplitsAtTheEndOfTheBuffer)
{
    IDirectSoundBuffer* b = Make(2, 44100, 0x10002, std::vector<int16_t>(400, 0));
    void *p1, *p2;
    DWORD n1, n2;
    // The buffer has 800 bytes, so 300 bytes from offset 700 split into 100 up to the end and 200
    // from the start. The second pointer is the buffer's start, hence the distance of 700.
    ASSERT_EQ(b->Lock(700, 300, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 200u);
    EXPECT_EQ((char*)p1 - (char*)p2, 700);
    b->Unlock(p1, n1, p2, n2);
    ASSERT_EQ(b->Lock(0, 800, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 800u);
    EXPECT_EQ(p2, nullptr);
    b->Unlock(p1, n1, p2, n2);
    // An offset equal to the size is already outside; it doesn't wrap to 0.
    EXPECT_EQ(b->Lock(800, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    SimulateSoundBufferLost(b, 1);
    // The loss is reported by one Lock, and the next succeeds without a Restore in between.
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DS_OK);
    b->Unlock(p1, n1, p2, n2);
}

TEST_F(VirtualSound, ControlsAndFormatsOutsideTheRulesAreRefused)
{
    // These flags lack bit 0x20, which the 0xE2 buffers have, and the frequency control is
    // refused.
    IDirectSoundBuffer* noFrequency = Make(1, 22050, 0xC2, Noise(10, 3));
    EXPECT_EQ(noFrequency->SetFrequency(30000), DSERR_CONTROLUNAVAIL);
    IDirectSoundBuffer* effect = Make(1, 44100, 0xE2, Noise(10, 3));
    // Each refused value lies one step outside its range; the ends themselves are accepted in the
    // reference mix test.
    EXPECT_EQ(effect->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(effect->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(effect->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(effect->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(effect->SetFrequency(200001), DSERR_INVALIDPARAM);
    IDirectSoundBuffer* stream = Make(2, 44100, 0x10002, Noise(10, 3));
    EXPECT_EQ(stream->SetVolume(0), DSERR_CONTROLUNAVAIL);

    WAVEFORMATEX f{1, 1, 44100, 88200, 2, 16, 0};
    DSBUFFERDESC d{36, 0xE2, 0, 0, &f, {}};
    // Starts as a non-null dummy, so the null check proves that the failed call cleared it.
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(b, nullptr);
    d.dwBufferBytes = 100;
    f.nChannels = 3;
    f.nBlockAlign = 6;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_BADFORMAT);
    f = WAVEFORMATEX{1, 1, 0, 0, 2, 16, 0};
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_BADFORMAT);
}

TEST_F(VirtualSound, LoudVoicesSaturate)
{
    Make(1, 44100, 0xE2, std::vector<int16_t>(100, 30000))->Play(0, 0, 0);
    Make(1, 44100, 0xE2, std::vector<int16_t>(100, 30000))->Play(0, 0, 0);
    Make(1, 44100, 0xE2, std::vector<int16_t>(100, -30000))->Play(0, 0, 0);
    Make(1, 44100, 0xE2, std::vector<int16_t>(100, -30000))->Play(0, 0, 0);
    Make(1, 44100, 0xE2, std::vector<int16_t>(100, -30000))->Play(0, 0, 0);
    const std::vector<int16_t> got = Capture(10, 10);
    // The sum is 60000 - 90000 = -30000, so clamping must wait until all voices are added.
    // Clamping after each voice would give 32767, 2767, -27233 and finally -32768.
    EXPECT_EQ(got[0], -30000);
    buffers[0]->SetVolume(0);
    buffers[2]->Stop();
    buffers[3]->Stop();
    buffers[4]->Stop();
    // Only the two positive voices remain, and their sum of 60000 is clamped to the 16-bit
    // maximum.
    EXPECT_EQ(Capture(1, 1)[0], 32767);
}

static int CountDevices()
{
    int count = 0;
    // The entry with a null GUID stands for the default device and not for a card of its own, so
    // it isn't counted. The lambda captures nothing, as a plain callback requires, and reaches the
    // counter through the context pointer.
    DirectSoundEnumerateA([](GUID* guid, const char*, const char*, void* c) -> BOOL {
        if (guid) ++*static_cast<int*>(c);
        return TRUE;
    }, &count);
    return count;
}

TEST(NoSoundCard, MissingDeviceFailsCreation)
{
    UseVirtualAudioDevice(1);
    SetVirtualAudioDeviceMissing(1);
    IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
    EXPECT_EQ(CountDevices(), 0);
    EXPECT_LT(DirectSoundCreate8(nullptr, &ds, nullptr), 0);
    EXPECT_EQ(ds, nullptr);
    // The virtual device has to be off before the next part, or SDL's driver setting would not be
    // what is tested.
    SetVirtualAudioDeviceMissing(0);
    UseVirtualAudioDevice(0);

    // SDL with a driver it cannot load is the same "no sound card" path.
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    EXPECT_EQ(CountDevices(), 0);
    EXPECT_LT(DirectSoundCreate8(nullptr, &ds, nullptr), 0);
    // The environment outlives the test, so a loadable driver is put back for whatever runs next.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(SdlSound, DummyDeviceOpensAndMovesThePlayCursor)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    UseVirtualAudioDevice(0);
    EXPECT_GE(CountDevices(), 1);
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    WAVEFORMATEX f{1, 2, 44100, 176400, 4, 16, 0};
    DSBUFFERDESC d{36, 0x10002, 112896, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    b->Play(0, 0, DSBPLAY_LOOPING);
    DWORD play = 0;
    // The dummy device runs on its own clock, so the cursor is polled for up to 2000 sleeps of 1
    // ms instead of being read once. The buffer lasts 0.64 s (112896 of 176400 bytes per second),
    // and looping keeps it playing throughout.
    for (int i = 0; i < 2000 && play == 0; i++) {
        b->GetCurrentPosition(&play, nullptr);
        Sleep(1);
    }
    EXPECT_GT(play, 0u);
    b->Release();
    ds->Release();
}
