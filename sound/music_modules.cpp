// The table of loaded modules: loading by file type, the single-module mode and freeing.
#include "platform/file_paths.h"
#include "sound/module_bytes.h"
#include "sound/music_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

MusicModule* g_MusicModules[MUSIC_MODULE_SLOTS];
int g_MusicModuleCount = 0;
int g_CurrentMusicIndex = 0;
MusicModule* g_CurrentMusicModule = nullptr;
int g_MusicTableMode = 0;
int g_MusicModuleEnded = 0;
MusicModule g_SingleMusicModule;

// Module files are read whole into memory; one larger than this (the largest modules written
// are a few tens of megabytes) is taken as damaged rather than read.
static const long MUSIC_FILE_MAX_BYTES = 64L << 20;

// An XM file begins with "Extended Module: ".
static bool IsXmBytes(const uint8_t* head, size_t size) { return size >= 17 && memcmp(head, "Extended M", 10) == 0; }

// The module file at path read once, as a MOD (xm 0), an XM (1) or as its first bytes say (-1);
// its lines name the file as it is on the disk, with why it was not read.
static int ReadModuleFileAs(const char* path, int xm, MusicModule* module)
{
    DataFileFound found;
    size_t size = 0;
    uint8_t* const data = ReadWholeDataFileFound(path, MUSIC_FILE_MAX_BYTES, &size, &found);
    if (xm < 0)
        xm = data != nullptr && IsXmBytes(data, size) ? 1 : 0;
    const char* const reader = xm ? "ReadXmFile" : "ReadModFile";
    if (!data) {
        // A device, FIFO or socket was said by the opener.
        if (found.outcome != RegularFileOpen::NOT_REGULAR)
            fprintf(stderr, "%s(%s) failed: %s\n", reader, found.path, DataFileProblem(found).c_str());
        return 0;
    }
    const char* problem = nullptr;
    const int result = xm ? ReadXmBytes(data, size, module, &problem) : ReadModBytes(data, size, module, &problem);
    free(data);
    if (!result) {
        fprintf(stderr, "%s(%s) failed: %s\n", reader, found.path, problem != nullptr ? problem : "out of memory");
        ClearMusicModule(module);
    } else if (problem != nullptr) {
        // Loaded with a loss (instruments cut short were dropped).
        fprintf(stderr, "%s(%s): %s\n", reader, found.path, problem);
    }
    return result;
}

int ReadModFile(const char* path, MusicModule* module) { return ReadModuleFileAs(path, 0, module); }
int ReadXmFile(const char* path, MusicModule* module) { return ReadModuleFileAs(path, 1, module); }

void ResetMusicModules()
{
    g_MusicModuleCount = 0;
    g_CurrentMusicIndex = 0;
    BuildPeriodTable();
}

// xm: 0 a MOD, 1 an XM, -1 as the file's first bytes say.
static int AddModule(const char* path, int xm)
{
    if (g_MusicModuleCount >= MUSIC_MODULE_SLOTS) {
        fprintf(stderr, "LoadMusicModule(%s): the table of %d modules is full\n", path, MUSIC_MODULE_SLOTS);
        return -1;
    }
    MusicModule* const module = (MusicModule*)calloc(1, sizeof(MusicModule));
    if (!module)
        return -1;
    const int ok = ReadModuleFileAs(path, xm, module) != 0;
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

// One read of the file: its first bytes say whether it is an XM or a MOD.
int LoadMusicModule(const char* path) { return AddModule(path, -1); }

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
