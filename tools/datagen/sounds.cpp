// The 52 sound effects, synthesised: mono RIFF WAVE files with the 44-byte canonical header, most
// 16-bit at 22,050 Hz, some 8-bit at 11,025 Hz. Each effect has its own recipe, so no two match.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/datagen/generators.h"
#include "tools/datagen/paint.h"
#include "platform/gcc_false_positives.h"

namespace {

constexpr float kPi = 3.14159265f;

enum Wave { SINE, SQUARE, SAW, TRIANGLE, NOISE };

// Recipes fills these fields by position, so their order matters. Both frequencies must be above
// zero, because the sweep is computed from their ratio.
struct Voice {
    Wave wave;
    float from, to;      // frequency sweep in Hz (noise: the low-pass cut-off)
    float start, length; // seconds
    float level;
};

// The length in seconds fixes the sample count, and voices running past it are cut. WaveFile
// expects 8 or 16 bits.
struct Effect {
    std::string name;
    int rate, bits;
    float seconds;
    std::vector<Voice> voices;
};

// Phase is counted in cycles, not radians. Noise ignores it and draws one number from rng per
// sample.
float Oscillate(Wave wave, float phase, Rng& rng)
{
    // Render lets the phase grow without wrapping it, so only the fraction of the current cycle is
    // kept here.
    const float p = phase - std::floor(phase);
    switch (wave) {
    case SINE: return std::sin(2 * kPi * p);
    case SQUARE: return p < 0.5f ? 0.7f : -0.7f;
    case SAW: return 2 * p - 1;
    // Rises from -1 at p = 0 to 1 at p = 0.5, then falls back to -1.
    case TRIANGLE: return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
    default: return rng.Unit() * 2 - 1;
    }
}

// Adds the voices into one buffer without limiting the sum; WaveFile scales it afterwards. All
// noise voices of an effect draw on one generator, so reordering them changes the sound.
std::vector<float> Render(const Effect& e, uint32_t seed)
{
    std::vector<float> mix((size_t)(e.seconds * e.rate), 0.0f);
    Rng rng(seed);
    for (const Voice& v : e.voices) {
        const int first = (int)(v.start * e.rate), count = (int)(v.length * e.rate);
        float phase = 0, filtered = 0;
        // The second bound drops samples beyond the effect's end, which a voice can reach through
        // its own length or through rounding.
        for (int i = 0; i < count && first + i < (int)mix.size(); i++) {
            const float t = (float)i / count;
            // The sweep is geometric, so equal times cover equal musical intervals: from 300 to
            // 1200 Hz, the halfway point is 600 Hz, not 750.
            const float f = v.from * std::pow(v.to / v.from, t);
            // A 4 ms ramp, about 88 samples at 22,050 Hz, starts each voice from zero and avoids a
            // click.
            const float attack = std::min(1.0f, i / (0.004f * e.rate));
            // The squared fade leaves a quarter of the level halfway through and almost nothing at
            // the last sample.
            const float envelope = attack * (1 - t) * (1 - t);
            float s;
            if (v.wave == NOISE) {
                // One-pole low-pass coefficient. At 22,050 Hz a 6000 Hz cut-off gives about 1.71,
                // capped to 1, which passes the noise unfiltered; larger values would make the
                // filter overshoot.
                const float k = std::min(1.0f, 2 * kPi * f / e.rate);
                filtered += (Oscillate(NOISE, 0, rng) - filtered) * k;
                s = filtered * 1.5f;
            } else {
                // Adding up the phase step by step keeps the wave continuous while the frequency
                // changes.
                phase += f / e.rate;
                s = Oscillate(v.wave, phase, rng);
            }
            mix[first + i] += s * envelope * v.level;
        }
    }
    return mix;
}

// Low byte first, as RIFF requires. Only the low 16 bits are kept, so a negative sample comes out
// in two's complement: -2 becomes FE FF.
void Put16(std::vector<uint8_t>& b, int v) { b.push_back((uint8_t)v); b.push_back((uint8_t)(v >> 8)); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, (int)(v & 0xFFFF)); Put16(b, (int)(v >> 16)); }

