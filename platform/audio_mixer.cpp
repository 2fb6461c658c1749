// The mixing rule of the audio device: every playing voice is resampled by linear interpolation,
// scaled by its left and right gains and summed with saturation into 16-bit stereo.
#include "platform/audio_device.h"

#include <cmath>
#include <vector>

// Mixes voices in fixed point: gains are 16.16 factors, and a voice's position and step count
// source frames in 32.32. Gains and step are worked out ahead of time, so the inner loop needs
// only integer multiplies and shifts. A mixing call adds its playing voices into 32-bit sums and
// clamps once at the end, so a loud passage in one voice can still be cancelled by another.
static int32_t GainFromHundredths(int hundredths)
{
    return (int32_t)std::lround(65536.0 * std::pow(10.0, hundredths / 2000.0));
}

// Pan only ever lowers one side: a positive pan lowers the left, a negative one the right. Volume
// 0 with pan -600 gives left 65536 (unchanged) and right 32846, about half.
void SetAudioVoiceGains(AudioVoice* voice, int volume, int pan)
{
    const int left = volume - (pan > 0 ? pan : 0);
    const int right = volume + (pan < 0 ? pan : 0);
    voice->leftGain = GainFromHundredths(left);
    voice->rightGain = GainFromHundredths(right);
}

// A rate of half the output rate gives 0x80000000, so each source frame spans two output frames.
uint64_t AudioVoiceStep(int rate)
{
    return ((uint64_t)(uint32_t)rate << 32) / AUDIO_OUTPUT_RATE;
}

// Adds one voice into the 32-bit accumulators and advances it.
static void MixVoice(AudioVoice* voice, int32_t* acc, int frames)
{
    const uint64_t end = (uint64_t)voice->frames << 32;
    const int channels = voice->channels;
    const int16_t* const samples = voice->samples;
    for (int n = 0; n < frames && voice->playing; n++) {
        const uint32_t i = (uint32_t)(voice->position >> 32);
        const int64_t f = (int64_t)((voice->position >> 16) & 0xFFFF);
        const uint32_t next = i + 1 < voice->frames ? i + 1 : (voice->looping ? 0 : i);
        for (int c = 0; c < 2; c++) {
            const int ch = channels == 2 ? c : 0;
            const int64_t s0 = samples[(size_t)i * channels + ch];
            const int64_t s1 = samples[(size_t)next * channels + ch];
            const int64_t v = s0 + (((s1 - s0) * f) >> 16);
            const int64_t gain = c == 0 ? voice->leftGain : voice->rightGain;
            acc[2 * n + c] += (int32_t)((v * gain) >> 16);
        }
        voice->position += voice->step;
        if (voice->position >= end) {
            if (voice->looping) {
                // The remainder keeps the overshoot, so a loop stays in time even when one step
                // passes the end.
                voice->position %= end;
            } else {
                voice->playing = 0;
                voice->position = 0;
            }
        }
    }
}

void MixAudioVoices(AudioVoice* const* voices, int count, int16_t* out, int frames)
{
    std::vector<int32_t> acc((size_t)frames * 2, 0);
    for (int v = 0; v < count; v++) {
        AudioVoice* const voice = voices[v];
        if (voice->playing && voice->frames > 0)
            MixVoice(voice, acc.data(), frames);
        else
            voice->playing = 0;
    }
    for (size_t i = 0; i < acc.size(); i++) {
        const int32_t s = acc[i];
        out[i] = (int16_t)(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
    }
}
