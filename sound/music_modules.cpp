// The table of loaded modules: loading by file type, the single-module mode and freeing.
#include "platform/file_paths.h"
#include "sound/module_bytes.h"
#include "sound/music_module.h"

#include <cstdio>
#include <cstdlib>

MusicModule* g_MusicModules[MUSIC_MODULE_SLOTS];
int g_MusicModuleCount = 0;
int g_CurrentMusicIndex = 0;
MusicModule* g_CurrentMusicModule = nullptr;
int g_MusicTableMode = 0;
int g_MusicModuleEnded = 0;
MusicModule g_SingleMusicModule;

// Module files larger than this are taken as damaged.
static const long MUSIC_FILE_MAX_BYTES = 64L << 20;

uint8_t* ReadModuleFile(const char* path, size_t* size)
{
    FILE* const file = OpenDataFile(path, "rb");
    if (!file)
        return nullptr;
    uint8_t* data = nullptr;
    if (fseek(file, 0, SEEK_END) == 0) {
        const long length = ftell(file);
        if (length >= 0 && length <= MUSIC_FILE_MAX_BYTES && fseek(file, 0, SEEK_SET) == 0) {
            data = (uint8_t*)malloc((size_t)length + 1);
            if (data && fread(data, 1, (size_t)length, file) != (size_t)length) {
                free(data);
                data = nullptr;
            }
            *size = (size_t)length;
        }
    }
    fclose(file);
    return data;
}

void ResetMusicModules()
{
    g_MusicModuleCount = 0;
    g_CurrentMusicIndex = 0;
    BuildPeriodTable();
}

bool IsXmFile(const char* path)
{
    FILE* const file = OpenDataFile(path, "rb");
    if (!file)
        return false;
    char head[17];
    const size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    return got == sizeof head && memcmp(head, "Extended M", 10) == 0;
}

static int AddModule(const char* path, int xm)
{
    if (g_MusicModuleCount >= MUSIC_MODULE_SLOTS) {
        fprintf(stderr, "LoadMusicModule(%s): the table of %d modules is full\n", path, MUSIC_MODULE_SLOTS);
        return -1;
    }
    MusicModule* const module = (MusicModule*)calloc(1, sizeof(MusicModule));
    if (!module)
        return -1;
    const int ok = xm ? ReadXmFile(path, module) : ReadModFile(path, module) != 0;
    if (!ok) {
        free(module);
        return -1;
    }
    const int index = g_MusicModuleCount;
    g_MusicModules[index] = module;
    g_MusicModuleCount++;
    g_MusicTableMode = 1;
    g_CurrentMusicModule = g_MusicModules[0];
    g_MusicModuleEnded = 0;
    return index;
}

int AddModModule(const char* path) { return AddModule(path, 0); }
int AddXmModule(const char* path) { return AddModule(path, 1); }

int LoadMusicModule(const char* path) { return IsXmFile(path) ? AddXmModule(path) : AddModModule(path); }

int LoadSingleModModule(const char* path)
{
    ClearMusicModule(&g_SingleMusicModule);
    const int channels = ReadModFile(path, &g_SingleMusicModule);
    g_CurrentMusicModule = channels ? &g_SingleMusicModule : nullptr;
    g_MusicTableMode = 0;
    return channels;
}

static void FreeSample(MusicSample* s)
{
    free(s->data);
    s->data = nullptr;
}

void ClearMusicModule(MusicModule* module)
{
    if (module->patterns) {
        for (int p = 0; p < module->patternCount; p++) {
            for (int c = 0; c < 32; c++)
                free(module->patterns[p].channels[c]);
        }
        free(module->patterns);
    }
    for (int i = 1; i <= 128; i++) {
        XmInstrument* const inst = &module->instruments[i];
        if (!inst->samples)
            continue;
        for (int k = 0; k < inst->sampleCount; k++)
            FreeSample(&inst->samples[k]);
        free(inst->samples);
    }
    for (int i = 1; i <= 31; i++)
        FreeSample(&module->samples[i]);
    memset(module, 0, sizeof *module);
}

void FreeMusicModule(MusicModule* module)
{
    if (!module)
        return;
    ClearMusicModule(module);
    if (module != &g_SingleMusicModule)
        free(module);
}

void FreeModSamples(int index)
{
    if (index < 0 || index >= g_MusicModuleCount || !g_MusicModules[index])
        return;
    for (int i = 1; i <= 31; i++) {
        if (g_MusicModules[index]->samples[i].length != 0)
            FreeSample(&g_MusicModules[index]->samples[i]);
    }
}
