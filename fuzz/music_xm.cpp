// Loads arbitrary bytes as an XM module and renders a few chunks of it.
#include "sound/music_module.h"
#include "sound/music_player.h"

#include <cstdlib>

// Builds the period table once per process, then reads each input into a fresh module. A module
// that reads successfully becomes the single current one in the global music state, and the count
// and current pointer are reset before it is freed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int started = 0;
    if (!started) {
        BuildPeriodTable();
        started = 1;
    }
    // Zeroed because FreeMusicModule also runs on it after a failed read.
    MusicModule* const module = (MusicModule*)calloc(1, sizeof(MusicModule));
    if (ReadXmBytes(data, size, module) != 0) {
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
