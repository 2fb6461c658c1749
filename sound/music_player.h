// Music control, chunk rendering and the two player threads. The main thread controls the music
// by writing a few atomics that the mixer reads once per tick.
#pragma once

#include "platform/win32_types.h"

#include <atomic>
#include <cstdint>

enum { MUSIC_FADE_OUT = 1, MUSIC_FADE_IN = 2, MUSIC_MUTE = 3, MUSIC_FULL = 4, MUSIC_HOLD = 5 };
enum {
    MUSIC_CHANNEL_BUFFER_SAMPLES = (30870 * 2 + 2048) / 2,  // int16 values of one channel buffer
    MUSIC_CHANNEL_BUFFER_FRAMES = MUSIC_CHANNEL_BUFFER_SAMPLES / 2,  // 15,947
    MUSIC_MAX_CHANNELS = 32,
};

extern std::atomic<int> g_RequestedModule;
extern std::atomic<int> g_MusicRepeat;
extern std::atomic<int> g_MusicFadeMode;
extern std::atomic<float> g_MusicFadeStep;
extern std::atomic<float> g_MusicVolumeCeiling;

extern float g_MusicGain;
extern int g_PendingFrames;
extern int16_t* g_ClampTable;
extern int g_MusicChannelCount;
extern int16_t* g_ChannelBuffers[MUSIC_MAX_CHANNELS];

void SelectMusicModule(int index);
void SetMusicRepeat(int flag);
void SetMusicFadeMode(int mode);
void SetMusicVolume(float level);
void SetMusicFadeStep(float step);

// Starts the two player threads on the stream buffer; nothing while they run, and nothing but one
// line on stderr while the Ogg stream player holds that buffer.
void StartMusicPlayer();
void StopMusicPlayer();
int16_t* RenderMusicChunk(int frames);
void BuildClampTable();
void FreeClampTable();
DWORD MusicMixerThread(LPVOID parameter);
void SuspendMusicThreads();
void ResumeMusicThreads();

// Rendering without threads or device: PrepareMusicRender sets up what StartMusicPlayer does
// for the mixer (tables, buffers, the current module from its start); RenderMusicChunk then
// renders; EndMusicRender frees the buffers (not the modules). 1 on success.
int PrepareMusicRender();
void EndMusicRender();

void OpenWaveCapture(const char* path);
void CloseWaveCapture();
void WriteWaveFile(const char* path, const int16_t* data, int bytes);
