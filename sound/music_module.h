// Tracker modules (MOD and XM) held in memory, the table of 32 loaded modules and the period model
// shared by the MOD reader and the player.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct MusicCell {
    int16_t note;  // MOD: period-table index 0..107; XM: the file's note byte; -1 = none
    uint8_t unused0;
    uint8_t instrument;
    int16_t period;
    uint8_t volumeColumn;
    uint8_t effect;
    uint8_t param;
    uint8_t unused1;
};
#pragma pack(pop)
static_assert(sizeof(MusicCell) == 10, "MusicCell is 10 bytes");

struct MusicPattern {
    MusicCell* channels[32];  // `rows` cells per channel; null beyond the module's channels
    int rows;
};

struct MusicSample {
    char name[22];
    int length;
    int finetune;
    int volume;
    int loopStart;
    int loopLength;
    int relativeNote;
    int loopType;  // XM: 0 none, 1 forward, 2 ping-pong
    int panning;
    int16_t* data;
    int is16Bit;
};

struct XmEnvelopePoint {
    uint16_t x;
    int16_t y;
};

struct XmInstrument {
    char name[22];
    int sampleCount;
    int noteMap[120];
    XmEnvelopePoint volumeEnvelope[12];
    XmEnvelopePoint panningEnvelope[12];
    int panningPointCount, volumePointCount;
    int volumeSustain, volumeLoopStart, volumeLoopEnd;
    int panningSustain, panningLoopStart, panningLoopEnd;
    int volumeType, panningType;
    int vibratoType, vibratoDepth, vibratoSweep, vibratoRate;
    int fadeout;
    MusicSample* samples;
};

enum { MUSIC_TYPE_MOD = 0, MUSIC_TYPE_XM = 1, MUSIC_MODULE_SLOTS = 32 };

struct MusicModule {
    int type;
    int channels;
    int orders[256];
    int patternCount;
    MusicPattern* patterns;
    int orderCount;
    char title[20];
    XmInstrument instruments[129];
    int instrumentCount;
    int linearFrequency;
    MusicSample samples[32];
    int restartPosition;
    int defaultBpm;
    int defaultSpeed;
};

extern MusicModule* g_MusicModules[MUSIC_MODULE_SLOTS];
extern int g_MusicModuleCount;
extern int g_CurrentMusicIndex;
extern MusicModule* g_CurrentMusicModule;
extern int g_MusicTableMode;
extern int g_MusicModuleEnded;
extern MusicModule g_SingleMusicModule;

// Period model: base periods for indices -8..119 (eighths of a semitone) and the MOD table of
// 16 finetune rows by 120 notes.
extern int g_PeriodTable[16][120];
int ComputePeriod(int note, int finetune);
void BuildPeriodTable();

void ResetMusicModules();
// Each returns the table index, or -1 when the file is missing or damaged (one line on stderr).
int LoadMusicModule(const char* path);
int AddModModule(const char* path);
int AddXmModule(const char* path);
int LoadSingleModModule(const char* path);
// Readers: the channel count of a MOD (0 on failure); 1 or 0 for an XM. The module is filled
// from a zeroed record; on failure whatever was allocated is freed again.
int ReadModFile(const char* path, MusicModule* module);
int ReadXmFile(const char* path, MusicModule* module);
// A refused module's reason goes to *problem when given (for the caller's one line naming the
// file), else to stderr in a line of its own; so does what a module loaded with a loss lost
// (an XM's instruments cut short), *problem then set with 1 returned.
int ReadModBytes(const uint8_t* data, size_t size, MusicModule* module, const char** problem = nullptr);
int ReadXmBytes(const uint8_t* data, size_t size, MusicModule* module, const char** problem = nullptr);
// Frees what a module holds; the record itself too unless it is g_SingleMusicModule.
void FreeMusicModule(MusicModule* module);
// Frees what a module holds and zeroes the record.
void ClearMusicModule(MusicModule* module);
void FreeModSamples(int index);
