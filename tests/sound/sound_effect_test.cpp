/*
 * Drives the sound-effect code against a virtual audio device, so output can be compared sample
 * for sample without a sound card. The helpers build WAVE and Ogg files in the test's working
 * folder. The loaders turn them into effects, and Contents reads the samples back out of the
 * effect's buffer, while Capture advances the device and returns what it mixed. The fixture
 * selects the virtual device before InitSound and releases the effects before deselecting it, and
 * tests that need another start state set up the device themselves. Decoder results also pass
 * through globals such as g_OggSampleCount, which have to be read before the next decode.
 */
#include "platform/regular_file.h"
#include "sound/music_player.h"
#include "sound/sound_device.h"
#include "sound/sound_effect.h"
#include "ogg_encoder.h"
#include "tests/common/mix_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A RIFF WAVE file with an optional chunk before "data" and a data size that may lie.
static std::vector<uint8_t> Wave(int channels, int rate, int bits, const std::vector<uint8_t>& data,
                                 bool extraChunk = false, int64_t claimedSize = -1)
{
    std::vector<uint8_t> f;
    auto tag = [&](const char* t) { for (int i = 0; i < 4; i++) f.push_back((uint8_t)t[i]); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) f.push_back((uint8_t)(v >> (8 * i))); };
    auto u16 = [&](uint32_t v) { f.push_back((uint8_t)v); f.push_back((uint8_t)(v >> 8)); };
    tag("RIFF");
    // The RIFF size is not known yet, so a zero holds its four bytes at offset 4 until the whole
    // file is built.
    u32(0);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16((uint32_t)channels);
    u32((uint32_t)rate);
    // Bytes per second, then bytes per frame: 22,050 Hz mono at 16 bits gives 44,100 and 2.
    u32((uint32_t)(rate * channels * bits / 8));
    u16((uint32_t)(channels * bits / 8));
    u16((uint32_t)bits);
    if (extraChunk) {
        tag("LIST");
        // The chunk states 5 bytes but 6 follow: RIFF pads an odd chunk to an even length without
        // counting the pad. A reader that skips just 5 bytes would look for "data" one byte too
        // early.
        u32(5);
        f.insert(f.end(), {'a', 'b', 'c', 'd', 'e', 0});
    }
    tag("data");
    // A claimedSize of 0 or more replaces the true size in the header alone; the bytes appended
    // below stay the same. The default of -1 writes the true size.
    u32(claimedSize >= 0 ? (uint32_t)claimedSize : (uint32_t)data.size());
    f.insert(f.end(), data.begin(), data.end());
    // The RIFF size leaves out the 4-byte tag and the size field itself, hence the 8.
    const uint32_t riff = (uint32_t)f.size() - 8;
    memcpy(&f[4], &riff, 4);
    return f;
}

// Copies the samples in the machine's own byte order, which matches a WAVE file on a little-endian
// machine only.
static std::vector<uint8_t> Pcm16(const std::vector<int16_t>& s)
{
    std::vector<uint8_t> b(s.size() * 2);
    memcpy(b.data(), s.data(), b.size());
    return b;
}

// Gives each test a started sound system on the virtual device with sound present. Time stands
// still there until Capture advances it, so play positions and mixed output are exact.
class SoundEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseVirtualAudioDevice(1);
        SetVirtualAudioDeviceMissing(0);
        // The device choice above has to come first, since InitSound opens whichever device is
        // selected at that moment.
        ASSERT_EQ(InitSound(nullptr), 1);
    }
    void TearDown() override
    {
        // Releasing the effects also closes the device, so it comes before the virtual device is
        // switched off.
        ReleaseSoundEffects();
        UseVirtualAudioDevice(0);
    }
    // Advances the device by the given number of stereo frames and returns them interleaved, left
    // then right, so the result has twice as many values as frames.
    std::vector<int16_t> Capture(int frames)
    {
        std::vector<int16_t> out((size_t)frames * 2);
        AdvanceVirtualAudioDevice(frames, out.data());
        return out;
    }
    // The samples an effect holds.
    static std::vector<int16_t> Contents(CSoundEffect* e)
    {
        // Locking the entire buffer ignores the offset and size arguments and yields one region,
        // so no second pointer is asked for. The length n is in bytes, hence n / 2 samples.
        void* p;
        DWORD n;
        e->buffer8->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        std::vector<int16_t> s(n / 2);
        memcpy(s.data(), p, n);
        e->buffer8->Unlock(p, n, nullptr, 0);
        return s;
    }
};

