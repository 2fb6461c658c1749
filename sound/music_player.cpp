// Music control, chunk rendering and the player threads.
#include "sound/music_player.h"

#include "platform/clock.h"
#include "platform/saved_file.h"
#include "platform/threads.h"
#include "sound/module_player.h"
#include "sound/ogg_stream.h"
#include "sound/sound_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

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

static HANDLE g_MusicOutputThread = nullptr;
static HANDLE g_MusicMixerThread = nullptr;
static SavedFile g_CaptureSave;
static FILE* g_CaptureFile = nullptr; // the save's temporary file while a capture runs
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

// Tempo, speed, channels and song position for a module that starts (an XM brings its own
// speed and tempo). Channels the new module does not use are silent from here on.
static void StartModule(MusicModule* module)
{
    g_TickRate = 50.0f;
    g_SamplesPerTick = 882;
    g_CurrentMusicModule = module;
    ResetMusicChannels();
    g_MusicSpeed = 6;
    g_MusicModuleEnded = 0;
    g_MusicOrder = g_MusicRow = g_MusicTick = 0;
    if (module && module->type == MUSIC_TYPE_XM) {
        g_MusicSpeed = module->defaultSpeed;
        g_TickRate = (float)module->defaultBpm * 2.0f * 0.2f;
        g_SamplesPerTick = (int)(44100.0f / g_TickRate);
    }
    for (int c = g_MusicChannelCount; c < MUSIC_MAX_CHANNELS; c++) {
        if (g_ChannelBuffers[c])
            memset(g_ChannelBuffers[c] + (size_t)g_PendingFrames * 2, 0,
                   (size_t)(MUSIC_CHANNEL_BUFFER_FRAMES - g_PendingFrames) * 4);
    }
}

// One tick: the fade, the tick of the current module into the channel buffers, then a module
// change on request or at the end of the song (table mode only).
static void RunMusicTick()
{
    ApplyMusicFade();
    MusicModule* const module = g_CurrentMusicModule;
    if (module && module->type == MUSIC_TYPE_XM)
        PlayXmTick(module);
    else if (module)
        PlayModTick(module);
    else
        g_PendingFrames += g_SamplesPerTick;
    if (!g_MusicTableMode)
        return;
    // A request naming no loaded module is dropped: taken as it is it would make a null or
    // freed table entry the playing module.
    const int requested = g_RequestedModule.exchange(-1);
    if (requested >= 0 && requested < g_MusicModuleCount && g_MusicModules[requested]) {
        StartModule(g_MusicModules[requested]);
        g_CurrentMusicIndex = requested;
    } else if (g_MusicModuleEnded && g_MusicModuleCount > 0) {
        int index = g_CurrentMusicIndex;
        if (g_MusicRepeat.load() != 1) {
            index++;
            if (index >= g_MusicModuleCount)
                index = 0;
        }
        if (index < 0 || index >= g_MusicModuleCount)
            index = 0;
        g_CurrentMusicIndex = index;
        StartModule(g_MusicModules[index]);
    }
}

