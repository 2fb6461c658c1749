// Builds small MOD and XM files in memory for the tests, the fuzz seeds and the benchmark.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Turns short lists of cells, samples and instruments into complete MOD or XM file images held in
// a byte vector. Each builder appends the parts in file order, header first, and relies on the Put
// helpers for byte order: big-endian for MOD, little-endian for XM. Cells may come in any order,
// and when two name the same place the later one wins. Ranges are not checked, so callers must
// keep cells inside the patterns and values inside their fields.
struct ModCellSpec {
    int pattern, row, channel;
    int period;  // Amiga period as stored, 0 = none
    int sample;
    int effect, param;
};

struct ModSampleSpec {
    std::vector<int8_t> data;  // even length
    int volume = 64;
    int finetune = 0;  // the header byte
    int loopStart = 0, loopLength = 0;  // in samples (even)
};

// MOD words are stored high byte first: 16 becomes 00 10.
inline void PutBE16(std::vector<uint8_t>& f, int v)
{
    f.push_back((uint8_t)(v >> 8));
    f.push_back((uint8_t)v);
}

// The tag needs at least four characters, and the format has room for 31 samples and 128 orders.
// `patterns` sizes the pattern area, so it must exceed the highest pattern number used by a cell.
inline std::vector<uint8_t> BuildMod(int channels, const char* tag, const std::vector<int>& orders, int patterns,
                                     const std::vector<ModCellSpec>& cells, const std::vector<ModSampleSpec>& samples)
{
    std::vector<uint8_t> f(20, 0);
    memcpy(f.data(), "test module", 11);
    // The format has a fixed 31 sample headers of 30 bytes each; those without a spec are written
    // as zeros.
    for (int i = 0; i < 31; i++) {
        for (int k = 0; k < 22; k++)
            f.push_back(0);
        const ModSampleSpec* s = i < (int)samples.size() ? &samples[i] : nullptr;
        // Lengths and loop points are stored in units of two samples, so a 32-sample cycle is
        // written as 16.
        PutBE16(f, s ? (int)s->data.size() / 2 : 0);
        f.push_back((uint8_t)(s ? s->finetune : 0));
        f.push_back((uint8_t)(s ? s->volume : 0));
        PutBE16(f, s ? s->loopStart / 2 : 0);
        PutBE16(f, s ? s->loopLength / 2 : 0);
    }
    f.push_back((uint8_t)orders.size());
    f.push_back(127);
    for (int i = 0; i < 128; i++)
        f.push_back((uint8_t)(i < (int)orders.size() ? orders[i] : 0));
    for (int i = 0; i < 4; i++)
        f.push_back((uint8_t)tag[i]);
    // The patterns start at byte 1084: 20 of title, 930 of sample headers, 2 + 128 for the orders
    // and 4 of tag. Zeroed cells mean no note, so only the listed ones need filling in.
    const size_t base = f.size();
    f.resize(base + (size_t)patterns * 64 * channels * 4, 0);
    for (const ModCellSpec& c : cells) {
        uint8_t* b = &f[base + (((size_t)c.pattern * 64 + c.row) * channels + c.channel) * 4];
        // The sample number is split around the 12-bit period. Period 428 (0x1AC), sample 1 and
        // effect EC5 give 01 AC 1E C5.
        b[0] = (uint8_t)((c.sample & 0xF0) | ((c.period >> 8) & 0x0F));
        b[1] = (uint8_t)c.period;
        b[2] = (uint8_t)(((c.sample & 0x0F) << 4) | (c.effect & 0x0F));
        b[3] = (uint8_t)c.param;
    }
    for (const ModSampleSpec& s : samples)
        for (int8_t v : s.data)
            f.push_back((uint8_t)v);
    return f;
}

// An instrument, volume column, effect or param of 0 is left out of the packed cell, which reads
// back as 0. Note 97 is a key off.
struct XmCellSpec {
    int pattern, row, channel;
    int note;  // -1 = none
    int instrument;
    int volumeColumn;
    int effect, param;
};

// Values are 16-bit even for an 8-bit sample, which keeps only their high byte.
struct XmSampleSpec {
    std::vector<int16_t> data;
    bool sixteenBit = true;
    int loopType = 0, loopStart = 0, loopLength = 0;  // in samples
    int volume = 64, finetune = 0, relativeNote = 0, panning = 128;
};