// Plays a waveform through the real path and through the reference mixer, and asks for identical
// output. The reference takes the volume, pan and frequency read back from the buffer, so both
// sides work from the same whole numbers.
TEST_F(SoundEffects, EffectPlayedAtVolumePanAndFrequencyMatchesTheMixingRule)
{
    std::vector<int16_t> samples(2000);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (int16_t)(12000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.7));
    // Sizes are in bytes: 2,000 samples of 16 bits take 4,000.
    CSoundEffect* e = CreateSoundEffect((int)samples.size() * 2);
    ASSERT_NE(e, nullptr);
    e->Fill(samples.data(), (int)samples.size() * 2);
    CSoundEffect::SetVolume(e, 0.93f);
    CSoundEffect::SetPan(e, 0.3f);
    CSoundEffect::SetFrequency(e, 0.15f);
    LONG volume, pan;
    DWORD frequency;
    e->buffer8->GetVolume(&volume);
    e->buffer8->GetPan(&pan);
    e->buffer8->GetFrequency(&frequency);
    // The expected values repeat the float arithmetic and the cast to an integer, because rounding
    // differently could move a result by one. They come to about -700 for volume, -4,000 for pan
    // and 30,085 Hz.
    EXPECT_EQ(volume, (LONG)((1 - 0.93f) * -10000.0f));
    EXPECT_EQ(pan, (LONG)(0.3f * 20000.0f - 10000.0f));
    EXPECT_EQ(frequency, (DWORD)(0.15f * 199900.0f + 100.0f));
    CSoundEffect::Play(e, 0);
    const std::vector<int16_t> got = Capture(4000);
    ReferenceVoice ref;
    ref.samples = samples;
    // The step is a 32.32 fixed-point count of source samples per output frame: 30,085 / 44,100 is
    // about 0.68. The 2,000 samples therefore last some 2,930 frames, and the 4,000 captured also
    // cover the end of the sound and the silence after it.
    ref.step = ((uint64_t)frequency << 32) / 44100;
    // Pan only ever weakens the far side. With a pan near -4,000 the left stays at about -700 and
    // the right drops to about -4,700, in hundredths of a decibel.
    ref.left = ReferenceGain(volume - std::max<LONG>(pan, 0));
    ref.right = ReferenceGain(volume + std::min<LONG>(pan, 0));
    std::vector<int16_t> want;
    ReferenceMix(ref, want, 4000);
    EXPECT_EQ(got, want);
    EXPECT_FALSE(CSoundEffect::IsPlaying(e));
}

// Checks both ends and the middle of the 0 to 1 control range. Volume runs from -10,000 to 0, pan
// from -10,000 to 10,000 and frequency from 100 to 200,000, so 0.5 gives 0.5 x 199,900 + 100 =
// 100,050 Hz.
TEST_F(SoundEffects, ControlValuesFollowTheirScales)
{
    CSoundEffect* e = CreateSoundEffect(100);
    ASSERT_NE(e, nullptr);
    struct { float in; LONG volume; LONG pan; DWORD frequency; } table[] = {
        {0.5f, -5000, 0, 100050}, {1.0f, 0, 10000, 200000}, {0.0f, -10000, -10000, 100}};
    for (const auto& row : table) {
        CSoundEffect::SetVolume(e, row.in);
        CSoundEffect::SetPan(e, row.in);
        CSoundEffect::SetFrequency(e, row.in);
        LONG v, p;
        DWORD f;
        e->buffer8->GetVolume(&v);
        e->buffer8->GetPan(&p);
        e->buffer8->GetFrequency(&f);
        EXPECT_EQ(v, row.volume);
        EXPECT_EQ(p, row.pan);
        EXPECT_EQ(f, row.frequency) << row.in;
    }
}

