// Sound effects: short sounds decoded once into static 16-bit mono buffers and played on demand,
// each in one of 512 slots.
#pragma once

#include "platform/dsound.h"
#include "platform/file_paths.h"

#include <cstddef>
#include <cstdint>

struct CSoundEffect {
    int slot;
    IDirectSoundBuffer* buffer;
    IDirectSoundBuffer8* buffer8;

    void Fill(const int16_t* samples, int bytes);
    void Release();

    // Controls take the handle, so a cue whose file is missing (a null handle) does nothing.
    static void Play(CSoundEffect* effect, int loop);
    static void Stop(CSoundEffect* effect);
    static void SetVolume(CSoundEffect* effect, float level);
    static void SetPan(CSoundEffect* effect, float pan);
    static void SetFrequency(CSoundEffect* effect, float f);
    static bool IsPlaying(const CSoundEffect* effect);
};

extern CSoundEffect* g_SoundEffectSlots[512];
extern int g_OggSampleCount;
extern int g_OggChannelCount;
extern int g_OggSampleRate;
extern int g_ResampledCount;

// Loaders return null when the file is missing or damaged (one line on stderr says why).
CSoundEffect* LoadSoundEffect(const char* path);
CSoundEffect* LoadSoundEffectAtRate(const char* path, int rate);
CSoundEffect* CreateSoundEffect(int bytes);
CSoundEffect* CreateSoundEffectAtRate(int bytes, int rate);
void ReleaseSoundEffect(CSoundEffect* effect);
void ReleaseSoundEffects();
void EnableSoundEffects();
void DisableSoundEffects();
bool SoundEffectsEnabled();

// Decoders: the signed 8-bit interleaved bytes of an Ogg Vorbis file (sets g_OggSampleCount to
// its frames, g_OggChannelCount and g_OggSampleRate), WAVE effects, and the linear resampler (sets g_ResampledCount). Buffers come from malloc.
int8_t* DecodeOggFile(const char* path);
CSoundEffect* LoadWaveFile(const char* path);
CSoundEffect* LoadWaveFileAtRate(const char* path, int rate);
int16_t* ResampleTo44100(const int16_t* samples, int count, int rate);

// The samples of a WAVE file, decoded to 16-bit and resampled to 44,100 Hz; rate 0 keeps the
// file's own rate. Null on failure. The loaders above and the fuzz target share it.
int16_t* DecodeWaveFile(const char* path, int rate);

// The same decoders over a file's bytes already read (name, as the file is on the disk, for their
// lines); an effect file is read once and its first bytes say which decoder reads it.
bool IsOggBytes(const unsigned char* bytes, size_t size);
int8_t* DecodeOggBytes(const unsigned char* bytes, size_t size, const char* name);
int16_t* DecodeWaveBytes(const unsigned char* bytes, size_t size, const char* name, int rate);

// The whole effect file through one open; null, with one line naming the file as it is on the
// disk and why, when it cannot be read (a device, FIFO or socket said by the opener).
unsigned char* ReadSoundFile(const char* path, size_t* size, DataFileFound* found);
