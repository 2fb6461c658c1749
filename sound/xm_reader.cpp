// The XM reader: header, packed patterns, instruments with envelopes and delta-coded samples.
#include "sound/module_bytes.h"
#include "sound/music_module.h"

#include <cstdio>
#include <cstdlib>

static int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A pattern: every cell starts empty and the packed bytes fill them row by row. A pattern of
// 0 rows becomes one empty row.
static int ReadXmPattern(ModuleBytes& in, MusicModule* module, MusicPattern* pattern)
{
    const size_t start = in.at;
    const uint32_t headerLength = in.U32LE();
    in.U8();
    int rows = (int)in.U16LE();
    const uint32_t packedSize = in.U16LE();
    // No pattern holds more than 256 rows; a larger count would let a small file claim
    // gigabytes of cells over its 256 patterns.
    if (!in.ok || headerLength < 9 || rows > 256)
        return 0;
    in.at = start;
    in.Skip(headerLength);
    if (!in.ok || !in.Has(packedSize))
        return 0;
    if (rows == 0)
        rows = 1;
    pattern->rows = rows;
    for (int c = 0; c < module->channels; c++) {
        pattern->channels[c] = (MusicCell*)calloc((size_t)rows, sizeof(MusicCell));
        if (!pattern->channels[c])
            return 0;
        for (int r = 0; r < rows; r++)
            pattern->channels[c][r].note = -1;
    }
    const uint8_t* const packed = in.data + in.at;
    uint32_t used = 0;
    uint8_t last = 0;
    auto next = [&]() -> uint8_t {
        if (used < packedSize)
            last = packed[used++];
        return last;
    };
    for (int r = 0; r < rows && used < packedSize; r++) {
        for (int c = 0; c < module->channels && used < packedSize; c++) {
            MusicCell* const cell = &pattern->channels[c][r];
            const uint8_t first = next();
            int note = -1, instrument = 0;
            if (first & 0x80) {
                if (first & 0x01)
                    note = next();
                if (first & 0x02)
                    instrument = next();
                if (first & 0x04)
                    cell->volumeColumn = next();
                if (first & 0x08)
                    cell->effect = next();
                if (first & 0x10)
                    cell->param = next();
            } else {
                note = first;
                instrument = next();
                cell->volumeColumn = next();
                cell->effect = next();
                cell->param = next();
            }
            // Note bytes past key-off and instrument numbers past 128 name nothing.
            cell->note = (int16_t)(note > 97 ? -1 : note);
            cell->instrument = (uint8_t)(instrument > 128 ? 0 : instrument);
        }
    }
    in.Skip(packedSize);
    return 1;
}

// Envelope levels are kept to 0..64: a level above 64 would lift a voice past full scale, where
// its 16-bit frames wrap round into loud noise, and one below 0 would turn the voice over.
static void ReadEnvelope(ModuleBytes& in, XmEnvelopePoint* points)
{
    for (int i = 0; i < 12; i++) {
        points[i].x = (uint16_t)in.U16LE();
        points[i].y = (int16_t)ClampInt((int16_t)in.U16LE(), 0, 64);
    }
}

// Keeps an XM loop inside the sample; an empty or outside loop plays once.
static void ClampXmLoop(MusicSample* s)
{
    if (s->loopType == 0)
        return;
    if (s->loopLength <= 0 || s->loopStart >= s->length) {
        s->loopType = 0;
        s->loopStart = s->loopLength = 0;
    } else if (s->loopStart + s->loopLength > s->length) {
        s->loopLength = s->length - s->loopStart;
    }
}

