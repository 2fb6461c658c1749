// Music control, chunk rendering and the player threads.
#include "sound/music_player.h"

#include "platform/clock.h"
#include "platform/threads.h"
#include "sound/sound_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::atomic<int> g_RequestedModule{-1};
std::atomic<int> g_MusicRepeat{0};
std::atomic<int> g_MusicFadeMode{-1};
std::atomic<float> g_MusicFadeStep{0.1f};
std::atomic<float> g_MusicVolumeCeiling{1.0f};

float g_MusicGain = 1.0f;
int g_PendingFrames = 0;
int16_t* g_ClampTable = nullptr;
int g_MusicChannelCount = 0;
int16_t* g_ChannelBuffers[MUSIC_MAX_CHANNELS];

static int g_SamplesPerTick = 882;
static HANDLE g_MusicOutputThread = nullptr;
static HANDLE g_MusicMixerThread = nullptr;
static FILE* g_CaptureFile = nullptr;
static unsigned g_CaptureBytes = 0;

void SelectMusicModule(int index) { g_RequestedModule = index; }
void SetMusicRepeat(int flag) { g_MusicRepeat = flag; }
void SetMusicFadeMode(int mode) { g_MusicFadeMode = mode; }
void SetMusicFadeStep(float step) { g_MusicFadeStep = step; }

void SetMusicVolume(float level)
{
    g_MusicFadeMode = MUSIC_HOLD;
    g_MusicVolumeCeiling = level;
}

void BuildClampTable()
{
    g_ClampTable = (int16_t*)malloc(131072 * sizeof(int16_t));
    if (!g_ClampTable)
        return;
    for (int i = 0; i < 131072; i++) {
        const int s = i - 65536;
        g_ClampTable[i] = (int16_t)(s > 32767 ? 32767 : (s < -32767 ? -32767 : s));
    }
}

void FreeClampTable()
{
    free(g_ClampTable);
    g_ClampTable = nullptr;
}

// One step of the fade, then the ceiling. A finished fade returns the mode to -1; the mode is
// swapped atomically so a request written by the main thread meanwhile is never lost.
static void ApplyMusicFade()
{
    int mode = g_MusicFadeMode.load();
    const float step = g_MusicFadeStep.load();
    int done = 0;
    switch (mode) {
    case MUSIC_FADE_OUT:
        g_MusicGain -= step;
        if (g_MusicGain < 0.0f) {
            g_MusicGain = 0.0f;
            done = 1;
        }
        break;
    case MUSIC_FADE_IN:
        g_MusicGain += step;
        if (g_MusicGain > 1.0f) {
            g_MusicGain = 1.0f;
            done = 1;
        }
        break;
    case MUSIC_MUTE:
        g_MusicGain = 0.0f;
        done = 1;
        break;
    case MUSIC_FULL:
        g_MusicGain = 1.0f;
        done = 1;
        break;
    default:
        break;
    }
    if (done)
        g_MusicFadeMode.compare_exchange_strong(mode, -1);
    const float ceiling = g_MusicVolumeCeiling.load();
    if (g_MusicGain > ceiling)
        g_MusicGain = ceiling;
}

// One tick: the fade, then the tick of the current module into the channel buffers.
static void RunMusicTick()
{
    ApplyMusicFade();
    g_PendingFrames += g_SamplesPerTick;
}

int16_t* RenderMusicChunk(int frames)
{
    while (g_PendingFrames < frames)
        RunMusicTick();
    const int samples = frames * 2;
    const int channels = g_MusicChannelCount;
    for (int i = 0; i < samples; i++) {
        int acc = 0;
        for (int c = 0; c < channels; c++)
            acc = g_ClampTable[acc + g_ChannelBuffers[c][i] + 65536];
        g_MixBuffer[i] = (int16_t)acc;
    }
    if (g_CaptureFile) {
        g_CaptureBytes += (unsigned)fwrite(g_MixBuffer, 1, (size_t)samples * 2, g_CaptureFile);
    }
    const int rest = g_PendingFrames - frames;
    for (int c = 0; c < MUSIC_MAX_CHANNELS && rest > 0; c++) {
        if (g_ChannelBuffers[c])
            memmove(g_ChannelBuffers[c], g_ChannelBuffers[c] + samples, (size_t)rest * 4);
    }
    g_PendingFrames = rest > 0 ? rest : 0;
    return g_MixBuffer;
}

DWORD MusicMixerThread(LPVOID)
{
    while (!g_MusicStopFlag.load()) {
        if (g_ChunkRequest.load()) {
            RenderMusicChunk(STREAM_CHUNK_FRAMES);
            g_ChunkRequest = 0;
            g_ChunkReady = 1;
        }
        Sleep(1);
    }
    g_MusicThreadsExited++;
    return 0;
}