TEST_F(SoundEffects, PlayRespectsTheSwitchAndResumesWhereStopLeft)
{
    // 2,000 bytes are 1,000 samples, which last 1,000 frames at the effect's default rate. The
    // positions below follow from that: 100 frames played put the cursor at byte 200.
    CSoundEffect* e = CreateSoundEffect(2000);
    ASSERT_NE(e, nullptr);
    CSoundEffect::Play(e, 0);
    Capture(100);
    DisableSoundEffects();
    CSoundEffect::Play(e, 0);  // no Stop either: the sound goes on
    EXPECT_TRUE(CSoundEffect::IsPlaying(e));
    CSoundEffect::Stop(e);  // Stop works whatever the switch
    EXPECT_FALSE(CSoundEffect::IsPlaying(e));
    EnableSoundEffects();
    CSoundEffect::Play(e, 0);
    DWORD play;
    e->buffer8->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 200u);  // re-triggering does not rewind
    // The 900 frames that were left bring the sound exactly to its end, where it stops by itself
    // and the cursor returns to 0.
    Capture(900);
    EXPECT_FALSE(CSoundEffect::IsPlaying(e));
    e->buffer8->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    CSoundEffect::Play(e, 1);
    // Five times the length of the sound: only a looping effect is still playing after it.
    Capture(5000);
    EXPECT_TRUE(CSoundEffect::IsPlaying(e));
}

// Callers may keep the null that a failed load returns and use it like an effect: each control
// call accepts it, and IsPlaying answers false.
TEST_F(SoundEffects, ACueOverAMissingFileIsANullHandleThatDoesNothing)
{
    CSoundEffect* e = LoadSoundEffect("no such cue.snd");
    ASSERT_EQ(e, nullptr);
    CSoundEffect* playing = CreateSoundEffect(20);
    ASSERT_NE(playing, nullptr);
    CSoundEffect::Play(playing, 1);  // another effect keeps playing, untouched by the null calls
    CSoundEffect::SetVolume(e, 0.5f);
    CSoundEffect::SetPan(e, 0.2f);
    CSoundEffect::SetFrequency(e, 0.7f);
    CSoundEffect::Play(e, 0);
    CSoundEffect::Play(e, 1);
    EXPECT_FALSE(CSoundEffect::IsPlaying(e));
    CSoundEffect::Stop(e);
    EXPECT_TRUE(CSoundEffect::IsPlaying(playing));
    const std::vector<int16_t> out = Capture(500);
    EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0));  // the filled-with-silence effect and nothing else
}

// Fills all 512 slots, which are handed out in order from 0, and checks that one more effect is
// refused with null. Freeing slot 37 leaves a single gap, so the next effect must land there.
TEST_F(SoundEffects, SlotsAreLimitedAndReused)
{
    std::vector<CSoundEffect*> made;
    for (int i = 0; i < 512; i++) {
        made.push_back(CreateSoundEffect(4));
        ASSERT_NE(made.back(), nullptr);
        EXPECT_EQ(made.back()->slot, i);
    }
    EXPECT_EQ(CreateSoundEffect(4), nullptr);
    ReleaseSoundEffect(made[37]);
    CSoundEffect* again = CreateSoundEffect(4);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->slot, 37);
    EXPECT_EQ(CreateSoundEffect(0), nullptr);
    ReleaseSoundEffect(nullptr);
}

// Covers linear resampling to 44,100 Hz, a chunk to be skipped before "data", and the widening of
// unsigned 8-bit samples. The 1,000 samples at 22,050 Hz become 2,000.
TEST_F(SoundEffects, WaveFilesAreResampledAndConverted)
{
    std::vector<int16_t> ramp(1000);
    for (int i = 0; i < 1000; i++)
        ramp[i] = (int16_t)(i * 30 - 15000);
    WriteBytes("ramp22.snd", Wave(1, 22050, 16, Pcm16(ramp), true));
    CSoundEffect* e = LoadSoundEffect("ramp22.snd");
    ASSERT_NE(e, nullptr);
    const std::vector<int16_t> s = Contents(e);
    ASSERT_EQ(s.size(), 2000u);
    // Output sample 1,999 lies at x = 1,999 x 998 / 2,000, between input samples 997 and 998.
    const float x = 1999.0f * 998.0f * (1.0f / 2000.0f);
    // With x = 997.501, a = 14,910 and b = 14,940, the result is 30 x 0.501 + 14,910, cut to
    // 14,925. The expression keeps to float so that its rounding agrees with the loader's.
    const float a = ramp[997], b = ramp[998];
    EXPECT_EQ(s[1999], (int16_t)(int)((b - a) * (x - 997.0f) + a));
    EXPECT_EQ(s[0], ramp[0]);

    WriteBytes("bytes8.snd", Wave(1, 44100, 8, {0, 128, 255, 64}));
    e = LoadWaveFile("bytes8.snd");
    ASSERT_NE(e, nullptr);
    const std::vector<int16_t> b8 = Contents(e);
    ASSERT_EQ(b8.size(), 4u);
    // An 8-bit sample is unsigned with 128 as silence, so 0 becomes (0 - 128) x 256 = -32,768.
    EXPECT_EQ(b8[0], -32768);
    EXPECT_EQ(b8[1], -16384);  // between 0 and 128, at x = 0.5 (count - 2 = 2 over 4 outputs)
}

