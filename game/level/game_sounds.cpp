/*
 * Builds the table of sound handles and music module numbers at start, then answers cues during
 * play. LoadGameSounds must run first: it sets g_SoundRunning, which PlayCue tests before every
 * effect it plays. Pool cues go through PlayFromPool, which takes a voice whose hold is 0 and sets
 * that hold; the tick functions count the holds down again, so without them a pool falls silent
 * after two cues.
 */
#include "game/level/game_sounds.h"

#include <cstdio>

#include "game/level/game_config.h"
#include "sound/music_module.h"
#include "sound/music_player.h"
#include "sound/sound_device.h"
#include "sound/sound_effect.h"

SoundVoicePool g_WallSounds;
SoundVoicePool g_BrickSounds;
SoundVoicePool g_HardBrickSounds;
SoundVoicePool g_ShotSounds;
SoundVoicePool g_EnemyShotSounds;

CSoundEffect* g_MenuSound = nullptr;
// Arrays without an initialiser also start as nulls, being globals, so a cue before loading or
// after a failed opening finds null and stays quiet.
CSoundEffect* g_BallSounds[3];
CSoundEffect* g_EnemySound = nullptr;
CSoundEffect* g_BonusSounds[18];
CSoundEffect* g_MalusSounds[7];
CSoundEffect* g_ExplosionSound = nullptr;
CSoundEffect* g_CaptureSound = nullptr;
CSoundEffect* g_BossHitSound = nullptr;
CSoundEffect* g_BigExplosionSound = nullptr;
CSoundEffect* g_ReactorSound = nullptr;
CSoundEffect* g_JingleStartSound = nullptr;
CSoundEffect* g_JinglePaddleSound = nullptr;
CSoundEffect* g_JingleGameOverSound = nullptr;
CSoundEffect* g_JingleGemSound = nullptr;
CSoundEffect* g_PaddleSound = nullptr;
CSoundEffect* g_ElectricSound = nullptr;
CSoundEffect* g_GigablitzSound = nullptr;

// Module numbers, not pointers; they keep -1 when the sound engine does not open.
int g_MenuMusic = -1;
int g_LevelMusic[5] = { -1, -1, -1, -1, -1 };
int g_BossMusic = -1;

static CSoundEffect* LoadGameSound(const char* name)
{
    char path[256];
    snprintf(path, sizeof path, "data/sound/%s.SND", name);
    return LoadSoundEffect(path);
}

static int LoadGameMusic(const char* name)
{
    char path[256];
    snprintf(path, sizeof path, "data/music/%s.ZIK", name);
    return LoadMusicModule(path);
}

// The files of the pools, by variant.
struct PoolFiles {
    SoundVoicePool* pool;
    // A null entry means the family has no file for that variant, and its voice slot stays null.
    const char* files[SOUND_POOL_VARIANTS];
};
static const PoolFiles POOL_FILES[] = {
    { &g_WallSounds, { "MUR1", "MUR2", "MUR3" } },
    { &g_BrickSounds, { "Brique1", "Brique2", "Brique3" } },
    { &g_HardBrickSounds, { "Briques_ind1", "Briques_ind2", "Briques_ind3" } },
    { &g_ShotSounds, { "TIR", nullptr, nullptr } },
    { &g_EnemyShotSounds, { "TIRBUIBUI", nullptr, nullptr } },
};

struct SingleSound {
    // Address of the global handle, so that the constant table can name variables which are filled
    // only at load time.
    CSoundEffect** handle;
    const char* file;
};
// In load order; EXPLOSION is loaded twice, as two handles.
static const SingleSound LATE_SOUNDS[] = {
    { &g_ExplosionSound, "EXPLOSION" },
    { &g_CaptureSound, "CAPTURE" },
    { &g_BossHitSound, "EXPLOSION" },
    { &g_BigExplosionSound, "BIGEXPLOSION" },
    { &g_ReactorSound, "REACTOR" },
    { &g_JingleStartSound, "JINGLEDEBUTPARTIE" },
    { &g_JinglePaddleSound, "JINGLERAQUETTE" },
    { &g_JingleGameOverSound, "JINGLEGAMEOVER" },
    { &g_JingleGemSound, "JINGLEGEM" },
    { &g_PaddleSound, "RAQUETTE" },
    { &g_ElectricSound, "ELECTRIC" },
    { &g_GigablitzSound, "GIGABLITZ" },
};

