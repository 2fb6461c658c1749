// Sound-effect handles, their slots, and loading from Ogg Vorbis or WAVE files.
#include "sound/sound_effect.h"

#include "sound/sound_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

CSoundEffect* g_SoundEffectSlots[512];

// Without a device, for no bytes, or when the device refuses the buffer, there is nothing to
// play: no handle is given and no slot taken, where a handle without a buffer would crash at its
// first Play.
static CSoundEffect* CreateEffectBuffer(int bytes, int rate, DWORD flags)
{
    if (!g_DirectSound || bytes <= 0)
        return nullptr;
    int slot = 0;
    while (slot < SOUND_EFFECT_SLOTS && g_SoundEffectSlotUsed[slot] == 1)
        slot++;
    if (slot == SOUND_EFFECT_SLOTS) {
        fprintf(stderr, "CreateSoundEffect: all %d slots are in use\n", SOUND_EFFECT_SLOTS);
        return nullptr;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = (DWORD)rate;
    format.nAvgBytesPerSec = (DWORD)rate * 2;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = flags;
    desc.dwBufferBytes = (DWORD)bytes;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    if (g_DirectSound->CreateSoundBuffer(&desc, &buffer, nullptr) < 0)
        return nullptr;
    void* buffer8 = nullptr;
    if (buffer->QueryInterface(IID_IDirectSoundBuffer8, &buffer8) < 0) {
        buffer->Release();
        return nullptr;
    }
    CSoundEffect* const effect = new CSoundEffect{slot, buffer, static_cast<IDirectSoundBuffer8*>(buffer8)};
    g_SoundEffectSlotUsed[slot] = 1;
    g_SoundEffectSlots[slot] = effect;
    return effect;
}

CSoundEffect* CreateSoundEffect(int bytes)
{
    return CreateEffectBuffer(bytes, 44100,
                              DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_STATIC);
}

CSoundEffect* CreateSoundEffectAtRate(int bytes, int rate)
{
    return CreateEffectBuffer(bytes, rate, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_STATIC);
}

void CSoundEffect::Fill(const int16_t* samples, int bytes)
{
    void* region = nullptr;
    DWORD size = 0;
    if (buffer8->Lock(0, (DWORD)bytes, &region, &size, nullptr, nullptr, 0) < 0)
        return;
    memcpy(region, samples, size < (DWORD)bytes ? size : (DWORD)bytes);
    buffer8->Unlock(region, (DWORD)bytes, nullptr, 0);
}

void CSoundEffect::Play(CSoundEffect* effect, int loop)
{
    if (!effect || g_SoundEffectsEnabled != 1)
        return;
    effect->buffer8->Stop();
    effect->buffer8->Play(0, 0, loop ? (DWORD)DSBPLAY_LOOPING : 0u);
}

void CSoundEffect::Stop(CSoundEffect* effect)
{
    if (effect)
        effect->buffer8->Stop();
}

void CSoundEffect::SetVolume(CSoundEffect* effect, float level)
{
    if (effect)
        effect->buffer8->SetVolume((LONG)((1.0f - level) * -10000.0f));
}

void CSoundEffect::SetPan(CSoundEffect* effect, float pan)
{
    if (effect)
        effect->buffer8->SetPan((LONG)(pan * 20000.0f - 10000.0f));
}

void CSoundEffect::SetFrequency(CSoundEffect* effect, float f)
{
    if (effect)
        effect->buffer8->SetFrequency((DWORD)(LONG)(f * 199900.0f + 100.0f));
}

bool CSoundEffect::IsPlaying(const CSoundEffect* effect)
{
    if (!effect)
        return false;
    DWORD status = 0;
    effect->buffer8->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

void CSoundEffect::Release()
{
    if (slot >= 0 && slot < SOUND_EFFECT_SLOTS) {
        g_SoundEffectSlotUsed[slot] = 0;
        g_SoundEffectSlots[slot] = nullptr;
    }
    buffer8->Release();
    buffer->Release();
    delete this;
}

void ReleaseSoundEffect(CSoundEffect* effect)
{
    if (effect)
        effect->Release();
}

void ReleaseSoundEffects()
{
    for (int i = 0; i < SOUND_EFFECT_SLOTS; i++) {
        if (g_SoundEffectSlotUsed[i] == 1)
            ReleaseSoundEffect(g_SoundEffectSlots[i]);
    }
    if (g_DirectSound) {
        g_DirectSound->Release();
        g_DirectSound = nullptr;
    }
}

void EnableSoundEffects() { g_SoundEffectsEnabled = 1; }
void DisableSoundEffects() { g_SoundEffectsEnabled = 0; }
bool SoundEffectsEnabled() { return g_SoundEffectsEnabled == 1; }

// An effect from 16-bit samples: a buffer of their size, filled.
static CSoundEffect* EffectFromSamples(const int16_t* samples, int count)
{
    CSoundEffect* const effect = CreateSoundEffect(count * 2);
    if (effect)
        effect->Fill(samples, count * 2);
    return effect;
}

// An Ogg effect: the channels of each decoded frame are mixed to their mean and that signed
// byte value becomes the high byte of a 16-bit sample (a mono stream keeps its bytes exactly).
// With a rate the samples are resampled from it; without one from the file's own rate, unless
// that is already 44,100 Hz. Taken as mono at 44,100 Hz whatever it declares, a stereo stream
// would play its first half slowed, one channel after the other, and a 22,050 Hz one at twice
// its speed.
static CSoundEffect* EffectFromOgg(const int8_t* bytes, int rate)
{
    const int n = g_OggSampleCount;
    const int channels = g_OggChannelCount > 0 ? g_OggChannelCount : 1;
    int16_t* samples = (int16_t*)malloc(((size_t)n + 1) * sizeof(int16_t));
    if (!samples)
        return nullptr;
    for (int i = 0; i < n; i++) {
        int sum = 0;
        for (int c = 0; c < channels; c++)
            sum += bytes[(size_t)i * channels + c];
        samples[i] = (int16_t)(sum * 256 / channels);
    }
    if (rate == 0 && g_OggSampleRate != 44100)
        rate = g_OggSampleRate;
    int count = n;
    if (rate != 0) {
        int16_t* const resampled = ResampleTo44100(samples, n, rate);
        free(samples);
        samples = resampled;
        count = g_ResampledCount;
        if (!samples)
            return nullptr;
    }
    CSoundEffect* const effect = EffectFromSamples(samples, count);
    free(samples);
    return effect;
}

// An effect from a WAVE file's bytes.
static CSoundEffect* EffectFromWave(const unsigned char* bytes, size_t size, const char* name, int rate)
{
    int16_t* const samples = DecodeWaveBytes(bytes, size, name, rate);
    if (!samples)
        return nullptr;
    CSoundEffect* const effect = EffectFromSamples(samples, g_ResampledCount);
    free(samples);
    return effect;
}

// The file is read once; its first bytes say whether it is Ogg Vorbis or WAVE, so a damaged Ogg
// file is said as such instead of being read again as WAVE noise. A source rate outside what a
// buffer can play is refused in one line (0 or less would divide by zero in the resampler).
static CSoundEffect* LoadEffect(const char* path, int rate, bool waveOnly)
{
    size_t size = 0;
    DataFileFound found;
    unsigned char* const bytes = ReadSoundFile(path, &size, &found);
    if (!bytes)
        return nullptr;
    const char* const name = found.path;
    CSoundEffect* effect = nullptr;
    if (rate != 0 && (rate < 100 || rate > 200000)) {
        fprintf(stderr, "%s(%s): rate %d out of range\n", waveOnly ? "LoadWaveFileAtRate" : "LoadSoundEffectAtRate",
                name, rate);
    } else if (!waveOnly && IsOggBytes(bytes, size)) {
        int8_t* const ogg = DecodeOggBytes(bytes, size, name);
        if (ogg)
            effect = EffectFromOgg(ogg, rate);
        free(ogg);
    } else {
        effect = EffectFromWave(bytes, size, name, rate);
    }
    free(bytes);
    return effect;
}

CSoundEffect* LoadSoundEffect(const char* path) { return LoadEffect(path, 0, false); }

CSoundEffect* LoadSoundEffectAtRate(const char* path, int rate) { return LoadEffect(path, rate, false); }

CSoundEffect* LoadWaveFile(const char* path) { return LoadEffect(path, 0, true); }

CSoundEffect* LoadWaveFileAtRate(const char* path, int rate) { return LoadEffect(path, rate, true); }