// Each case breaks one thing a loader relies on, such as the rate, the stated data size, the
// channel count or the header, and must give null rather than a partly filled effect.
TEST_F(SoundEffects, DamagedWaveFilesFailClearly)
{
    const std::vector<uint8_t> pcm(200, 0x10);
    struct { const char* name; std::vector<uint8_t> bytes; } cases[] = {
        {"rate0.snd", Wave(1, 0, 16, pcm)},
        {"long.snd", Wave(1, 44100, 16, pcm, false, 1000000)},
        {"three.snd", Wave(3, 44100, 16, pcm)},
        {"bits24.snd", Wave(1, 44100, 24, pcm)},
        {"empty.snd", Wave(1, 44100, 16, {})},
        {"notriff.snd", std::vector<uint8_t>(64, 'x')},
        {"short.snd", std::vector<uint8_t>{'R', 'I', 'F', 'F'}},
    };
    for (const auto& c : cases) {
        WriteBytes(c.name, c.bytes);
        EXPECT_EQ(LoadSoundEffect(c.name), nullptr) << c.name;
    }
    EXPECT_EQ(LoadSoundEffect("no such file.snd"), nullptr);
    // A given rate of 0 is refused too, just like a 0 in the header.
    EXPECT_EQ(LoadWaveFileAtRate("rate0.snd", 0), nullptr);
    WriteBytes("good.snd", Wave(1, 0, 16, pcm));
    EXPECT_NE(LoadWaveFileAtRate("good.snd", 11025), nullptr);  // the given rate replaces the file's

    // A minute of sound loads; 200 KB at 100 Hz would grow to 44 million samples and is refused.
    WriteBytes("minute.snd", Wave(1, 44100, 16, Pcm16(std::vector<int16_t>(60 * 44100, 1000))));
    CSoundEffect* const minute = LoadSoundEffect("minute.snd");
    EXPECT_NE(minute, nullptr);
    // Releasing null is allowed, so this line does no harm when the load above has failed.
    ReleaseSoundEffect(minute);
    WriteBytes("slow.snd", Wave(1, 100, 16, Pcm16(std::vector<int16_t>(100000, 1000))));
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSoundEffect("slow.snd"), nullptr);
    // The refusal is reported under the name LoadWaveFile although LoadSoundEffect was called.
    // Searching for the text lets other output stand around it.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("LoadWaveFile(slow.snd): no samples or too long"), std::string::npos);
}

TEST_F(SoundEffects, OggEffectsTakeTheDecodedBytesAsHighBytes)
{
    ASSERT_TRUE(WriteTestOgg("tone.snd", 1, 44100, SineFrames(5000, 1, 440, 44100, 0.8f)));
    int8_t* bytes = DecodeOggFile("tone.snd");
    ASSERT_NE(bytes, nullptr);
    // The count is a global of the decoder, so it is copied before LoadSoundEffect decodes the
    // file again.
    const int n = g_OggSampleCount;
    EXPECT_EQ(n, 5000);
    CSoundEffect* e = LoadSoundEffect("tone.snd");
    ASSERT_NE(e, nullptr);
    const std::vector<int16_t> s = Contents(e);
    ASSERT_EQ((int)s.size(), n);
    int loud = 0;
    for (int i = 0; i < n; i++) {
        // The decoder yields signed 8-bit samples, and the effect holds each as the high byte with
        // a zero low byte: 100 becomes 25,600.
        ASSERT_EQ(s[i], bytes[i] * 256);
        loud += std::abs(s[i]) > 16000;
    }
    // Silence on both sides would pass the comparison above. A tone at 0.8 peaks near 26,000, so
    // well over 1,000 of its samples must be loud.
    EXPECT_GT(loud, 1000);
    free(bytes);

    // Three channels decode into a buffer of three bytes a frame and load as one.
    ASSERT_TRUE(WriteTestOgg("three.snd", 3, 44100, SineFrames(3000, 3, 300, 44100, 0.5f)));
    bytes = DecodeOggFile("three.snd");
    ASSERT_NE(bytes, nullptr);
    // The count is of frames, not of values: 3,000, though the buffer holds 9,000 bytes.
    EXPECT_EQ(g_OggSampleCount, 3000);
    free(bytes);
    EXPECT_NE(LoadSoundEffectAtRate("three.snd", 22050), nullptr);
    // The given 22,050 Hz overrides the file's 44,100, so the 3,000 frames are stretched to twice
    // as many.
    EXPECT_EQ(g_ResampledCount, 6000);
}