void StartMusicPlayer()
{
    if (g_MusicPlayerRunning.load() || g_MusicOutputThread)
        return;
    g_PendingFrames = 0;
    BuildClampTable();
    CreateMusicStreamBuffer(STREAM_RING_FRAMES);
    g_MixBuffer = (int16_t*)calloc(STREAM_CHUNK_FRAMES * 2, sizeof(int16_t));
    g_MusicPlayerRunning = 0;
    g_SamplesPerTick = 882;
    g_MusicChannelCount = 0;
    int allocated = g_ClampTable && g_MixBuffer && g_MusicStreamBuffer;
    for (int c = 0; c < MUSIC_MAX_CHANNELS; c++) {
        g_ChannelBuffers[c] = (int16_t*)calloc(MUSIC_CHANNEL_BUFFER_SAMPLES, sizeof(int16_t));
        allocated = allocated && g_ChannelBuffers[c];
    }
    if (!allocated) {
        fprintf(stderr, "StartMusicPlayer: no stream buffer or out of memory\n");
        g_MusicThreadsExited = 2;
        StopMusicPlayer();
        return;
    }
    g_MusicPlayerRunning = 1;
    g_MusicStopFlag = 0;
    g_ChunkRequest = 0;
    g_ChunkReady = 0;
    g_RequestedModule = -1;
    g_MusicThreadsExited = 0;
    g_MusicOutputThread = CreateThread(nullptr, 0, MusicOutputThread, nullptr, 0, nullptr);
    SetThreadPriority(g_MusicOutputThread, THREAD_PRIORITY_HIGHEST);
    g_MusicMixerThread = CreateThread(nullptr, 0, MusicMixerThread, nullptr, 0, nullptr);
    SetThreadPriority(g_MusicMixerThread, THREAD_PRIORITY_HIGHEST);
}

// Ends both threads (each wait of theirs watches the stop flag) and frees what the start made.
// Stopping a player that is not running only frees what is left.
void StopMusicPlayer()
{
    HANDLE threads[2] = {g_MusicOutputThread, g_MusicMixerThread};
    g_MusicStopFlag = 1;
    for (HANDLE thread : threads) {
        if (!thread)
            continue;
        ResumeThread(thread);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    g_MusicOutputThread = nullptr;
    g_MusicMixerThread = nullptr;
    FreeClampTable();
    if (g_MusicStreamBuffer) {
        g_MusicStreamBuffer->Release();
        g_MusicStreamBuffer = nullptr;
    }
    free(g_MixBuffer);
    g_MixBuffer = nullptr;
    for (int c = 0; c < MUSIC_MAX_CHANNELS; c++) {
        free(g_ChannelBuffers[c]);
        g_ChannelBuffers[c] = nullptr;
    }
    g_MusicChannelCount = 0;
    g_MusicPlayerRunning = 0;
}

void SuspendMusicThreads()
{
    if (g_MusicOutputThread)
        SuspendThread(g_MusicOutputThread);
    if (g_MusicMixerThread)
        SuspendThread(g_MusicMixerThread);
}

void ResumeMusicThreads()
{
    HANDLE threads[2] = {g_MusicOutputThread, g_MusicMixerThread};
    for (HANDLE thread : threads) {
        if (!thread)
            continue;
        ResumeThread(thread);
        SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    }
}

static void WriteWaveHeader(FILE* file, unsigned dataBytes)
{
    unsigned char h[44];
    auto put32 = [&](int at, unsigned v) {
        for (int i = 0; i < 4; i++)
            h[at + i] = (unsigned char)(v >> (8 * i));
    };
    auto put16 = [&](int at, unsigned v) {
        h[at] = (unsigned char)v;
        h[at + 1] = (unsigned char)(v >> 8);
    };
    memcpy(h, "RIFF", 4);
    put32(4, dataBytes + 36);
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    put32(28, 176400);
    put16(32, 4);
    put16(34, 16);
    memcpy(h + 36, "data", 4);
    put32(40, dataBytes);
    fwrite(h, 1, sizeof h, file);
}

// Capture is opened and closed only while the player is stopped, since the mixer thread writes it.
void OpenWaveCapture(const char* path)
{
    if (g_CaptureFile || g_MusicPlayerRunning.load())
        return;
    g_CaptureFile = fopen(path, "wb");
    if (!g_CaptureFile) {
        fprintf(stderr, "OpenWaveCapture(%s) failed\n", path);
        return;
    }
    WriteWaveHeader(g_CaptureFile, 0xFFFFFFFFu);
    g_CaptureBytes = 0;
}

void CloseWaveCapture()
{
    if (!g_CaptureFile || g_MusicPlayerRunning.load())
        return;
    fseek(g_CaptureFile, 0, SEEK_SET);
    WriteWaveHeader(g_CaptureFile, g_CaptureBytes);
    fclose(g_CaptureFile);
    g_CaptureFile = nullptr;
}

void WriteWaveFile(const char* path, const int16_t* data, int bytes)
{
    FILE* const file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "WriteWaveFile(%s) failed\n", path);
        return;
    }
    WriteWaveHeader(file, (unsigned)bytes);
    fwrite(data, 1, (size_t)bytes, file);
    fclose(file);
}
