// The Ogg Vorbis streaming player and its two threads.
#include "sound/ogg_stream.h"

#include "platform/clock.h"
#include "platform/file_paths.h"
#include "platform/threads.h"
#include "sound/music_player.h"
#include "sound/ogg_file.h"
#include "sound/sound_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { OGG_DECODED_BYTES = 56448, OGG_READ_BYTES = 16384 };

std::atomic<int> g_OggPlaying{0};
std::atomic<int> g_OggDecoding{0};
int g_OggLoop = 0;
char g_OggPath[1024];
std::atomic<float> g_OggVolume{1.0f};
std::atomic<int> g_OggStop{0};
std::atomic<int> g_OggRequest{0};
std::atomic<int> g_OggReady{0};
std::atomic<int> g_OggThreadsExited{0};
int16_t* g_OggChunk = nullptr;

static FILE* g_OggFile = nullptr;
static OggVorbis_File g_OggVorbisFile;
static uint8_t* g_OggDecoded = nullptr;
static int g_OggDecodedBytes = 0;
static HANDLE g_OggOutputThread = nullptr;
static HANDLE g_OggDecoderThread = nullptr;

// Takes file (open on g_OggPath) as the current stream: 1, or 0 with it closed.
static int OpenOggStreamOn(FILE* file)
{
    g_OggFile = file;
    if (OpenOggOnFile(g_OggFile, &g_OggVorbisFile) < 0) {
        fclose(g_OggFile);
        g_OggFile = nullptr;
        return 0;
    }
    return 1;
}

static void CloseOggStreamFile()
{
    if (!g_OggFile)
        return;
    ov_clear(&g_OggVorbisFile);
    fclose(g_OggFile);
    g_OggFile = nullptr;
}

int16_t* DecodeOggChunk(int frames)
{
    // The chunk holds one chunk's frames: more would be written past its end.
    frames = frames < 0 ? 0 : (frames > STREAM_CHUNK_FRAMES ? STREAM_CHUNK_FRAMES : frames);
    const int need = frames * 4;
    uint8_t* const chunk = reinterpret_cast<uint8_t*>(g_OggChunk);
    if (!g_OggDecoding.load()) {
        memset(chunk, 0, (size_t)need);
        return g_OggChunk;
    }
    int stopped = 0;
    // Bytes of the current pass of the file: a looping stream with no samples would otherwise be
    // read again from its start for ever, and the decoder would never hand its chunk over.
    int passBytes = 1;
    static char block[OGG_READ_BYTES];
    while (g_OggDecodedBytes < need) {
        int bitstream = 0;
        const long got = ov_read(&g_OggVorbisFile, block, OGG_READ_BYTES, 0, 2, 1, &bitstream);
        if (got > 0) {
            memcpy(g_OggDecoded + g_OggDecodedBytes, block, (size_t)got);
            g_OggDecodedBytes += (int)got;
            passBytes += (int)got;
        } else if (got == 0 && g_OggLoop && passBytes > 0) {
            // The next pass reads the stream already open again from its start: opening the
            // path again could find another file put in its place, or none.
            passBytes = 0;
            if (ov_pcm_seek(&g_OggVorbisFile, 0) != 0) {
                fprintf(stderr, "DecodeOggChunk: %s cannot be read again from its start\n", g_OggPath);
                CloseOggStreamFile();
                stopped = 1;
                break;
            }
        } else {
            CloseOggStreamFile();
            stopped = 1;
            break;
        }
    }
    if (!stopped) {
        memcpy(chunk, g_OggDecoded, (size_t)need);
        g_OggDecodedBytes -= need;
        memmove(g_OggDecoded, g_OggDecoded + need, (size_t)g_OggDecodedBytes);
    } else {
        const int have = g_OggDecodedBytes < need ? g_OggDecodedBytes : need;
        memcpy(chunk, g_OggDecoded, (size_t)have);
        memset(chunk + have, 0, (size_t)(need - have));
        g_OggDecodedBytes = 0;
        g_OggDecoding = 0;
    }
    const float volume = g_OggVolume.load();
    for (int i = 0; i < frames * 2; i++)
        g_OggChunk[i] = (int16_t)(int)((float)g_OggChunk[i] * volume);
    return g_OggChunk;
}