int LoadGameSounds(HWND window)
{
    const int opened = InitSound(window);
    if (opened != 1) {
        // The run goes silent through its own flag: clearing the sound-card setting would be saved
        // at exit and switch sound off for good after one start on a machine without audio.
        g_SoundRunning = 0;
        return opened;
    }
    g_SoundRunning = 1;
    g_MenuSound = LoadGameSound("MENU");
    g_BallSounds[0] = LoadGameSound("BALLE1");
    g_BallSounds[1] = LoadGameSound("BALLE2");
    g_BallSounds[2] = LoadGameSound("BALLE3");
    g_EnemySound = LoadGameSound("BUIBUI");
    // Voices 0 and 1 each get 3 + 3 + 3 + 1 + 1 = 11 handles, 22 in all; voices 2 to 7 are set to
    // null. The holds are cleared along the way, so every voice starts free.
    for (int v = 0; v < SOUND_POOL_VOICES; ++v) {
        for (const PoolFiles& entry : POOL_FILES) {
            entry.pool->holds[v] = 0;
            for (int variant = 0; variant < SOUND_POOL_VARIANTS; ++variant) {
                const char* file = entry.files[variant];
                entry.pool->voices[v][variant] = v < SOUND_CUE_VOICES && file ? LoadGameSound(file) : nullptr;
            }
        }
    }
    char name[32];
    for (int n = 0; n < 18; ++n) {
        // File numbers start at 1 while the index starts at 0: g_BonusSounds[17] is BONUS18.
        snprintf(name, sizeof name, "BONUS%d", n + 1);
        g_BonusSounds[n] = LoadGameSound(name);
    }
    for (int n = 0; n < 7; ++n) {
        snprintf(name, sizeof name, "MALUS%d", n + 1);
        g_MalusSounds[n] = LoadGameSound(name);
    }
    for (const SingleSound& sound : LATE_SOUNDS) *sound.handle = LoadGameSound(sound.file);

    // The reset comes before the first module is loaded, and the player starts only once all seven
    // load calls are done.
    ResetMusicModules();
    g_MenuMusic = LoadGameMusic("MENU");
    for (int n = 0; n < 5; ++n) {
        // Unlike the bonus and malus files, these count from 0: NIVEAU0 to NIVEAU4.
        snprintf(name, sizeof name, "NIVEAU%d", n);
        g_LevelMusic[n] = LoadGameMusic(name);
    }
    g_BossMusic = LoadGameMusic("GARDIEN");
    SetMusicRepeat(1);
    SetMusicFadeMode(3);
    StartMusicPlayer();
    SelectMusicModule(g_MenuMusic);
    return opened;
}

void PlayCue(CSoundEffect* effect)
{
    if (effect == nullptr || g_SoundRunning == 0) return;
    CSoundEffect::Play(effect, 0);
}

// The first free voice of the pool plays and is held for ten frames; with both held the cue is
// dropped.
static void PlayFromPool(SoundVoicePool& pool, int variant)
{
    // A variant past the three files would read past the voice's table.
    if (variant < 0 || variant >= SOUND_POOL_VARIANTS) variant = 0;
    // The hold belongs to the voice, not the variant. Cues at frames 0 and 3 take voices 0 and 1;
    // one at frame 5 is dropped, even for another variant.
    for (int v = 0; v < SOUND_CUE_VOICES; ++v) {
        if (pool.holds[v] != 0) continue;
        PlayCue(pool.voices[v][variant]);
        // Set even when PlayCue played nothing.
        pool.holds[v] = SOUND_HOLD_FRAMES;
        return;
    }
}

void PlayWallSound(int variant)
{
    PlayFromPool(g_WallSounds, variant);
}
void PlayBrickSound(int variant)
{
    PlayFromPool(g_BrickSounds, variant);
}
void PlayIndestructibleBrickSound(int variant)
{
    PlayFromPool(g_HardBrickSounds, variant);
}
void PlayShotSound()
{
    PlayFromPool(g_ShotSounds, 0);
}
void PlayEnemyShotSound()
{
    PlayFromPool(g_EnemyShotSounds, 0);
}

static void TickHolds(SoundVoicePool& pool, int voices)
{
    for (int v = 0; v < voices; ++v) {
        // Stops at 0, the value PlayFromPool takes as free.
        if (pool.holds[v] > 0) --pool.holds[v];
    }
}

// The enemy shot pool is counted down separately, by TickEnemyShotHolds.
void TickSoundCooldowns()
{
    TickHolds(g_WallSounds, SOUND_POOL_VOICES);
    TickHolds(g_BrickSounds, SOUND_POOL_VOICES);
    TickHolds(g_HardBrickSounds, SOUND_POOL_VOICES);
    TickHolds(g_ShotSounds, SOUND_POOL_VOICES);
}
void TickShotHolds()
{
    // Two matches SOUND_CUE_VOICES, the voices that ever get a hold; raise both together. A frame
    // that also calls TickSoundCooldowns takes 2 off each shot hold.
    TickHolds(g_ShotSounds, 2);
}
void TickEnemyShotHolds()
{
    TickHolds(g_EnemyShotSounds, 2);
}