// Normalises the mix and writes it behind the header. The RIFF size counts all that follows its
// own field, hence 36 plus the data and its pad byte, while the data size leaves the pad out.
std::vector<uint8_t> WaveFile(const std::vector<float>& mix, int rate, int bits)
{
    const uint32_t dataBytes = (uint32_t)(mix.size() * (bits / 8));
    std::vector<uint8_t> b;
    // GCC 12 (-O3) warns of a copy past the end in vector::insert, which makes room before it copies.
    RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wstringop-overflow")
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    RUVEX_GCC_FALSE_POSITIVE_END
    Put32(b, 36 + dataBytes + (dataBytes & 1));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, (uint32_t)rate);
    // Bytes per second: 22,050 samples of 16 bits make 44,100.
    Put32(b, (uint32_t)(rate * bits / 8));
    Put16(b, bits / 8);
    Put16(b, bits);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, dataBytes);
    // The floor prevents a division by zero on a silent or empty mix and limits the gain to 85.
    float peak = 0.01f;
    for (float s : mix)
        peak = std::max(peak, std::fabs(s));
    // The loudest sample lands at 0.85 of full scale, so voice levels set the balance within an
    // effect, not its loudness against the others.
    const float gain = 0.85f / peak;
    for (float s : mix) {
        const float v = std::clamp(s * gain, -1.0f, 1.0f);
        // WAVE stores 16-bit samples signed but 8-bit ones unsigned around 128. A peak of 0.85
        // becomes 27852 or 236.
        if (bits == 16)
            Put16(b, (int)std::lround(v * 32767));
        else
            b.push_back((uint8_t)(128 + std::lround(v * 127)));
    }
    // RIFF chunks are padded to an even length; an odd number of 8-bit samples needs this extra
    // byte.
    if (dataBytes & 1)
        b.push_back(0);
    return b;
}

// Notes as frequencies: semitones above A 440.
float Note(int semitones) { return 440.0f * std::pow(2.0f, semitones / 12.0f); }

