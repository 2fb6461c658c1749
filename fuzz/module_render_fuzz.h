// Shared body of the module fuzz targets: read the bytes with the given reader, then render a
// few chunks of whatever loaded.
#pragma once

#include "sound/music_module.h"
#include "sound/music_player.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

template <typename Reader>
int LoadAndRenderModule(const uint8_t* data, size_t size, Reader read)
{
    static int started = 0;
    if (!started) {
        BuildPeriodTable();
        started = 1;
    }
    MusicModule* const module = (MusicModule*)calloc(1, sizeof(MusicModule));
    if (read(data, size, module) != 0) {
        g_MusicModules[0] = module;
        g_MusicModuleCount = 1;
        g_MusicTableMode = 1;
        g_CurrentMusicModule = module;
        g_CurrentMusicIndex = 0;
        g_MusicRepeat = 0;
        if (PrepareMusicRender()) {
            for (int i = 0; i < 12; i++)
                RenderMusicChunk(3528);
        }
        EndMusicRender();
        g_MusicModuleCount = 0;
        g_CurrentMusicModule = nullptr;
    }
    FreeMusicModule(module);
    return 0;
}