static void ReadXmSampleHeader(ModuleBytes& in, MusicSample* s, uint32_t headerSize)
{
    const size_t start = in.at;
    uint32_t length = in.U32LE();
    uint32_t loopStart = in.U32LE();
    uint32_t loopLength = in.U32LE();
    s->volume = ClampInt((int)in.U8(), 0, 64);
    s->finetune = (int8_t)in.U8();
    const uint32_t type = in.U8();
    s->panning = (int)in.U8();
    s->relativeNote = (int8_t)in.U8();
    in.U8();
    in.Bytes(s->name, 22);
    in.at = start;
    in.Skip(headerSize < 40 ? 40 : headerSize);
    s->is16Bit = (type & 0x10) ? 1 : 0;
    if (s->is16Bit) {
        length /= 2;
        loopStart /= 2;
        loopLength /= 2;
    }
    // Lengths are limited to what the file could hold; the data read checks the rest.
    const uint32_t limit = (uint32_t)(in.size > 0x7FFFFFF0u ? 0x7FFFFFF0u : in.size);
    s->length = (int)(length > limit ? limit : length);
    s->loopStart = (int)(loopStart > limit ? limit : loopStart);
    s->loopLength = (int)(loopLength > limit ? limit : loopLength);
    s->loopType = (type & 3) == 0 ? 0 : ((type & 1) ? 1 : 2);
}

// Delta-coded sample data; a file cut short keeps what is there. Two spare values repeat the
// last sample, for the ping-pong fold that reads one past the loop.
static int ReadXmSampleData(ModuleBytes& in, MusicSample* s)
{
    if (s->length <= 0)
        return 1;
    s->data = (int16_t*)calloc((size_t)s->length + 2, sizeof(int16_t));
    if (!s->data)
        return 0;
    if (s->is16Bit) {
        int16_t value = 0;
        for (int k = 0; k < s->length && in.Has(2); k++) {
            value = (int16_t)(value + (int16_t)in.U16LE());
            s->data[k] = value;
        }
    } else {
        int8_t value = 0;
        for (int k = 0; k < s->length && in.Has(1); k++) {
            value = (int8_t)(value + (int8_t)in.U8());
            s->data[k] = (int16_t)(value * 256);
        }
    }
    s->data[s->length] = s->data[s->length + 1] = s->data[s->length - 1];
    ClampXmLoop(s);
    return 1;
}

static int ReadXmInstrument(ModuleBytes& in, XmInstrument* inst)
{
    const size_t start = in.at;
    const uint32_t headerSize = in.U32LE();
    in.Bytes(inst->name, 22);
    in.U8();
    const int sampleCount = (int)in.U16LE();
    if (!in.ok)
        return 0;
    if (sampleCount == 0) {
        in.at = start;
        in.Skip(headerSize < 29 ? 29 : headerSize);
        return in.ok;
    }
    const uint32_t sampleHeaderSize = in.U32LE();
    for (int i = 0; i < 96; i++)
        inst->noteMap[i] = (int)in.U8();
    ReadEnvelope(in, inst->volumeEnvelope);
    ReadEnvelope(in, inst->panningEnvelope);
    inst->volumePointCount = (int)in.U8();
    inst->panningPointCount = (int)in.U8();
    inst->volumeSustain = ClampInt((int)in.U8(), 0, 11);
    inst->volumeLoopStart = ClampInt((int)in.U8(), 0, 11);
    inst->volumeLoopEnd = ClampInt((int)in.U8(), 0, 11);
    inst->panningSustain = ClampInt((int)in.U8(), 0, 11);
    inst->panningLoopStart = ClampInt((int)in.U8(), 0, 11);
    inst->panningLoopEnd = ClampInt((int)in.U8(), 0, 11);
    inst->volumeType = (int)in.U8();
    inst->panningType = (int)in.U8();
    inst->vibratoType = (int)in.U8();
    inst->vibratoSweep = (int)in.U8();
    inst->vibratoDepth = (int)in.U8();
    inst->vibratoRate = (int)in.U8();
    inst->fadeout = (int)in.U16LE();
    in.U16LE();
    in.at = start;
    in.Skip(headerSize < 243 ? 243 : headerSize);
    // Each sample header takes at least 40 bytes: a count the file cannot hold is damage.
    if (!in.ok || (size_t)sampleCount * 40 > in.size - in.at)
        return 0;
    inst->samples = (MusicSample*)calloc((size_t)sampleCount, sizeof(MusicSample));
    if (!inst->samples)
        return 0;
    inst->sampleCount = sampleCount;
    for (int i = 0; i < sampleCount; i++)
        ReadXmSampleHeader(in, &inst->samples[i], sampleHeaderSize);
    for (int i = 0; i < sampleCount; i++) {
        if (!ReadXmSampleData(in, &inst->samples[i]))
            return 0;
    }
    return 1;
}

