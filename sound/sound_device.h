// The sound device: the one DirectSound object, the looping music stream buffer, the chunk write
// protocol that feeds it and the music output thread.
#pragma once

#include "platform/dsound.h"

#include <atomic>

enum {
    SOUND_EFFECT_SLOTS = 512,
    STREAM_CHUNK_FRAMES = 3528,
    STREAM_CHUNK_BYTES = STREAM_CHUNK_FRAMES * 4,   // 14,112
    STREAM_RING_FRAMES = 28224,
    STREAM_RING_BYTES = STREAM_RING_FRAMES * 4,     // 112,896: eight chunks, 640 ms
};

extern IDirectSound8* g_DirectSound;
extern int g_SoundEffectsEnabled;
extern int g_SoundEffectSlotUsed[SOUND_EFFECT_SLOTS];
extern IDirectSoundBuffer* g_MusicStreamBuffer;
// Written by the output thread alone while the threads run; atomic so others may watch it.
extern std::atomic<unsigned int> g_StreamWritePos;
extern int16_t* g_MixBuffer;

// Hand-over flags between the output thread and the mixer thread; each is written whole by one
// thread and polled by the other.
extern std::atomic<int> g_MusicStopFlag;
extern std::atomic<int> g_ChunkRequest;
extern std::atomic<int> g_ChunkReady;
extern std::atomic<int> g_MusicThreadsExited;
extern std::atomic<int> g_MusicPlayerRunning;
// 1 while the output thread waits for the mixer's next chunk (watched by the tests of stopping).
extern std::atomic<int> g_OutputAwaitsChunk;

// Clears the effect slots and opens the device: 1, or -1 when there is no sound output.
int InitSound(HWND window);
bool OpenDirectSound(HWND window);
BOOL SoundDeviceEnumCallback(GUID* guid, const char* description, const char* module, void* context);

// Creates the looping stereo stream buffer of `frames` frames, silent, with the write position 0.
void CreateMusicStreamBuffer(int frames);

// Writes one chunk into the ring at the write position once four times its size lies free before
// the play cursor. The wait gives up (and nothing is written) once *stop becomes 1.
void WriteStreamChunkUntil(const int16_t* source, unsigned bytes, const std::atomic<int>* stop);
// The same, watching the music player's stop flag.
void WriteStreamChunk(const int16_t* source, unsigned bytes);
// Waits until half of the silent ring has played, or until *stop becomes 1: the first chunk
// goes in then.
void WaitForHalfRingPlayed(const std::atomic<int>* stop);

// Thread procedure of the music output (started by StartMusicPlayer).
DWORD MusicOutputThread(LPVOID parameter);