DWORD OggOutputThread(LPVOID)
{
    DecodeOggChunk(STREAM_CHUNK_FRAMES);
    g_MusicStreamBuffer->Play(0, 0, DSBPLAY_LOOPING);
    g_StreamWritePos = 0;
    WaitForHalfRingPlayed(&g_OggStop);
    g_OggReady = 1;
    while (!g_OggStop.load()) {
        while (!g_OggReady.load() && !g_OggStop.load())
            Sleep(1);
        if (g_OggStop.load())
            break;
        WriteStreamChunkUntil(g_OggChunk, STREAM_CHUNK_BYTES, &g_OggStop);
        g_OggReady = 0;
        g_OggRequest = 1;
        Sleep(70);
    }
    g_OggThreadsExited++;
    return 0;
}

DWORD OggDecoderThread(LPVOID)
{
    while (!g_OggStop.load()) {
        if (g_OggRequest.load()) {
            DecodeOggChunk(STREAM_CHUNK_FRAMES);
            g_OggRequest = 0;
            g_OggReady = 1;
        }
        Sleep(1);
    }
    g_OggThreadsExited++;
    return 0;
}

// The stream buffer is the module player's too: a start while the module player runs, or
// without a sound device, plays nothing.
const char* StartOggStream(const char* path, int loop)
{
    if (g_OggPlaying.load())
        return "Close OGG player before";
    // The one open of the stream: it is read from this stream to its end, and again from its
    // start for each pass of a loop.
    FILE* const file = OpenDataFile(path, "rb");
    if (!file)
        return "File doesn't exist";
    if (g_MusicPlayerRunning.load()) {
        fprintf(stderr, "StartOggStream(%s): the module player holds the stream buffer; not played\n", path);
        fclose(file);
        return nullptr;
    }
    if (!g_DirectSound) {
        fprintf(stderr, "StartOggStream(%s): no sound device; not played\n", path);
        fclose(file);
        return nullptr;
    }
    g_OggDecoding = 1;
    snprintf(g_OggPath, sizeof g_OggPath, "%s", path);
    g_OggLoop = loop == 1;
    if (!OpenOggStreamOn(file)) {
        g_OggDecoding = 0;
        return nullptr;
    }
    ov_comment(&g_OggVorbisFile, -1);
    ov_info(&g_OggVorbisFile, -1);
    CreateMusicStreamBuffer(STREAM_RING_FRAMES);
    g_OggChunk = (int16_t*)calloc(STREAM_CHUNK_FRAMES * 2, sizeof(int16_t));
    g_OggDecoded = (uint8_t*)calloc(OGG_DECODED_BYTES, 1);
    if (!g_MusicStreamBuffer || !g_OggChunk || !g_OggDecoded) {
        fprintf(stderr, "StartOggStream(%s): no stream buffer or out of memory\n", path);
        g_OggPlaying = 1;
        StopOggStream();
        return nullptr;
    }
    g_OggPlaying = 1;
    g_OggThreadsExited = 0;
    g_OggStop = 0;
    g_OggRequest = 0;
    g_OggReady = 0;
    g_OggDecodedBytes = 0;
    g_OggOutputThread = CreateThread(nullptr, 0, OggOutputThread, nullptr, 0, nullptr);
    SetThreadPriority(g_OggOutputThread, THREAD_PRIORITY_HIGHEST);
    g_OggDecoderThread = CreateThread(nullptr, 0, OggDecoderThread, nullptr, 0, nullptr);
    SetThreadPriority(g_OggDecoderThread, THREAD_PRIORITY_HIGHEST);
    return nullptr;
}

void StopOggStream()
{
    if (g_OggPlaying.load()) {
        g_OggStop = 1;
        HANDLE threads[2] = {g_OggOutputThread, g_OggDecoderThread};
        for (HANDLE thread : threads) {
            if (!thread)
                continue;
            ResumeThread(thread);
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        g_OggOutputThread = g_OggDecoderThread = nullptr;
        CloseOggStreamFile();
        if (g_MusicStreamBuffer) {
            g_MusicStreamBuffer->Release();
            g_MusicStreamBuffer = nullptr;
        }
        free(g_OggChunk);
        g_OggChunk = nullptr;
        free(g_OggDecoded);
        g_OggDecoded = nullptr;
        g_OggDecoding = 0;
    }
    g_OggPlaying = 0;
}

void SetOggVolume(float level) { g_OggVolume = level; }

void SuspendOggThreads()
{
    if (g_OggOutputThread)
        SuspendThread(g_OggOutputThread);
    if (g_OggDecoderThread)
        SuspendThread(g_OggDecoderThread);
}

void ResumeOggThreads()
{
    HANDLE threads[2] = {g_OggOutputThread, g_OggDecoderThread};
    for (HANDLE thread : threads) {
        if (!thread)
            continue;
        ResumeThread(thread);
        SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    }
}
