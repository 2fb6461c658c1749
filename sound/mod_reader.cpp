// The 31-sample MOD reader.
#include "sound/module_bytes.h"
#include "sound/music_module.h"

#include <cstdio>
#include <cstdlib>

// Keeps a sample loop inside the sample: a loop starting past the end is dropped, a longer one
// is cut at the end.
static void ClampModLoop(MusicSample* s)
{
    if (s->loopStart >= s->length) {
        s->loopStart = 0;
        s->loopLength = 0;
    } else if (s->loopStart + s->loopLength > s->length) {
        s->loopLength = s->length - s->loopStart;
    }
}

static int RefuseMod(const char* reason, const char** problem)
{
    if (problem != nullptr)
        *problem = reason;
    else
        fprintf(stderr, "ReadModFile: %s\n", reason);
    return 0;
}

int ReadModBytes(const uint8_t* data, size_t size, MusicModule* module, const char** problem)
{
    ModuleBytes in{data, size, 0, 1};
    if (size < 1084) {
        return RefuseMod("file too short", problem);
    }
    module->type = MUSIC_TYPE_MOD;
    in.Bytes(module->title, 20);
    for (int i = 1; i <= 31; i++) {
        MusicSample* const s = &module->samples[i];
        in.Bytes(s->name, 22);
        s->length = (int)in.U16BE() * 2;
        int finetune = (int8_t)in.U8();
        if (finetune >= 8)
            finetune -= 16;
        s->finetune = finetune;
        s->volume = (int)in.U8();
        s->loopStart = (int)in.U16BE() * 2;
        s->loopLength = (int)in.U16BE() * 2;
        ClampModLoop(s);
    }
    module->orderCount = (int)in.U8();
    in.Skip(1);
    int stored = 128;
    size_t tagAt = 1080;
    if (size >= 1212 && memcmp(data + 1208, "16CH", 4) == 0) {
        stored = 256;
        tagAt = 1212 - 4;
    }
    for (int i = 0; i < stored; i++)
        module->orders[i] = data[952 + i];
    const char tag = (char)data[tagAt];
    module->channels = tag == '1' ? 16 : tag == '8' ? 8 : tag == '6' ? 6 : 4;
    // Only the stored orders hold patterns; positions past them would play whatever the
    // record held there. A song of no positions would still play position 0, whose pattern
    // was never read.
    if (module->orderCount > stored)
        module->orderCount = stored;
    if (module->orderCount == 0) {
        return RefuseMod("empty song", problem);
    }
    int largest = 0;
    for (int i = 0; i < module->orderCount; i++)
        largest = module->orders[i] > largest ? module->orders[i] : largest;
    module->patternCount = largest + 1;
    in.at = tagAt + 4;
    const size_t patternBytes = (size_t)module->patternCount * 64 * module->channels * 4;
    if (!in.Has(patternBytes)) {
        return RefuseMod("patterns past the end of the file", problem);
    }
    module->patterns = (MusicPattern*)calloc((size_t)module->patternCount, sizeof(MusicPattern));
    if (!module->patterns)
        return 0;
    for (int p = 0; p < module->patternCount; p++) {
        MusicPattern* const pattern = &module->patterns[p];
        pattern->rows = 64;
        for (int c = 0; c < module->channels; c++) {
            pattern->channels[c] = (MusicCell*)calloc(64, sizeof(MusicCell));
            if (!pattern->channels[c])
                return 0;
        }
        for (int row = 0; row < 64; row++) {
            for (int c = 0; c < module->channels; c++) {
                const uint8_t* const b = data + in.at;
                in.at += 4;
                MusicCell* const cell = &pattern->channels[c][row];
                const int sample = (b[0] & 0xF0) | (b[2] >> 4);
                // The sample bits reach 255 but there are 31 samples: a higher number would
                // make the player read past the sample table, so it plays no new sample.
                cell->instrument = (uint8_t)(sample <= 31 ? sample : 0);
                cell->period = (int16_t)(((b[0] & 0x0F) << 8) | b[1]);
                cell->effect = b[2] & 0x0F;
                cell->param = b[3];
                cell->note = -1;
                for (int n = 0; n < 108; n++) {
                    const int d = cell->period - g_PeriodTable[8][n] / 2;
                    if (d >= -2 && d <= 2) {
                        cell->note = (int16_t)n;
                        break;
                    }
                }
            }
        }
    }
    // Sample data follows in order; a file cut short keeps what is there, the rest silent.
    for (int i = 1; i <= 31; i++) {
        MusicSample* const s = &module->samples[i];
        if (s->length <= 0)
            continue;
        s->data = (int16_t*)calloc((size_t)s->length + 10, sizeof(int16_t));
        if (!s->data)
            return 0;
        for (int k = 0; k < s->length && in.at < size; k++)
            s->data[k] = (int16_t)((int8_t)data[in.at++] * 256);
    }
    return module->channels;
}
