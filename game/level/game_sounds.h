// The game's sound effects and music modules, and the cue players of play that spread quick
// repeats of one sound over two voices with a short hold per voice.
#pragma once

#include "platform/win32.h"

struct CSoundEffect;

constexpr int SOUND_POOL_VOICES = 8;
constexpr int SOUND_POOL_VARIANTS = 3;
// Voices a cue tries; the others of a pool are never played, so they are not loaded.
constexpr int SOUND_CUE_VOICES = 2;
constexpr int SOUND_HOLD_FRAMES = 10;

// A family of sounds with its voices (separate handles of one file) and a hold per voice.
struct SoundVoicePool {
    CSoundEffect* voices[SOUND_POOL_VOICES][SOUND_POOL_VARIANTS];
    int holds[SOUND_POOL_VOICES];
};

extern SoundVoicePool g_WallSounds;
extern SoundVoicePool g_BrickSounds;
extern SoundVoicePool g_HardBrickSounds;
extern SoundVoicePool g_ShotSounds;
extern SoundVoicePool g_EnemyShotSounds;

extern CSoundEffect* g_MenuSound;
extern CSoundEffect* g_BallSounds[3];
extern CSoundEffect* g_EnemySound;
extern CSoundEffect* g_BonusSounds[18];
extern CSoundEffect* g_MalusSounds[7];
extern CSoundEffect* g_ExplosionSound;
extern CSoundEffect* g_CaptureSound;
extern CSoundEffect* g_BossHitSound;
extern CSoundEffect* g_BigExplosionSound;
extern CSoundEffect* g_ReactorSound;
extern CSoundEffect* g_JingleStartSound;
extern CSoundEffect* g_JinglePaddleSound;
extern CSoundEffect* g_JingleGameOverSound;
extern CSoundEffect* g_JingleGemSound;
extern CSoundEffect* g_PaddleSound;
extern CSoundEffect* g_ElectricSound;
extern CSoundEffect* g_GigablitzSound;

extern int g_MenuMusic;
extern int g_LevelMusic[5];
extern int g_BossMusic;

// Opens the sound engine on the window and loads every effect and module; starts the music
// threads on the menu module. Returns InitSound's result; anything but 1 loads nothing and
// leaves g_SoundRunning 0 (the configured sound-card setting is kept).
int LoadGameSounds(HWND window = nullptr);

// Plays a handle once, when this run's sound engine is open; null plays nothing.
void PlayCue(CSoundEffect* effect);

// Variant 0..2 picks the file of the family; any other variant plays variant 0.
void PlayWallSound(int variant);
void PlayBrickSound(int variant);
void PlayIndestructibleBrickSound(int variant);
void PlayShotSound();
void PlayEnemyShotSound();
// Once per play frame: the holds of the wall, brick, indestructible-brick and shot pools.
void TickSoundCooldowns();
void TickShotHolds();
void TickEnemyShotHolds();
