// The music modules, composed from the note tables of tunes.cpp: a melody, a bass, a chord
// arpeggio and drums (and a held pad in the XM modules), played by instruments synthesised here.
// Samples loop inside their own length; patterns are 64 rows with no breaks; tempos are ordinary.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tools/datagen/generators.h"
#include "tools/datagen/paint.h"
#include "tools/datagen/tunes.h"

namespace {

// Both writers and the tune parsers count on this length: 8 chords of 8 rows and a melody of
// exactly 64.
constexpr int kRows = 64;
constexpr float kPi = 3.14159265f;

// The values are the instrument numbers written into the module cells, where 0 means no
// instrument, so they start at 1. The name, envelope, volume and panning tables further down
// follow the same order.
enum { LEAD = 1, BASS, ARP, DRUM, PAD };

// Compose fills cells from brace lists such as {48, DRUM}, so the order of the fields matters, and
// those left out take these defaults. A default cell is an empty one: it starts no note and
// changes nothing on its channel.
struct Cell {
    int pitch = -1;  // octave x 12 + semitone, C4 = 48
    int instrument = 0;
    int effect = 0, param = 0;
};

// Indexed by channel, then by row: melody, bass, arpeggio, drums and, for an XM, the pad as a
// fifth channel.
struct Pattern {
    std::vector<std::vector<Cell>> channels;
};

// Reports the tune's own line in the note tables, where the fault has to be mended, and not a line
// of this file.
[[noreturn]] void TuneError(const Tune& t, const std::string& message)
{
    FailSource(std::string("tools/datagen/tunes.cpp"), t.line, std::string(t.file) + ": " + message);
}

// Reads a letter and an optional # or b, and tells through used where the rest of the token
// starts: an "m" for a chord, the octave for a melody note. "Bbm" gives 10 with used at 2.
int Semitone(const Tune& t, const std::string& name, size_t* used)
{
    static const int letters[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        TuneError(t, "bad note name \"" + name + "\"");
    int s = letters[name[0] - 'A'];
    *used = 1;
    if (name.size() > 1 && name[1] == '#') { s++; *used = 2; }
    else if (name.size() > 1 && name[1] == 'b') { s--; *used = 2; }
    // Adding 12 first keeps the remainder from going negative: Cb is -1 and becomes 11, B# is 12
    // and becomes 0.
    return (s + 12) % 12;
}

struct Chord {
    int root;   // semitone
    bool minor;
};

std::vector<Chord> ParseChords(const Tune& t, const char* text)
{
    std::vector<Chord> chords;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        size_t used = 0;
        const int root = Semitone(t, token, &used);
        chords.push_back({root, token.substr(used) == "m"});
        if (used < token.size() && token.substr(used) != "m")
            TuneError(t, "bad chord \"" + token + "\"");
    }
    // Compose indexes the result with row / 8 and no check of its own, so exactly 8 entries have
    // to come out.
    if (chords.size() != 8)
        TuneError(t, "a pattern takes 8 chords, one per 8 rows");
    return chords;
}

// Melody tokens to one cell per row; a rest silences the channel.
std::vector<Cell> ParseMelody(const Tune& t, const char* text)
{
    std::vector<Cell> cells(kRows);
    std::istringstream in(text);
    std::string token;
    int row = 0;
    while (in >> token) {
        const size_t colon = token.find(':');
        if (colon == std::string::npos)
            TuneError(t, "melody token without length: " + token);
        // atoi gives 0 for a length that is no number, which the next test refuses. "C5:4" puts
        // pitch 60 in the current row and moves on 4 rows; the rows between stay empty, so the
        // note rings on.
        const int rows = std::atoi(token.c_str() + colon + 1);
        if (rows < 1 || row + rows > kRows)
            TuneError(t, "melody does not fill exactly 64 rows at " + token);
        const std::string note = token.substr(0, colon);
        if (note == "-") {
            cells[row].effect = 0xC;  // volume 0
        } else {
            size_t used = 0;
            const int semi = Semitone(t, note, &used);
            const int octave = std::atoi(note.c_str() + used);
            cells[row].pitch = octave * 12 + semi;
            cells[row].instrument = LEAD;
        }
        row += rows;
    }
    if (row != kRows)
        TuneError(t, "melody fills " + std::to_string(row) + " rows, not 64");
    return cells;
}

// Builds the three patterns row by row. Where several steps write the same cell the last one wins,
// so their order counts.
std::vector<Pattern> Compose(const Tune& t)
{
    std::vector<Pattern> patterns;
    const int channels = t.xm ? 5 : 4;
    for (int p = 0; p < 3; p++) {
        Pattern pattern;
        pattern.channels.assign(channels, std::vector<Cell>(kRows));
        pattern.channels[0] = ParseMelody(t, t.melody[p]);
        const std::vector<Chord> chords = ParseChords(t, t.chords[p]);
        for (int r = 0; r < kRows; r++) {
            const Chord& c = chords[r / 8];
            const int third = c.minor ? 3 : 4;
            if (r % 4 == 0)  // bass: root, then the fifth
                pattern.channels[1][r] = {36 + c.root + (r % 8 == 4 ? 7 : 0), BASS};
            // The last chord looks ahead to the first one of the same pattern. With G (7) next,
            // the step is 42, a semitone under the root 43 that follows.
            if (r % 8 == 6) {  // and a step from below into the next chord's root
                const int next = chords[(r / 8 + 1) % 8].root;
                pattern.channels[1][r] = {36 + (next + 11) % 12, BASS};
            }
            if (r % 2 == 0) {  // arpeggio over the seventh chord, an octave up in the second half
                // Rows 0, 2, 4 and 6 of each chord take root, third, fifth and seventh. The
                // highest possible note, 48 + 11 + 11 + 12 = 82, still fits a MOD, whose top pitch
                // is 83.
                const int steps[4] = {0, third, 7, c.minor ? 10 : 11};
                const int lift = r >= 32 ? 12 : 0;
                pattern.channels[2][r] = {48 + c.root + steps[(r % 8) / 2] + lift, ARP};
            }
            Cell& drum = pattern.channels[3][r];
            // Of every 16 rows, 0 and 10 get the low hit, 4 and 12 the middle one, and the other
            // even rows a high one turned down to volume 16 by effect C.
            if (r % 16 == 0 || r % 16 == 10)
                drum = {48, DRUM};
            else if (r % 8 == 4)
                drum = {55, DRUM};
            else if (r % 2 == 0)
                drum = {72, DRUM, 0xC, 16};
            // Rows 56, 58, 60 and 62 get pitches 66, 62, 59 and 55. The whole cell is replaced, so
            // the volume effect of a quiet hit goes with it.
            if (r >= 56 && r % 2 == 0)  // a falling fill of toms into the next pattern
                drum = {66 - (r - 56) * 2 + (r >= 60 ? 1 : 0), DRUM};
            // Only an XM has channel 4. One note lasts 16 rows, so it sounds over two chords and
            // takes its pitch from the first.
            if (t.xm && r % 16 == 0)  // pad: the chord's third, held
                pattern.channels[4][r] = {48 + c.root + third, PAD};
        }
        // Speed and tempo at the top of every pattern, so the song starts right from any order.
        pattern.channels[1][0].effect = 0xF;
        // Effect F reads a small value (below 32) as ticks per row and a larger one as beats per
        // minute, so speed and tempo need a cell each. They are set after the row loop because the
        // loop assigns whole cells and would clear them.
        pattern.channels[1][0].param = t.speed;
        pattern.channels[2][0].effect = 0xF;
        pattern.channels[2][0].param = t.bpm;
        patterns.push_back(pattern);
    }
    return patterns;
}

std::vector<int> Orders(const Tune& t)
{
    std::vector<int> orders;
    std::istringstream in(t.orders);
    int o;
    while (in >> o) {
        // The numbers index the three patterns made by Compose.
        if (o < 0 || o > 2)
            TuneError(t, "order names a pattern that does not exist");
        orders.push_back(o);
    }
    return orders;
}

// One cycle of an instrument's waveform at phase 0..1.
float Waveform(int instrument, float phase)
{
    const float s = std::sin(2 * kPi * phase);
    // The default case is the pad: SampleWave makes the drums itself and does not come here for
    // them.
    switch (instrument) {
    case LEAD: return 0.55f * (phase < 0.5f ? 1.0f : -1.0f) + 0.3f * std::sin(6 * kPi * phase);
    // The triangle rises from -1 at phase 0 to 1 at phase 0.5 and falls back; the ramp added to it
    // brings in the brighter overtones.
    case BASS: return 0.6f * (phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase) + 0.35f * (2 * phase - 1);
    case ARP: return 0.7f * s + 0.25f * std::sin(4 * kPi * phase);
    default: return 0.5f * s + 0.25f * std::sin(4 * kPi * phase) + 0.15f * std::sin(6 * kPi * phase);
    }
}

// A sample of `cycles` cycles of `cycle` frames, the last cycle the loop; drums are decaying noise.
std::vector<float> SampleWave(int instrument, int cycle, int* loopStart, int* loopLength)
{
    std::vector<float> s;
    if (instrument == DRUM) {
        // A fixed seed, so that the drum sample does not change from run to run.
        Rng rng(777);
        float low = 0;
        for (int i = 0; i < 4000; i++) {
            // A simple low-pass filter: each frame moves 0.35 of the way towards fresh noise,
            // which dulls the hiss. The cubic fade leaves an eighth of the level at frame 2000.
            low += (rng.Unit() * 2 - 1 - low) * 0.35f;
            s.push_back(low * 1.8f * std::pow(1 - i / 4000.0f, 3.0f));
        }
        *loopStart = *loopLength = 0;
        return s;
    }
    const int cycles = 8;
    // The level falls from 1.28 in the first cycle to 1.0 in the last, which gives each note an
    // accent before the loop. Peaks above 1 are clamped by the writers. With a cycle of 16 the
    // loop starts at frame 112 of 128.
    for (int c = 0; c < cycles; c++)
        for (int i = 0; i < cycle; i++)
            s.push_back(Waveform(instrument, (float)i / cycle) * (1.0f + 0.04f * (cycles - 1 - c)));
    *loopStart = (cycles - 1) * cycle;
    *loopLength = cycle;
    return s;
}

// Only the low 16 bits are kept, so a negative sample step of the XM comes out in two's
// complement. XM fields are little-endian, the MOD header's words big-endian.
void Put16LE(std::vector<uint8_t>& f, int v) { f.push_back((uint8_t)v); f.push_back((uint8_t)(v >> 8)); }
void Put32LE(std::vector<uint8_t>& f, uint32_t v) { Put16LE(f, (int)(v & 0xFFFF)); Put16LE(f, (int)(v >> 16)); }
void Put16BE(std::vector<uint8_t>& f, int v) { f.push_back((uint8_t)(v >> 8)); f.push_back((uint8_t)v); }
// Cuts or zero-fills the name to exactly size bytes, since the fields after it are found by their
// offset.
void PutName(std::vector<uint8_t>& f, const std::string& name, size_t size)
{
    std::string n = name;
    n.resize(size, '\0');
    f.insert(f.end(), n.begin(), n.end());
}

const char* kInstrumentNames[6] = {"", "lead", "bass", "arpeggio", "drums", "pad"};

// MOD: the 16-frame cycle plays C4 at C-1; the bass's 32-frame cycle plays C3 there.
std::vector<uint8_t> WriteMod(const Tune& t, const std::vector<Pattern>& patterns, const std::vector<int>& orders)
{
    // One period per semitone over three octaves. A period is a playing interval, so it halves as
    // the pitch doubles: 856, 428, 214.
    static const int periods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
    std::vector<uint8_t> f;
    PutName(f, std::string(t.file).substr(0, std::string(t.file).find('.')), 20);
    std::vector<std::vector<int8_t>> samples;
    // Counted from 0, unlike the XM tables: slot i holds instrument i + 1.
    const int volumes[5] = {52, 60, 36, 56, 0};
    for (int i = 0; i < 31; i++) {
        int loopStart = 0, loopLength = 0;
        std::vector<int8_t> data;
        if (i < 4) {
            for (float v : SampleWave(i + 1, i + 1 == BASS ? 32 : 16, &loopStart, &loopLength))
                data.push_back((int8_t)std::lround(std::fmax(-1.0f, std::fmin(1.0f, v)) * 120));
        }
        PutName(f, i < 4 ? kInstrumentNames[i + 1] : "", 22);
        // MOD counts lengths and loop points in 16-bit words: the lead's 128 bytes are written as
        // 64, with the loop at 56 for 8. The format has 31 sample headers, so the unused slots are
        // written as zeros.
        Put16BE(f, (int)data.size() / 2);
        f.push_back(0);
        f.push_back((uint8_t)(i < 4 ? volumes[i] : 0));
        Put16BE(f, loopStart / 2);
        Put16BE(f, loopLength / 2);
        samples.push_back(data);
    }
    f.push_back((uint8_t)orders.size());
    f.push_back(127);
    for (int i = 0; i < 128; i++)
        f.push_back((uint8_t)(i < (int)orders.size() ? orders[i] : 0));
    // Readers look for this tag at offset 1080, which is 20 for the title, 31 x 30 for the sample
    // headers, 2 and 128 for the orders.
    f.insert(f.end(), {'M', '.', 'K', '.'});
    for (const Pattern& p : patterns)
        for (int r = 0; r < kRows; r++)
            for (int c = 0; c < 4; c++) {
                const Cell& cell = p.channels[c][r];
                int period = 0;
                if (cell.pitch >= 0) {
                    // At the same period the bass's longer cycle sounds an octave lower, so its
                    // three octaves start at pitch 36.
                    const int index = cell.pitch - (cell.instrument == BASS ? 36 : 48);
                    if (index < 0 || index >= 36)
                        TuneError(t, "a note lies outside the three octaves of a MOD");
                    period = periods[index];
                }
                // The sample number is split around the 12-bit period. A lead C5 (pitch 60, index
                // 12, period 428 or 0x1AC) becomes 01 AC 10 00.
                f.push_back((uint8_t)((cell.instrument & 0xF0) | (period >> 8)));
                f.push_back((uint8_t)period);
                f.push_back((uint8_t)(((cell.instrument & 0x0F) << 4) | cell.effect));
                f.push_back((uint8_t)cell.param);
            }
    // Sample data follows in header order with nothing between, so its sizes must agree with the
    // lengths written above.
    for (const std::vector<int8_t>& s : samples)
        for (int8_t v : s)
            f.push_back((uint8_t)v);
    return f;
}

// Points are pairs of tick and volume from 0 to 64, at most the 12 an XM instrument has room for.
struct Envelope {
    std::vector<std::pair<int, int>> points;
    int sustain;  // point index, or -1
};

// XM: 32-frame cycles at 8,363 Hz play C-4 at middle C; notes are written as they sound.
std::vector<uint8_t> WriteXm(const Tune& t, const std::vector<Pattern>& patterns, const std::vector<int>& orders)
{
    const int channels = 5, instruments = 5;
    const char* signature = "Extended Module: ";
    // 17 characters, without the terminating zero.
    std::vector<uint8_t> f(signature, signature + 17);
    PutName(f, std::string(t.file).substr(0, std::string(t.file).find('.')), 20);
    f.push_back(0x1A);
    PutName(f, "ruvex datagen", 20);
    Put16LE(f, 0x0104);
    // The header size counts from this field on: 4 + 8 x 2 + 256 = 276.
    Put32LE(f, 276);
    Put16LE(f, (int)orders.size());
    Put16LE(f, 0);
    Put16LE(f, channels);
    Put16LE(f, (int)patterns.size());
    Put16LE(f, instruments);
    Put16LE(f, 1);  // linear frequencies
    Put16LE(f, t.speed);
    Put16LE(f, t.bpm);
    for (int i = 0; i < 256; i++)
        f.push_back((uint8_t)(i < (int)orders.size() ? orders[i] : 0));
    for (const Pattern& p : patterns) {
        std::vector<uint8_t> packed;
        for (int r = 0; r < kRows; r++)
            for (int c = 0; c < channels; c++) {
                const Cell& cell = p.channels[c][r];
                // Bit 7 marks a packed cell and the low bits say which fields follow; a reader
                // takes absent ones as 0. An empty cell is the single byte 0x80, and a rest is
                // 0x88 0x0C, its volume 0 left out.
                uint8_t mask = 0x80;
                if (cell.pitch >= 0) mask |= 1;
                if (cell.instrument) mask |= 2;
                if (cell.effect) mask |= 8;
                if (cell.param) mask |= 16;
                packed.push_back(mask);
                if (cell.pitch >= 0) {
                    if (cell.pitch + 1 < 1 || cell.pitch + 1 > 96)
                        TuneError(t, "a note lies outside the XM range");
                    // XM numbers notes from 1, as 0 stands for no note: C4, pitch 48, is written
                    // as 49.
                    packed.push_back((uint8_t)(cell.pitch + 1));
                }
                if (cell.instrument) packed.push_back((uint8_t)cell.instrument);
                if (cell.effect) packed.push_back((uint8_t)cell.effect);
                if (cell.param) packed.push_back((uint8_t)cell.param);
            }
        Put32LE(f, 9);
        f.push_back(0);
        Put16LE(f, kRows);
        Put16LE(f, (int)packed.size());
        f.insert(f.end(), packed.begin(), packed.end());
    }
    const Envelope envelopes[6] = {
        {{}, -1},
        {{{0, 0}, {2, 64}, {12, 46}, {40, 40}}, 3},
        {{{0, 64}, {8, 52}, {40, 40}}, -1},
        {{{0, 64}, {6, 30}, {24, 0}}, -1},
        {{{0, 64}, {4, 24}, {12, 0}}, -1},
        {{{0, 0}, {24, 44}, {80, 36}}, 2},
    };
    const int volumes[6] = {0, 48, 56, 34, 52, 30};
    const int panning[6] = {0, 140, 128, 90, 128, 170};
    for (int i = 1; i <= instruments; i++) {
        Put32LE(f, 263);
        PutName(f, kInstrumentNames[i], 22);
        f.push_back(0);
        Put16LE(f, 1);
        Put32LE(f, 40);
        // The note map: all 96 notes play the instrument's single sample.
        for (int k = 0; k < 96; k++)
            f.push_back(0);
        const Envelope& e = envelopes[i];
        for (int k = 0; k < 12; k++) {
            Put16LE(f, k < (int)e.points.size() ? e.points[k].first : 0);
            Put16LE(f, k < (int)e.points.size() ? e.points[k].second : 0);
        }
        for (int k = 0; k < 12; k++) {  // panning envelope unused
            Put16LE(f, 0);
            Put16LE(f, 32);
        }
        f.push_back((uint8_t)e.points.size());
        f.push_back(0);
        f.push_back((uint8_t)(e.sustain < 0 ? 0 : e.sustain));
        f.push_back(0);
        f.push_back(0);
        f.push_back(0);
        f.push_back(0);
        f.push_back(0);
        // Bit 0 turns the volume envelope on, bit 1 its sustain point.
        f.push_back((uint8_t)(1 | (e.sustain >= 0 ? 2 : 0)));
        f.push_back(0);
        for (int k = 0; k < 4; k++)
            f.push_back(0);
        Put16LE(f, 0x400);
        Put16LE(f, 0);
        // The fields so far take 243 bytes, and zeros fill the header up to the 263 it announced.
        for (int k = 0; k < 263 - 243; k++)
            f.push_back(0);
        int loopStart = 0, loopLength = 0;
        const std::vector<float> wave = SampleWave(i, 32, &loopStart, &loopLength);
        // Sizes are in bytes, two per frame: 256 frames give 512, with the loop at 448 for 64.
        Put32LE(f, (uint32_t)wave.size() * 2);
        Put32LE(f, (uint32_t)loopStart * 2);
        Put32LE(f, (uint32_t)loopLength * 2);
        f.push_back((uint8_t)volumes[i]);
        f.push_back(0);
        // Bit 4 means 16-bit samples and bit 0 a forward loop, which the drums do without.
        f.push_back((uint8_t)((loopLength ? 1 : 0) | 0x10));
        f.push_back((uint8_t)panning[i]);
        f.push_back(0);
        f.push_back(0);
        PutName(f, kInstrumentNames[i], 22);
        int previous = 0;
        for (float v : wave) {
            const int value = (int)std::lround(std::fmax(-1.0f, std::fmin(1.0f, v)) * 30000);
            // XM stores differences between frames. One too large for 16 bits wraps, and the
            // reader's 16-bit sum wraps it back: from 20000 to -20000 is -40000, stored as 25536.
            Put16LE(f, (int16_t)(value - previous));
            previous = value;
        }
    }
    return f;
}

}  // namespace

// Each module is built in memory before WriteBytes stages its name, so a faulty tune stops the run
// without leaving a half-written module.
void MakeMusic(DataOutput& out)
{
    for (const Tune& t : kTunes) {
        const std::vector<Pattern> patterns = Compose(t);
        const std::vector<int> orders = Orders(t);
        out.WriteBytes("music/" + std::string(t.file), t.xm ? WriteXm(t, patterns, orders) : WriteMod(t, patterns, orders));
    }
}
