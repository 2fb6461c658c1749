// The game's sound set on the virtual audio device, and the cue players' two held voices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/level/game_config.h"
#include "game/level/game_sounds.h"
#include "game_fixtures.h"
#include "platform/audio_device.h"
#include "sound/music_player.h"
#include "sound/sound_device.h"
#include "sound/sound_effect.h"

namespace {

// Writes a short sine tone as a sound file. The empty WriteFile comes first because it creates
// data/sound; WriteWaveFile then fills the same path. Its last argument is in bytes: 8820 samples
// of two bytes make 17640.
void WriteTone(const char* name)
{
    std::vector<int16_t> samples(2 * 4410);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (int16_t)(8000 * std::sin(0.05 * (double)i));
    const std::string path = std::string("data/sound/") + name + ".SND";
    WriteFile(path, "");
    WriteWaveFile(path.c_str(), samples.data(), (int)(samples.size() * 2));
}

// Runs each test on the virtual audio device with the sound card setting on. The device switches
// and g_SoundRunning are globals, so TearDown puts them back whatever the test did, including a
// device set as missing.
class GameSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseVirtualAudioDevice(1);
        SetVirtualAudioDeviceMissing(0);
        g_Config.soundCard = 1;
    }
    void TearDown() override
    {
        // Music and effects are let go while the virtual device is still selected.
        StopMusicPlayer();
        ReleaseSoundEffects();
        SetVirtualAudioDeviceMissing(0);
        UseVirtualAudioDevice(0);
        g_SoundRunning = 0;
    }
};

TEST_F(GameSounds, ThreeHitsInOneFrameSoundTwiceAndTheVoicesFreeAfterTenTicks)
{
    for (const char* name : { "Brique1", "Brique2", "Brique3", "EXPLOSION" }) WriteTone(name);
    testing::internal::CaptureStderr(); // the files this test does not make are reported missing
    ASSERT_EQ(LoadGameSounds(), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_SoundRunning, 1);
    EnableSoundEffects();
    CSoundEffect* const voice0 = g_BrickSounds.voices[0][0];
    CSoundEffect* const voice1 = g_BrickSounds.voices[1][0];
    ASSERT_NE(voice0, nullptr);
    ASSERT_NE(voice1, nullptr);
    // The checks below tell the two voices apart by pointer, so they must be different objects.
    ASSERT_NE(voice0, voice1);
    EXPECT_NE(g_ExplosionSound, g_BossHitSound);

    // The first hit takes voice 0, the second voice 1, and the third finds both held and is
    // dropped.
    for (int hit = 0; hit < 3; ++hit) PlayBrickSound(0);
    EXPECT_TRUE(CSoundEffect::IsPlaying(voice0));
    EXPECT_TRUE(CSoundEffect::IsPlaying(voice1));
    EXPECT_EQ(g_BrickSounds.holds[0], 10);
    EXPECT_EQ(g_BrickSounds.holds[1], 10);
    EXPECT_EQ(g_BrickSounds.holds[2], 0);
    // Stopped by hand, so that a voice heard later can only come from a new play. The holds are
    // not cleared by this.
    CSoundEffect::Stop(voice0);
    CSoundEffect::Stop(voice1);

    // Nine ticks bring each hold from 10 to 1, which still blocks; the tenth frees both voices.
    for (int tick = 0; tick < 9; ++tick) TickSoundCooldowns();
    PlayBrickSound(0);
    EXPECT_FALSE(CSoundEffect::IsPlaying(voice0)); // both still held: dropped
    TickSoundCooldowns();
    EXPECT_EQ(g_BrickSounds.holds[0], 0);
    EXPECT_EQ(g_BrickSounds.holds[1], 0);
    // A negative or unknown variant plays variant 0.
    PlayBrickSound(-1);
    // The two calls need a voice each, so both variant 0 voices sound only if -1 and 7 both fell
    // back to it.
    PlayBrickSound(7);
    EXPECT_TRUE(CSoundEffect::IsPlaying(voice0));
    EXPECT_TRUE(CSoundEffect::IsPlaying(voice1));
    EXPECT_FALSE(CSoundEffect::IsPlaying(g_BrickSounds.voices[0][1]));

    // Cues are silent while the run's sound flag is off.
    CSoundEffect::Stop(voice0);
    g_SoundRunning = 0;
    // Ten ticks outlast the holds set by the last two hits, so the silence is owed to the flag and
    // not to a held voice.
    for (int tick = 0; tick < 10; ++tick) TickSoundCooldowns();
    PlayBrickSound(0);
    PlayCue(g_ExplosionSound);
    EXPECT_FALSE(CSoundEffect::IsPlaying(voice0));
    EXPECT_FALSE(CSoundEffect::IsPlaying(g_ExplosionSound));
}

TEST_F(GameSounds, WithoutADeviceNothingLoadsAndTheSettingIsKept)
{
    // Comes after SetUp, which marks the device as present, and before the load that has to fail.
    SetVirtualAudioDeviceMissing(1);
    EXPECT_NE(LoadGameSounds(), 1);
    EXPECT_EQ(g_SoundRunning, 0);
    EXPECT_EQ(g_Config.soundCard, 1);
    // With nothing loaded, these calls only have to return without crashing.
    PlayBrickSound(1);
    PlayWallSound(0);
    PlayShotSound();
    PlayCue(g_ExplosionSound);
    EXPECT_EQ(g_WallSounds.voices[0][0], nullptr);
}

} // namespace
