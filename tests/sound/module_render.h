// Offline rendering of test modules (no threads, no device) and measurements on the result.
#pragma once

#include "platform/clock.h"
#include "sound/module_player.h"
#include "sound/music_player.h"
#include "sound/sound_device.h"
#include "module_builder.h"
#include "ogg_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

// Loads the files into the module table (the first one current) and prepares the mixer.
inline void LoadForRender(const std::vector<std::vector<uint8_t>>& files)
{
    ResetMusicModules();
    for (size_t i = 0; i < files.size(); i++) {
        const std::string name = "render" + std::to_string(i) + ".zik";
        WriteBytes(name.c_str(), files[i]);
        ASSERT_EQ(LoadMusicModule(name.c_str()), (int)i);
    }
    g_MusicFadeMode = -1;
    g_MusicVolumeCeiling = 1.0f;
    g_MusicGain = 1.0f;
    g_MusicRepeat = 1;
    g_CurrentMusicIndex = 0;
    ASSERT_EQ(PrepareMusicRender(), 1);
}

inline void UnloadRender()
{
    EndMusicRender();
    for (int i = 0; i < g_MusicModuleCount; i++)
        FreeMusicModule(g_MusicModules[i]);
    g_MusicModuleCount = 0;
    g_CurrentMusicModule = nullptr;
}

inline std::vector<int16_t> RenderChunks(int chunks)
{
    std::vector<int16_t> out;
    for (int i = 0; i < chunks; i++) {
        const int16_t* chunk = RenderMusicChunk(STREAM_CHUNK_FRAMES);
        out.insert(out.end(), chunk, chunk + STREAM_CHUNK_FRAMES * 2);
    }
    return out;
}

inline std::vector<int16_t> RenderModule(const std::vector<uint8_t>& file, int chunks)
{
    LoadForRender({file});
    std::vector<int16_t> out = RenderChunks(chunks);
    UnloadRender();
    return out;
}

// Left + right of frame i.
inline int Mono(const std::vector<int16_t>& s, size_t i) { return s[2 * i] + s[2 * i + 1]; }

// Frames where sound starts after at least `gap` silent frames.
inline std::vector<size_t> Onsets(const std::vector<int16_t>& s, int threshold = 200, size_t gap = 300)
{
    std::vector<size_t> onsets;
    size_t quiet = gap;
    for (size_t i = 0; i < s.size() / 2; i++) {
        if (std::abs(Mono(s, i)) > threshold) {
            if (quiet >= gap)
                onsets.push_back(i);
            quiet = 0;
        } else {
            quiet++;
        }
    }
    return onsets;
}

// Frequency from rising zero crossings within [from, to) frames.
inline double Frequency(const std::vector<int16_t>& s, size_t from, size_t to)
{
    std::vector<double> rising;
    for (size_t i = from + 1; i < to && i < s.size() / 2; i++) {
        const int a = Mono(s, i - 1), b = Mono(s, i);
        if (a < 0 && b >= 0)
            rising.push_back((double)(i - 1) + (double)-a / (double)(b - a));
    }
    if (rising.size() < 3)
        return 0.0;
    return (double)(rising.size() - 1) / ((rising.back() - rising.front()) / 44100.0);
}

// Runs the virtual device under the player threads: the silent ring and then `chunks` chunks,
// one chunk of device time at a time, each time waiting for the writer to put the chunk that is
// due into the ring (a chunk goes in once the cursor is four chunks past its place).
inline std::vector<int16_t> PlayStreamChunks(int chunks)
{
    std::vector<int16_t> out;
    DWORD status = 0;
    for (int wait = 0; wait < 2000 && !(status & DSBSTATUS_PLAYING); wait++) {
        g_MusicStreamBuffer->GetStatus(&status);
        Sleep(1);
    }
    int written = 0;
    for (int step = 0; step < 8 + chunks; step++) {
        std::vector<int16_t> piece(STREAM_CHUNK_FRAMES * 2);
        AdvanceVirtualAudioDevice(STREAM_CHUNK_FRAMES, piece.data());
        out.insert(out.end(), piece.begin(), piece.end());
        const int due = step + 1 >= 4 ? step + 1 - 4 + 1 : 0;
        for (int wait = 0; wait < 2000 && written < due; wait++) {
            if (g_StreamWritePos.load() == (unsigned)((written + 1) * STREAM_CHUNK_BYTES % STREAM_RING_BYTES))
                written++;
            else
                Sleep(1);
        }
    }
    return out;
}