int ReadXmBytes(const uint8_t* data, size_t size, MusicModule* module, const char** refused)
{
    ModuleBytes in{data, size, 17, 1};
    module->type = MUSIC_TYPE_XM;
    in.Bytes(module->title, 20);
    in.Skip(1 + 20 + 2);
    const uint32_t headerSize = in.U32LE();
    module->orderCount = (int)in.U16LE();
    module->restartPosition = (int)in.U16LE();
    module->channels = (int)in.U16LE();
    module->patternCount = (int)in.U16LE();
    module->instrumentCount = (int)in.U16LE();
    module->linearFrequency = (int)(in.U16LE() & 1);
    module->defaultSpeed = (int)in.U16LE();
    module->defaultBpm = (int)in.U16LE();
    const char* problem = nullptr;
    if (!in.ok || headerSize < 20 || !in.Has(headerSize - 20))
        problem = "header past the end of the file";
    else if (module->channels < 1 || module->channels > 32)
        problem = "channel count outside 1..32";
    else if (module->orderCount < 1)
        problem = "empty song";
    else if (module->patternCount > 256 || module->instrumentCount > 128)
        problem = "too many patterns or instruments";
    if (problem) {
        if (refused != nullptr)
            *refused = problem;
        else
            fprintf(stderr, "ReadXmFile: %s\n", problem);
        return 0;
    }
    if (module->orderCount > 256)
        module->orderCount = 256;
    // A tempo below 9 BPM would make a tick longer than the channel buffers hold.
    if (module->defaultBpm < 9)
        module->defaultBpm = 9;
    const uint32_t orderBytes = headerSize - 20;
    for (uint32_t i = 0; i < orderBytes && i < 256; i++)
        module->orders[i] = data[in.at + i];
    in.at = 60 + (size_t)headerSize;
    // One spare empty pattern stands for order entries that name no pattern.
    const int spare = module->patternCount;
    module->patterns = (MusicPattern*)calloc((size_t)spare + 1, sizeof(MusicPattern));
    if (!module->patterns)
        return 0;
    for (int p = 0; p < module->patternCount; p++) {
        if (!ReadXmPattern(in, module, &module->patterns[p])) {
            static char damaged[48];
            snprintf(damaged, sizeof damaged, "pattern %d is damaged", p);
            if (refused != nullptr)
                *refused = damaged;
            else
                fprintf(stderr, "ReadXmFile: %s\n", damaged);
            return 0;
        }
    }
    MusicPattern* const empty = &module->patterns[spare];
    empty->rows = 64;
    for (int c = 0; c < module->channels; c++) {
        empty->channels[c] = (MusicCell*)calloc(64, sizeof(MusicCell));
        if (!empty->channels[c])
            return 0;
        for (int r = 0; r < 64; r++)
            empty->channels[c][r].note = -1;
    }
    module->patternCount = spare + 1;
    for (int i = 0; i < 256; i++) {
        if (module->orders[i] >= spare)
            module->orders[i] = spare;
    }
    // Instruments the file cuts short are dropped; the ones before them play.
    const int declared = module->instrumentCount;
    for (int i = 1; i <= declared; i++) {
        if (!ReadXmInstrument(in, &module->instruments[i])) {
            // The loader names the file in its own line when it takes the reason.
            static char dropped[64];
            snprintf(dropped, sizeof dropped, "instrument %d is damaged, %d kept", i, i - 1);
            if (refused != nullptr)
                *refused = dropped;
            else
                fprintf(stderr, "ReadXmFile: %s\n", dropped);
            XmInstrument* const bad = &module->instruments[i];
            if (bad->samples) {
                for (int k = 0; k < bad->sampleCount; k++)
                    free(bad->samples[k].data);
                free(bad->samples);
            }
            memset(bad, 0, sizeof *bad);
            module->instrumentCount = i - 1;
            break;
        }
    }
    return 1;
}