// The position in this list decides each effect's noise seed in MakeSounds, so inserting an entry
// changes the noise of those after it.
std::vector<Effect> Recipes()
{
    std::vector<Effect> list;
    auto add = [&](std::string name, int rate, int bits, float seconds, std::vector<Voice> voices) {
        list.push_back({std::move(name), rate, bits, seconds, std::move(voices)});
    };
    const int hi = 22050, lo = 11025;
    add("menu", hi, 16, 0.08f, {{SQUARE, 1320, 990, 0, 0.08f, 0.6f}});
    for (int i = 1; i <= 3; i++)
        add("balle" + std::to_string(i), i == 2 ? lo : hi, i == 2 ? 8 : 16, 0.1f + 0.03f * i,
            {{TRIANGLE, 600.0f + 180 * i, 420.0f + 150 * i, 0, 0.1f + 0.03f * i, 1}});
    add("buibui", hi, 16, 0.5f, {{SAW, 180, 320, 0, 0.5f, 0.6f}, {SQUARE, 90, 160, 0, 0.5f, 0.3f}});
    for (int i = 1; i <= 3; i++)
        add("mur" + std::to_string(i), lo, 8, 0.06f + 0.02f * i,
            {{NOISE, 900.0f + 500 * i, 300, 0, 0.06f + 0.02f * i, 1}, {SINE, 140.0f + 30 * i, 90, 0, 0.05f, 0.6f}});
    // The square voice falls five semitones: for i = 1 from Note(15), about 1047 Hz, to Note(10),
    // about 784 Hz.
    for (int i = 1; i <= 3; i++)
        add("brique" + std::to_string(i), hi, 16, 0.12f + 0.02f * i,
            {{SQUARE, Note(12 + 3 * i), Note(7 + 3 * i), 0, 0.12f + 0.02f * i, 0.6f}, {NOISE, 4000, 1500, 0, 0.04f, 0.4f}});
    for (int i = 1; i <= 3; i++)
        add("briques_ind" + std::to_string(i), hi, 16, 0.2f + 0.03f * i,
            {{SINE, Note(19 + 2 * i), Note(19 + 2 * i), 0, 0.2f + 0.03f * i, 0.7f},
             {SINE, Note(26 + 2 * i), Note(26 + 2 * i), 0, 0.15f, 0.4f}});
    add("tir", hi, 16, 0.15f, {{SAW, 1800, 300, 0, 0.15f, 0.8f}});
    add("tirbuibui", lo, 8, 0.2f, {{SQUARE, 700, 150, 0, 0.2f, 0.8f}});
    for (int i = 1; i <= 18; i++) {  // rising three-note figures, each from its own root
        // The step cycles through 4, 5 and 3 semitones. For i = 1 the root is -4 and the notes are
        // -4, 0 and 5.
        const int root = -5 + i, step = 3 + i % 3;
        add("bonus" + std::to_string(i), i % 6 == 0 ? lo : hi, i % 6 == 0 ? 8 : 16, 0.36f,
            {{i % 2 ? SQUARE : TRIANGLE, Note(root), Note(root), 0, 0.14f, 0.6f},
             {i % 2 ? SQUARE : TRIANGLE, Note(root + step), Note(root + step), 0.11f, 0.14f, 0.6f},
             {SINE, Note(root + 2 * step + 1), Note(root + 2 * step + 1), 0.22f, 0.14f, 0.7f}});
    }
    // For i = 1 the saw falls from Note(9) to Note(-15), two octaves; each further one starts a
    // semitone lower and lasts 0.05 s longer.
    for (int i = 1; i <= 7; i++)  // falling sweeps
        add("malus" + std::to_string(i), hi, 16, 0.4f + 0.05f * i,
            {{SAW, Note(10 - i), Note(-14 - i), 0, 0.4f + 0.05f * i, 0.6f}, {SQUARE, Note(3 - i), Note(-20 - i), 0, 0.3f, 0.3f}});
    add("explosion", lo, 8, 0.9f, {{NOISE, 1800, 80, 0, 0.9f, 1}, {SINE, 70, 30, 0, 0.6f, 0.5f}});
    add("capture", hi, 16, 0.3f, {{SINE, 300, 1200, 0, 0.3f, 0.8f}, {TRIANGLE, 600, 2400, 0.05f, 0.25f, 0.3f}});
    add("bigexplosion", hi, 16, 1.8f, {{NOISE, 1200, 40, 0, 1.8f, 1}, {SINE, 55, 25, 0, 1.2f, 0.7f}, {NOISE, 5000, 600, 0, 0.3f, 0.4f}});
    add("reactor", hi, 16, 1.2f, {{SAW, 70, 75, 0, 1.2f, 0.5f}, {NOISE, 500, 700, 0, 1.2f, 0.5f}});
    // A C major arpeggio, C, E, G and the upper C, whose notes overlap by 0.05 s; a low C sounds
    // under the last.
    add("jingledebutpartie", hi, 16, 1.6f,
        {{SQUARE, Note(3), Note(3), 0, 0.3f, 0.5f}, {SQUARE, Note(7), Note(7), 0.25f, 0.3f, 0.5f},
         {SQUARE, Note(10), Note(10), 0.5f, 0.3f, 0.5f}, {SQUARE, Note(15), Note(15), 0.75f, 0.8f, 0.6f},
         {TRIANGLE, Note(-9), Note(-9), 0.75f, 0.8f, 0.5f}});
    add("jingleraquette", hi, 16, 0.9f,
        {{TRIANGLE, Note(5), Note(5), 0, 0.2f, 0.6f}, {TRIANGLE, Note(9), Note(9), 0.18f, 0.2f, 0.6f},
         {TRIANGLE, Note(12), Note(12), 0.36f, 0.5f, 0.7f}});
    add("jinglegameover", hi, 16, 2.0f,
        {{SAW, Note(0), Note(0), 0, 0.45f, 0.5f}, {SAW, Note(-2), Note(-2), 0.4f, 0.45f, 0.5f},
         {SAW, Note(-5), Note(-5), 0.8f, 0.45f, 0.5f}, {SAW, Note(-9), Note(-10), 1.2f, 0.8f, 0.6f}});
    add("jinglegem", hi, 16, 0.8f,
        {{SINE, Note(24), Note(24), 0, 0.25f, 0.6f}, {SINE, Note(28), Note(28), 0.12f, 0.25f, 0.6f},
         {SINE, Note(31), Note(31), 0.24f, 0.25f, 0.6f}, {SINE, Note(36), Note(36), 0.36f, 0.44f, 0.7f}});
    add("raquette", lo, 8, 0.12f, {{TRIANGLE, 260, 200, 0, 0.12f, 1}});
    add("electric", hi, 16, 0.7f, {{SQUARE, 95, 105, 0, 0.7f, 0.4f}, {NOISE, 6000, 3000, 0, 0.7f, 0.6f}});
    add("gigablitz", hi, 16, 1.4f, {{SAW, 200, 2400, 0, 1.0f, 0.6f}, {NOISE, 3000, 200, 0.6f, 0.8f, 0.8f}});
    return list;
}

}  // namespace

void MakeSounds(DataOutput& out)
{
    // Fixed seeds, one per effect from 300 up, give the same noise on every run.
    uint32_t seed = 300;
    for (const Effect& e : Recipes())
        out.WriteBytes("sound/" + e.name + ".snd", WaveFile(Render(e, seed++), e.rate, e.bits));
}
