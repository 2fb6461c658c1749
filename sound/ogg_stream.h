// The Ogg Vorbis streaming player: a decoder thread decodes one file in chunks of 3,528 stereo
// frames, an output thread writes them into the looping stream buffer. It shares that buffer with
// the module player, so only one of the two runs at a time.
#pragma once

#include "platform/win32_types.h"

#include <atomic>
#include <cstdint>

extern std::atomic<int> g_OggPlaying;
extern std::atomic<int> g_OggDecoding;
extern int g_OggLoop;
extern char g_OggPath[1024];
extern std::atomic<float> g_OggVolume;
extern std::atomic<int> g_OggStop;
extern std::atomic<int> g_OggRequest;
extern std::atomic<int> g_OggReady;
extern std::atomic<int> g_OggThreadsExited;
extern int16_t* g_OggChunk;

// Null on success (and for a file that is no Ogg Vorbis stream), else the reason.
const char* StartOggStream(const char* path, int loop);
void StopOggStream();
void SetOggVolume(float level);
void SuspendOggThreads();
void ResumeOggThreads();
int16_t* DecodeOggChunk(int frames);
DWORD OggOutputThread(LPVOID parameter);
DWORD OggDecoderThread(LPVOID parameter);
