// The sound device, the stream ring and the music output thread.
#include "sound/sound_device.h"

#include "platform/clock.h"
#include "sound/music_player.h"

#include <cstring>

IDirectSound8* g_DirectSound = nullptr;
int g_SoundEffectsEnabled = 0;
int g_SoundEffectSlotUsed[SOUND_EFFECT_SLOTS];
IDirectSoundBuffer* g_MusicStreamBuffer = nullptr;
std::atomic<unsigned int> g_StreamWritePos{0};
int16_t* g_MixBuffer = nullptr;

std::atomic<int> g_MusicStopFlag{0};
std::atomic<int> g_ChunkRequest{0};
std::atomic<int> g_ChunkReady{0};
std::atomic<int> g_MusicThreadsExited{0};
std::atomic<int> g_MusicPlayerRunning{0};
std::atomic<int> g_OutputAwaitsChunk{0};

static int g_SoundDeviceCount = 0;

int InitSound(HWND window)
{
    memset(g_SoundEffectSlotUsed, 0, sizeof g_SoundEffectSlotUsed);
    if (!OpenDirectSound(window))
        return -1;
    g_SoundEffectsEnabled = 1;
    return 1;
}

BOOL SoundDeviceEnumCallback(GUID* guid, const char*, const char*, void*)
{
    if (guid)
        g_SoundDeviceCount++;
    return TRUE;
}

// A device still open from an earlier start is released first, so it is never leaked.
bool OpenDirectSound(HWND window)
{
    if (g_DirectSound) {
        g_DirectSound->Release();
        g_DirectSound = nullptr;
    }
    g_SoundDeviceCount = 0;
    DirectSoundEnumerateA(SoundDeviceEnumCallback, nullptr);
    if (g_SoundDeviceCount == 0)
        return false;
    if (DirectSoundCreate8(nullptr, &g_DirectSound, nullptr) < 0) {
        g_DirectSound = nullptr;
        return false;
    }
    return g_DirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY) >= 0;
}

void CreateMusicStreamBuffer(int frames)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.nAvgBytesPerSec = 176400;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_STATIC;
    desc.dwBufferBytes = (DWORD)frames * 4;
    desc.lpwfxFormat = &format;
    g_MusicStreamBuffer = nullptr;
    // With no device open, or a buffer refused, there is no buffer to fill: the callers check
    // for it and start nothing, where a call through it would crash.
    if (!g_DirectSound || g_DirectSound->CreateSoundBuffer(&desc, &g_MusicStreamBuffer, nullptr) < 0) {
        g_MusicStreamBuffer = nullptr;
        return;
    }
    void* region = nullptr;
    DWORD size = 0;
    if (g_MusicStreamBuffer->Lock(0, 0, &region, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER) >= 0) {
        memset(region, 0, size);
        g_MusicStreamBuffer->Unlock(region, size, nullptr, 0);
    }
    g_StreamWritePos = 0;
}

void WriteStreamChunkUntil(const int16_t* source, unsigned bytes, const std::atomic<int>* stop)
{
    IDirectSoundBuffer* const buffer = g_MusicStreamBuffer;
    if (!buffer)
        return;
    const unsigned write = g_StreamWritePos.load();
    if (bytes != 0) {
        for (;;) {
            DWORD play = 0;
            buffer->GetCurrentPosition(&play, nullptr);
            const unsigned free = write < play ? play - write : play - write + STREAM_RING_BYTES;
            if (free >= 4 * bytes)
                break;
            // A player being stopped ends its wait here: a play cursor that no longer moves
            // (the buffer stopped or lost) would otherwise hold the stop for ever.
            if (stop->load())
                return;
            Sleep(1);
        }
    }
    void* region1 = nullptr;
    void* region2 = nullptr;
    DWORD size1 = 0;
    DWORD size2 = 0;
    HRESULT result = buffer->Lock(write, bytes, &region1, &size1, &region2, &size2, 0);
    if (result == DSERR_BUFFERLOST) {
        buffer->Restore();
        result = buffer->Lock(write, bytes, &region1, &size1, &region2, &size2, 0);
    }
    if (result >= 0) {
        memcpy(region1, source, size1);
        if (region2) {
            const DWORD rest = bytes - size1 < size2 ? bytes - size1 : size2;
            memcpy(region2, reinterpret_cast<const unsigned char*>(source) + size1, rest);
        }
        buffer->Unlock(region1, size1, region2, size2);
    }
    g_StreamWritePos = (write + bytes) % STREAM_RING_BYTES;
}

void WaitForHalfRingPlayed(const std::atomic<int>* stop)
{
    // The play cursor is read once a millisecond: the other half of the ring still holds 320 ms
    // of silence, so the chunk is in long before it is heard, and the wait leaves the processor
    // to the rest of the program (a yielding poll kept a core busy through start-up). A stop
    // before half the ring has played ends the wait, else that stop would wait 320 ms or, with a
    // buffer that does not play, for ever.
    for (;;) {
        DWORD play = 0;
        g_MusicStreamBuffer->GetCurrentPosition(&play, nullptr);
        if (play >= STREAM_RING_BYTES / 2 || stop->load())
            return;
        Sleep(1);
    }
}

void WriteStreamChunk(const int16_t* source, unsigned bytes)
{
    WriteStreamChunkUntil(source, bytes, &g_MusicStopFlag);
}

DWORD MusicOutputThread(LPVOID)
{
    g_PendingFrames = 0;
    if (g_MusicPlayerRunning.load())
        RenderMusicChunk(STREAM_CHUNK_FRAMES);
    g_MusicStreamBuffer->Play(0, 0, DSBPLAY_LOOPING);
    g_StreamWritePos = 0;
    WaitForHalfRingPlayed(&g_MusicStopFlag);
    g_ChunkReady = 1;
    while (!g_MusicStopFlag.load()) {
        if (g_MusicPlayerRunning.load()) {
            // The stop flag ends this wait too: a mixer that has ended hands over no chunk, and
            // the stop would wait for this thread for ever.
            g_OutputAwaitsChunk = 1;
            while (!g_ChunkReady.load() && !g_MusicStopFlag.load())
                Sleep(1);
            g_OutputAwaitsChunk = 0;
            if (g_MusicStopFlag.load())
                break;
            WriteStreamChunk(g_MixBuffer, STREAM_CHUNK_BYTES);
            g_ChunkReady = 0;
            g_ChunkRequest = 1;
            Sleep(70);
        } else {
            Sleep(10);
        }
    }
    g_MusicThreadsExited++;
    return 0;
}