TEST_F(SoundEffects, StereoAndOtherRateFilesLoadAsMonoAt44100)
{
    // Stereo Ogg: two different tones, mixed to the mean of each frame at the file's length.
    std::vector<float> frames(2 * 4000);
    for (int i = 0; i < 4000; i++) {
        frames[2 * i] = 0.8f * (float)std::sin(i * 2 * M_PI * 440 / 44100);
        frames[2 * i + 1] = 0.3f * (float)std::sin(i * 2 * M_PI * 1250 / 44100);
    }
    ASSERT_TRUE(WriteTestOgg("stereo.snd", 2, 44100, frames));
    int8_t* bytes = DecodeOggFile("stereo.snd");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(g_OggChannelCount, 2);
    CSoundEffect* e = LoadSoundEffect("stereo.snd");
    ASSERT_NE(e, nullptr);
    std::vector<int16_t> s = Contents(e);
    ASSERT_EQ(s.size(), 4000u);
    // The sum times 128 is the mean times 256 without losing the half: bytes 100 and 21 give 121 x
    // 128 = 15,488.
    for (int i = 0; i < 4000; i++)
        ASSERT_EQ(s[i], (bytes[2 * i] + bytes[2 * i + 1]) * 128) << i;
    free(bytes);

    // Stereo WAVE of 16 and 8 bits: a channel at each level, so the mean is the same in every frame.
    struct { const char* name; int bits; std::vector<uint8_t> data; int16_t mean; } waves[] = {
        {"stereo16.snd", 16, Pcm16(std::vector<int16_t>{1000, 3000, 1000, 3000, 1000, 3000, 1000, 3000}), 2000},
        {"stereo8.snd", 8, {192, 128, 192, 128, 192, 128, 192, 128}, 8192},
    };
    // Eight values make four stereo frames. In the 8-bit file 192 widens to 16,384 and 128 to 0,
    // so the mean is 8,192.
    for (const auto& w : waves) {
        WriteBytes(w.name, Wave(2, 44100, w.bits, w.data));
        e = LoadSoundEffect(w.name);
        ASSERT_NE(e, nullptr) << w.name;
        EXPECT_EQ(Contents(e), std::vector<int16_t>(4, w.mean)) << w.name;
    }

    // A 22,050 Hz Ogg tone plays at 44,100 Hz: twice its frames, the same pitch.
    const int count = 11025;
    ASSERT_TRUE(WriteTestOgg("low.snd", 1, 22050, SineFrames(count, 1, 300, 22050, 0.8f)));
    e = LoadSoundEffect("low.snd");
    ASSERT_NE(e, nullptr);
    s = Contents(e);
    ASSERT_EQ(s.size(), 2u * count);
    // A tone changes sign twice per cycle. The 22,050 samples last half a second, so 300 Hz gives
    // about 300 crossings, and the tolerance allows for 3 more or fewer.
    int crossings = 0;
    for (size_t i = 1; i < s.size(); i++)
        crossings += (s[i - 1] < 0) != (s[i] < 0);
    const double hz = crossings / 2.0 / ((double)s.size() / 44100.0);
    EXPECT_NEAR(hz, 300.0, 3.0);
}