// Envelope points are (tick, value) pairs, at most 12 per envelope. With no samples, just the name
// and the zero sample count are written, and the other fields have no effect.
struct XmInstrumentSpec {
    std::vector<XmSampleSpec> samples;
    std::vector<std::pair<int, int>> volumeEnvelope, panningEnvelope;
    int volumeType = 0, panningType = 0;
    int volumeSustain = 0, volumeLoopStart = 0, volumeLoopEnd = 0;
    int fadeout = 0;
    std::vector<uint8_t> noteMap;  // 96 entries, all 0 when empty
};

inline void PutLE16(std::vector<uint8_t>& f, int v)
{
    f.push_back((uint8_t)v);
    f.push_back((uint8_t)(v >> 8));
}

// The low half goes first, so 276 becomes 14 01 00 00.
inline void PutLE32(std::vector<uint8_t>& f, uint32_t v)
{
    PutLE16(f, (int)(v & 0xFFFF));
    PutLE16(f, (int)(v >> 16));
}

// Orders are limited to 256 entries; each entry of patternRows adds one pattern with that many
// rows.
inline std::vector<uint8_t> BuildXm(int channels, const std::vector<int>& orders, const std::vector<int>& patternRows,
                                    const std::vector<XmCellSpec>& cells, const std::vector<XmInstrumentSpec>& instruments,
                                    int speed = 6, int bpm = 125)
{
    const char* sig = "Extended Module: ";
    std::vector<uint8_t> f(sig, sig + 17);
    std::string title = "test xm";
    title.resize(20, '\0');
    f.insert(f.end(), title.begin(), title.end());
    f.push_back(0x1A);
    for (int i = 0; i < 20; i++)
        f.push_back(' ');
    PutLE16(f, 0x0104);
    // The header size counts from this field itself: 4 bytes, eight words and the 256-byte order
    // table make 276.
    PutLE32(f, 276);
    PutLE16(f, (int)orders.size());
    PutLE16(f, 0);
    PutLE16(f, channels);
    PutLE16(f, (int)patternRows.size());
    PutLE16(f, (int)instruments.size());
    // Flags of 0 select Amiga periods instead of the linear frequency table.
    PutLE16(f, 0);
    PutLE16(f, speed);
    PutLE16(f, bpm);
    for (int i = 0; i < 256; i++)
        f.push_back((uint8_t)(i < (int)orders.size() ? orders[i] : 0));
    for (int p = 0; p < (int)patternRows.size(); p++) {
        // The pattern header holds the packed size, so the cells are packed into a separate buffer
        // first.
        std::vector<uint8_t> packed;
        for (int r = 0; r < patternRows[p]; r++) {
            for (int c = 0; c < channels; c++) {
                const XmCellSpec* cell = nullptr;
                for (const XmCellSpec& s : cells)
                    if (s.pattern == p && s.row == r && s.channel == c)
                        cell = &s;
                if (!cell) {
                    packed.push_back(0x80);
                    continue;
                }
                // Bit 7 marks a packed cell and the low five bits tell which fields follow, in the
                // order they are pushed below. Note 49, instrument 1 and effect EC5 give 9B 31 01
                // 0E C5.
                uint8_t mask = 0x80;
                mask |= cell->note >= 0 ? 1 : 0;
                mask |= cell->instrument ? 2 : 0;
                mask |= cell->volumeColumn ? 4 : 0;
                mask |= cell->effect ? 8 : 0;
                mask |= cell->param ? 16 : 0;
                packed.push_back(mask);
                if (cell->note >= 0)
                    packed.push_back((uint8_t)cell->note);
                if (cell->instrument)
                    packed.push_back((uint8_t)cell->instrument);
                if (cell->volumeColumn)
                    packed.push_back((uint8_t)cell->volumeColumn);
                if (cell->effect)
                    packed.push_back((uint8_t)cell->effect);
                if (cell->param)
                    packed.push_back((uint8_t)cell->param);
            }
        }
        PutLE32(f, 9);
        f.push_back(0);
        PutLE16(f, patternRows[p]);
        PutLE16(f, (int)packed.size());
        f.insert(f.end(), packed.begin(), packed.end());
    }
    for (const XmInstrumentSpec& inst : instruments) {
        const bool hasSamples = !inst.samples.empty();
        // The size includes this field: 29 bytes up to the sample count, 263 with the note map,
        // envelopes and padding.
        PutLE32(f, hasSamples ? 263 : 29);
        std::string name = "instrument";
        name.resize(22, '\0');
        f.insert(f.end(), name.begin(), name.end());
        f.push_back(0);
        PutLE16(f, (int)inst.samples.size());
        if (!hasSamples)
            continue;
        PutLE32(f, 40);
        for (int i = 0; i < 96; i++)
            f.push_back(i < (int)inst.noteMap.size() ? inst.noteMap[i] : 0);
        // Both tables always take 12 points of 4 bytes; the point counts written after them tell
        // how many are real.
        for (const auto* env : {&inst.volumeEnvelope, &inst.panningEnvelope}) {
            for (int i = 0; i < 12; i++) {
                PutLE16(f, i < (int)env->size() ? (*env)[i].first : 0);
                PutLE16(f, i < (int)env->size() ? (*env)[i].second : 0);
            }
        }
        f.push_back((uint8_t)inst.volumeEnvelope.size());
        f.push_back((uint8_t)inst.panningEnvelope.size());
        f.push_back((uint8_t)inst.volumeSustain);
        f.push_back((uint8_t)inst.volumeLoopStart);
        f.push_back((uint8_t)inst.volumeLoopEnd);
        // The panning envelope's sustain and loop points stay 0.
        f.push_back(0);
        f.push_back(0);
        f.push_back(0);
        f.push_back((uint8_t)inst.volumeType);
        f.push_back((uint8_t)inst.panningType);
        for (int i = 0; i < 4; i++)
            f.push_back(0);
        PutLE16(f, inst.fadeout);
        PutLE16(f, 0);
        // 243 bytes of the instrument header are written by now; the padding fills it to the
        // declared 263.
        for (int i = 0; i < 263 - 243; i++)
            f.push_back(0);
        // XM puts all sample headers of an instrument before the first sample's data, hence two
        // loops.
        for (const XmSampleSpec& s : inst.samples) {
            const int scale = s.sixteenBit ? 2 : 1;
            // Lengths and loops are given in samples but stored in bytes: 32 samples of 16 bits
            // give 64.
            PutLE32(f, (uint32_t)(s.data.size() * scale));
            PutLE32(f, (uint32_t)(s.loopStart * scale));
            PutLE32(f, (uint32_t)(s.loopLength * scale));
            f.push_back((uint8_t)s.volume);
            f.push_back((uint8_t)(int8_t)s.finetune);
            f.push_back((uint8_t)(s.loopType | (s.sixteenBit ? 0x10 : 0)));
            f.push_back((uint8_t)s.panning);
            f.push_back((uint8_t)(int8_t)s.relativeNote);
            f.push_back(0);
            for (int i = 0; i < 22; i++)
                f.push_back(0);
        }
        for (const XmSampleSpec& s : inst.samples) {
            // Samples are stored as differences, starting again from 0 for each sample. Steps wrap
            // at the sample width: from 20000 to -20000 is -40000, stored as 25536, and the
            // reader's 16-bit sum wraps back to -20000.
            int previous = 0;
            for (int16_t v : s.data) {
                if (s.sixteenBit) {
                    PutLE16(f, (int16_t)(v - previous));
                } else {
                    f.push_back((uint8_t)(int8_t)((v >> 8) - previous));
                }
                previous = s.sixteenBit ? v : (v >> 8);
            }
        }
    }
    return f;
}

// A looping single-cycle square wave of `period` samples.
inline std::vector<int8_t> SquareCycle8(int period, int amplitude)
{
    // An even period gives equal halves, so the wave has no constant offset; the amplitude must
    // fit 8 bits, at most 127.
    std::vector<int8_t> s(period);
    for (int i = 0; i < period; i++)
        s[i] = (int8_t)(i < period / 2 ? amplitude : -amplitude);
    return s;
}

// The 16-bit counterpart for XM samples: a period of 32 and amplitude 20000 give 16 values of
// 20000, then 16 of -20000.
inline std::vector<int16_t> SquareCycle16(int period, int amplitude)
{
    std::vector<int16_t> s(period);
    for (int i = 0; i < period; i++)
        s[i] = (int16_t)(i < period / 2 ? amplitude : -amplitude);
    return s;
}