// Frames beyond one chunk would not fit the mix buffer; the channels mixed are all those used
// during the chunk, so a switch to a module with fewer channels keeps the earlier frames, and one
// to a module with more sounds them from the switch on (mixing only the count the chunk began
// with would drop them up to the chunk's end).
int16_t* RenderMusicChunk(int frames)
{
    frames = frames < 0 ? 0 : (frames > STREAM_CHUNK_FRAMES ? STREAM_CHUNK_FRAMES : frames);
    g_MusicChannelCount = g_CurrentMusicModule ? g_CurrentMusicModule->channels : 0;
    int channels = g_MusicChannelCount;
    while (g_PendingFrames < frames) {
        RunMusicTick();
        channels = g_MusicChannelCount > channels ? g_MusicChannelCount : channels;
    }
    // Each channel is added with saturation to -32,767..32,767, channel after channel, as the
    // clamp table gives it: a 16-bit saturating add followed by a floor of -32,767 is exactly
    // that clamp, eight samples at a time.
    const int samples = frames * 2;
    const int vectorSamples = samples & ~7;
    memset(g_MixBuffer, 0, (size_t)samples * sizeof(int16_t));
    const __m128i floor = _mm_set1_epi16(-32767);
    for (int c = 0; c < channels; c++) {
        const int16_t* const in = g_ChannelBuffers[c];
        for (int i = 0; i < vectorSamples; i += 8) {
            const __m128i sum = _mm_adds_epi16(_mm_loadu_si128((const __m128i*)(g_MixBuffer + i)),
                                               _mm_loadu_si128((const __m128i*)(in + i)));
            _mm_storeu_si128((__m128i*)(g_MixBuffer + i), _mm_max_epi16(sum, floor));
        }
        for (int i = vectorSamples; i < samples; i++)
            g_MixBuffer[i] = g_ClampTable[g_MixBuffer[i] + in[i] + 65536];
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

// The stream buffer is the Ogg player's too: a start while that one plays would replace the
// buffer under its threads, so it plays nothing.
void StartMusicPlayer()
{
    if (g_MusicPlayerRunning.load() || g_MusicOutputThread)
        return;
    if (g_OggPlaying.load()) {
        fprintf(stderr, "StartMusicPlayer: the Ogg stream player holds the stream buffer; music not started\n");
        return;
    }
    CreateMusicStreamBuffer(STREAM_RING_FRAMES);
    const int allocated = PrepareMusicRender() && g_MusicStreamBuffer;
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
    // The modules go with the player; the table is empty afterwards.
    if (g_MusicTableMode) {
        for (int i = 0; i < g_MusicModuleCount; i++) {
            FreeMusicModule(g_MusicModules[i]);
            g_MusicModules[i] = nullptr;
        }
        g_MusicModuleCount = 0;
    } else {
        ClearMusicModule(&g_SingleMusicModule);
    }
    g_CurrentMusicModule = nullptr;
    // While the Ogg stream player plays, the buffer is its own.
    if (g_MusicStreamBuffer && !g_OggPlaying.load()) {
        g_MusicStreamBuffer->Release();
        g_MusicStreamBuffer = nullptr;
    }
    EndMusicRender();
    g_MusicPlayerRunning = 0;
}

int PrepareMusicRender()
{
    g_PendingFrames = 0;
    BuildPeriodTable();
    if (!g_ClampTable)
        BuildClampTable();
    if (!g_MixBuffer)
        g_MixBuffer = (int16_t*)calloc(STREAM_CHUNK_FRAMES * 2, sizeof(int16_t));
    g_MusicPlayerRunning = 0;
    int allocated = g_ClampTable && g_MixBuffer;
    for (int c = 0; c < MUSIC_MAX_CHANNELS; c++) {
        if (!g_ChannelBuffers[c])
            g_ChannelBuffers[c] = (int16_t*)calloc(MUSIC_CHANNEL_BUFFER_SAMPLES, sizeof(int16_t));
        allocated = allocated && g_ChannelBuffers[c];
    }
    if (!allocated)
        return 0;
    g_PatternDelay = 0;
    g_RequestedModule = -1;
    StartModule(g_CurrentMusicModule);
    return 1;
}

void EndMusicRender()
{
    FreeClampTable();
    free(g_MixBuffer);
    g_MixBuffer = nullptr;
    for (int c = 0; c < MUSIC_MAX_CHANNELS; c++) {
        free(g_ChannelBuffers[c]);
        g_ChannelBuffers[c] = nullptr;
    }
    g_MusicChannelCount = 0;
    g_PendingFrames = 0;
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

// Capture is opened and closed only while the player is stopped: the mixer thread writes the file,
// and a close under its write would free the stream it is writing to.
void OpenWaveCapture(const char* path)
{
    if (g_CaptureFile)
        return;
    if (g_MusicPlayerRunning.load()) {
        fprintf(stderr, "OpenWaveCapture(%s): the music player is running; nothing captured\n", path);
        return;
    }
    g_CaptureSave = SavedFile();
    g_CaptureFile = SavedFileBegin(&g_CaptureSave, path);
    if (!g_CaptureFile) {
        ReportFailedSave(g_CaptureSave);
        return;
    }
    WriteWaveHeader(g_CaptureFile, 0xFFFFFFFFu);
    g_CaptureBytes = 0;
}

void CloseWaveCapture()
{
    if (!g_CaptureFile)
        return;
    if (g_MusicPlayerRunning.load()) {
        fprintf(stderr, "CloseWaveCapture: the music player is running; the capture stays open\n");
        return;
    }
    fseek(g_CaptureFile, 0, SEEK_SET);
    WriteWaveHeader(g_CaptureFile, g_CaptureBytes);
    g_CaptureFile = nullptr;
    if (!SavedFileCommit(&g_CaptureSave))
        ReportFailedSave(g_CaptureSave);
}

void WriteWaveFile(const char* path, const int16_t* data, int bytes)
{
    SavedFile save;
    FILE* const file = SavedFileBegin(&save, path);
    if (!file) {
        ReportFailedSave(save);
        return;
    }
    WriteWaveHeader(file, (unsigned)bytes);
    fwrite(data, 1, (size_t)bytes, file);
    if (!SavedFileCommit(&save))
        ReportFailedSave(save);
}