// A damaged Ogg stream is said as such, in one line naming the file; it is not read again as a
// WAVE file.
TEST_F(SoundEffects, DamagedOggFailsInOneLine)
{
    ASSERT_TRUE(WriteTestOgg("tone.snd", 1, 44100, SineFrames(20000, 1, 440, 44100, 0.8f)));
    std::vector<uint8_t> bytes = ReadBytes("tone.snd");
    // Flips bits in every seventh byte of the second half, leaving the headers at the start
    // readable so that the damage is met while decoding.
    for (size_t i = bytes.size() / 2; i < bytes.size(); i += 7)
        bytes[i] ^= 0x5A;
    WriteBytes("broken.snd", bytes);
    CSoundEffect* e = LoadSoundEffect("broken.snd");  // a damaged stream decodes partly or not at all
    // Either outcome of the load is accepted; the point is that it returns and that its result can
    // be released.
    ReleaseSoundEffect(e);
    // A page left out of the middle: the stream is damaged there and the effect is not had.
    ASSERT_TRUE(WriteTestOgg("long.snd", 1, 44100, SineFrames(300000, 1, 440, 44100, 0.8f)));
    const std::vector<uint8_t> whole = ReadBytes("long.snd");
    // With five pages or more, the page taken out lies well inside the stream, away from the
    // headers at the front.
    ASSERT_GE(OggPageCount(whole), 5);
    WriteBytes("holed.snd", WithoutOggPage(whole, OggPageCount(whole) / 2 + 1));
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSoundEffect("holed.snd"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LoadSoundEffect(holed.snd): the Ogg Vorbis stream is damaged\n");
    // Sixty bytes still begin as an Ogg file but end before the Vorbis headers are complete, so
    // the stream cannot be opened at all.
    bytes.resize(60);
    WriteBytes("cut.snd", bytes);
    testing::internal::CaptureStderr();
    // The name is asked for in capitals, yet the message must give it in lower case.
    EXPECT_EQ(LoadSoundEffect("CUT.SND"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LoadSoundEffect(cut.snd): not a readable Ogg Vorbis stream\n");
}

// The open hook receives only a file name, so the count has to live outside the test.
static int s_EffectOpens = 0;
static void CountEffectOpen(const char*) { s_EffectOpens++; }

// Each effect file is opened once, whatever its kind and loader: its first bytes say how it is read.
TEST_F(SoundEffects, EachEffectFileIsOpenedOnce)
{
    ASSERT_TRUE(WriteTestOgg("once.snd", 1, 44100, SineFrames(3000, 1, 440, 44100, 0.5f)));
    WriteBytes("once_wave.snd", Wave(1, 44100, 16, std::vector<uint8_t>(200, 0x10)));
    const struct {
        const char* name;
        CSoundEffect* (*load)(const char*);
    } rows[] = {
        {"once.snd", LoadSoundEffect},
        {"once_wave.snd", LoadSoundEffect},
        {"once.snd", [](const char* name) { return LoadSoundEffectAtRate(name, 22050); }},
        {"once_wave.snd", [](const char* name) { return LoadSoundEffectAtRate(name, 22050); }},
        {"once_wave.snd", LoadWaveFile},
        {"once_wave.snd", [](const char* name) { return LoadWaveFileAtRate(name, 11025); }},
    };
    for (const auto& row : rows) {
        s_EffectOpens = 0;
        // The hook is set just around the load, after the files were written, so that no other
        // opening is counted.
        SetRegularFileOpenHook(CountEffectOpen);
        CSoundEffect* const effect = row.load(row.name);
        SetRegularFileOpenHook(nullptr);
        EXPECT_NE(effect, nullptr) << row.name;
        ReleaseSoundEffect(effect);
        EXPECT_EQ(s_EffectOpens, 1) << row.name;
    }
}

// Stands outside the fixture, whose SetUp requires InitSound to succeed. The effects switch is
// cleared first to show that a failed start does not turn it on.
TEST(SoundDeviceStart, NoSoundCardGivesMinusOne)
{
    UseVirtualAudioDevice(1);
    SetVirtualAudioDeviceMissing(1);
    g_SoundEffectsEnabled = 0;
    EXPECT_EQ(InitSound(nullptr), -1);
    EXPECT_EQ(g_DirectSound, nullptr);
    EXPECT_EQ(g_SoundEffectsEnabled, 0);
    EXPECT_EQ(CreateSoundEffect(100), nullptr);
    // The music player has no stream buffer without a device: it starts nothing and says so.
    testing::internal::CaptureStderr();
    StartMusicPlayer();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "StartMusicPlayer: no stream buffer or out of memory\n");
    EXPECT_EQ(g_MusicPlayerRunning.load(), 0);
    // The missing-card setting outlives the test, so it is put back for whatever runs next in the
    // same process.
    SetVirtualAudioDeviceMissing(0);
    UseVirtualAudioDevice(0);
}
