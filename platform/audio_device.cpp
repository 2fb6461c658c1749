// The audio device: SDL2 output whose callback mixes the registered voices, or the virtual
// device that a test advances by hand. One device per process.
#include "platform/audio_device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

// Registered voices are mixed into interleaved 16-bit stereo for whichever back end is open. SDL's
// audio thread pulls blocks through AudioCallback, while AdvanceVirtualAudioDevice produces them
// on its caller's thread; both end in MixRegisteredVoices. The mutex guards the voice list and,
// through LockAudioDevice, the voices' fields. The list holds pointers it does not own and is
// independent of the device, so voices may be added before opening and stay registered after
// closing.
static std::recursive_mutex g_AudioMutex;
static std::vector<AudioVoice*> g_AudioVoices;
static std::atomic<int> g_AudioUseVirtual{0};
static std::atomic<int> g_AudioVirtualMissing{0};
static std::atomic<int> g_AudioOpen{0};
static std::atomic<int> g_AudioOpenIsVirtual{0};
static SDL_AudioDeviceID g_AudioSdlDevice = 0;

static void MixRegisteredVoices(int16_t* out, int frames)
{
    std::lock_guard<std::recursive_mutex> lock(g_AudioMutex);
    MixAudioVoices(g_AudioVoices.data(), (int)g_AudioVoices.size(), out, frames);
}

static void SDLCALL AudioCallback(void*, Uint8* stream, int len)
{
    // The length is in bytes and a stereo 16-bit frame takes 4, so 4,096 bytes make 1,024 frames.
    MixRegisteredVoices(reinterpret_cast<int16_t*>(stream), len / 4);
}

void UseVirtualAudioDevice(int on) { g_AudioUseVirtual = on ? 1 : 0; }
void SetVirtualAudioDeviceMissing(int missing) { g_AudioVirtualMissing = missing ? 1 : 0; }

int CountAudioDevices()
{
    if (g_AudioUseVirtual)
        return g_AudioVirtualMissing ? 0 : 1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // SDL names the driver it could not start (SDL_AUDIODRIVER, or none that works).
        fprintf(stderr, "audio: no sound output (%s)\n", SDL_GetError());
        return 0;
    }
    const int count = SDL_GetNumAudioDevices(0);
    if (count == 0)
        fprintf(stderr, "audio: no sound output (the %s driver has no output device)\n", SDL_GetCurrentAudioDriver());
    // SDL counts subsystem starts, so this undoes only the one above and leaves an open device
    // running.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return count < 0 ? 1 : count;
}

static int OpenSdlAudio()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fprintf(stderr, "audio: no sound output (%s)\n", SDL_GetError());
        return 0;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = AUDIO_OUTPUT_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    // The final 0 allows no format changes: SDL converts to the hardware's format itself, so the
    // callback can rely on the requested layout.
    g_AudioSdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_AudioSdlDevice == 0) {
        fprintf(stderr, "audio: no sound output (%s)\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    // SDL opens devices paused; the callback starts with this call.
    SDL_PauseAudioDevice(g_AudioSdlDevice, 0);
    return 1;
}

int OpenAudioDevice()
{
    if (g_AudioOpen)
        return 1;
    if (g_AudioUseVirtual) {
        if (g_AudioVirtualMissing)
            return 0;
        // Closing goes by this record, since the selection may change while the device is open.
        g_AudioOpenIsVirtual = 1;
    } else {
        if (!OpenSdlAudio())
            return 0;
        g_AudioOpenIsVirtual = 0;
    }
    g_AudioOpen = 1;
    return 1;
}

void CloseAudioDevice()
{
    if (!g_AudioOpen)
        return;
    if (!g_AudioOpenIsVirtual) {
        // Call without holding the audio lock: SDL waits for a running callback, which may be
        // waiting for that lock.
        SDL_CloseAudioDevice(g_AudioSdlDevice);
        g_AudioSdlDevice = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    g_AudioOpen = 0;
}

int AudioDeviceIsOpen() { return g_AudioOpen; }

void AddAudioVoice(AudioVoice* voice)
{
    std::lock_guard<std::recursive_mutex> lock(g_AudioMutex);
    g_AudioVoices.push_back(voice);
}

void RemoveAudioVoice(AudioVoice* voice)
{
    std::lock_guard<std::recursive_mutex> lock(g_AudioMutex);
    // Drops every entry for the voice, even if it was added twice.
    g_AudioVoices.erase(std::remove(g_AudioVoices.begin(), g_AudioVoices.end(), voice), g_AudioVoices.end());
}

void LockAudioDevice() { g_AudioMutex.lock(); }
void UnlockAudioDevice() { g_AudioMutex.unlock(); }

int AdvanceVirtualAudioDevice(int frames, int16_t* out)
{
    if (!g_AudioOpen || !g_AudioOpenIsVirtual || frames < 0)
        return 0;
    std::vector<int16_t> scratch;
    if (!out) {
        scratch.resize((size_t)frames * 2);
        out = scratch.data();
    }
    MixRegisteredVoices(out, frames);
    return 1;
}
