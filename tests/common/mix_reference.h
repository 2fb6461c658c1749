// The audio device's mixing rule written out plainly, as the reference the sound tests compare
// captured output with.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The mixing rule written out plainly for one mono voice: linear interpolation in 32.32 fixed
// point, gains of round(65,536 x 10^(dB/20)), floor shifts, saturation.
struct ReferenceVoice {
    std::vector<int16_t> samples;
    uint64_t position = 0;
    uint64_t step = 0;
    int64_t left = 65536, right = 65536;
    bool looping = false, playing = true;
};

inline int64_t ReferenceGain(int hundredths) { return std::llround(65536.0 * std::pow(10.0, hundredths / 2000.0)); }

inline void ReferenceMix(ReferenceVoice& v, std::vector<int16_t>& out, int frames)
{
    for (int n = 0; n < frames; n++) {
        int64_t l = 0, r = 0;
        if (v.playing) {
            const uint64_t i = v.position >> 32;
            const int64_t f = (v.position >> 16) & 0xFFFF;
            const uint64_t next = i + 1 < v.samples.size() ? i + 1 : (v.looping ? 0 : i);
            const int64_t s0 = v.samples[i], s1 = v.samples[next];
            const int64_t s = s0 + (int64_t)std::floor((double)((s1 - s0) * f) / 65536.0);
            l = (int64_t)std::floor((double)(s * v.left) / 65536.0);
            r = (int64_t)std::floor((double)(s * v.right) / 65536.0);
            v.position += v.step;
            if ((v.position >> 32) >= v.samples.size()) {
                if (v.looping)
                    v.position -= (uint64_t)v.samples.size() << 32;
                else
                    v.playing = false, v.position = 0;
            }
        }
        out.push_back((int16_t)std::clamp<int64_t>(l, -32768, 32767));
        out.push_back((int16_t)std::clamp<int64_t>(r, -32768, 32767));
    }
}

