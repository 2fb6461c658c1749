// Voice rendering: each channel's tick of its sample, resampled by linear interpolation, scaled and
// panned into the channel buffer. Single precision, truncation toward zero.
#include "sound/module_player.h"

#include "sound/music_player.h"

#include <cmath>
#include <cstring>

float XmAmigaFrequency(int period) { return 28634112.0f / (float)period; }

// The tick's frames in a channel buffer, or null when they would not fit (ticks are only run
// while fewer than one chunk of frames is pending).
static int16_t* TickFrames(int channel)
{
    if (!g_ChannelBuffers[channel] || g_PendingFrames < 0 || g_SamplesPerTick < 0 ||
        g_PendingFrames + g_SamplesPerTick > MUSIC_CHANNEL_BUFFER_FRAMES)
        return nullptr;
    return g_ChannelBuffers[channel] + (size_t)g_PendingFrames * 2;
}

void RenderSilence(int channel)
{
    int16_t* const out = TickFrames(channel);
    if (out)
        memset(out, 0, (size_t)g_SamplesPerTick * 4);
}

// The segment of points 0..last (last + 1 the segment's end) that holds t, or -1.
static float EnvelopeSegments(const XmEnvelopePoint* p, int last, int t, float fallback)
{
    for (int i = 0; i < last && i < 11; i++) {
        if (p[i].x <= t && t < p[i + 1].x) {
            const float u = (float)(t - p[i].x) / (float)(p[i + 1].x - p[i].x);
            return ((float)p[i].y * (1.0f - u) + (float)p[i + 1].y * u) / 64.0f;
        }
    }
    return fallback;
}

static float PlainEnvelope(const XmEnvelopePoint* p, int t, float fallback) { return EnvelopeSegments(p, 11, t, fallback); }

// A loop whose end does not lie after its start does not fold.
static float LoopEnvelope(const XmEnvelopePoint* p, int loopStart, int loopEnd, int t, float fallback)
{
    const int ls = p[loopStart].x, le = p[loopEnd].x;
    if (t > ls && le > ls)
        t = ls + (t - ls) % (le - ls);
    return PlainEnvelope(p, t, fallback);
}

static float SustainEnvelope(const XmEnvelopePoint* p, int sustain, int t)
{
    return EnvelopeSegments(p, sustain, t, (float)p[sustain].y / 64.0f);
}

float VolumeEnvelope(const XmInstrument* inst, int t) { return PlainEnvelope(inst->volumeEnvelope, t, 0.0f); }
float VolumeEnvelopeLoop(const XmInstrument* inst, int t)
{
    return LoopEnvelope(inst->volumeEnvelope, inst->volumeLoopStart, inst->volumeLoopEnd, t, 0.0f);
}
float VolumeEnvelopeSustain(const XmInstrument* inst, int t) { return SustainEnvelope(inst->volumeEnvelope, inst->volumeSustain, t); }
float PanningEnvelope(const XmInstrument* inst, int t) { return PlainEnvelope(inst->panningEnvelope, t, 0.5f); }
float PanningEnvelopeLoop(const XmInstrument* inst, int t)
{
    return LoopEnvelope(inst->panningEnvelope, inst->panningLoopStart, inst->panningLoopEnd, t, 0.5f);
}
float PanningEnvelopeSustain(const XmInstrument* inst, int t) { return SustainEnvelope(inst->panningEnvelope, inst->panningSustain, t); }

void RenderModVoice(MusicModule* module, int channel, int period, int volume)
{
    MusicChannel* const ch = &g_MusicChannels[channel];
    const MusicSample* const s = ChannelSample(module, ch);
    if (!s || period <= 0 || g_MusicTick < ch->noteDelayTick) {
        RenderSilence(channel);
        return;
    }
    const float step = ((14318181.0f / (float)(period + period)) / g_TickRate) / (float)g_SamplesPerTick;
    int level = (int)((float)volume * g_MusicGain);
    level = level < 0 ? 0 : (level > 63 ? 63 : level);
    const float a = (float)level * 0.015625f;
    const float pan = g_ChannelPan[channel];
    const int16_t* const data = s->data;
    const int length = s->length, ls = s->loopStart, ll = s->loopLength;
    const int oneShot = ll == 0 || ll == 2;
    int16_t* out = TickFrames(channel);
    if (!out)
        return;
    float position = ch->position;
    for (int i = 0; i < g_SamplesPerTick; i++) {
        int k = (int)position;
        const float f = position - (float)k;
        int s1, s2;
        if (oneShot) {
            position += step;
            if (k > length || k < 0) {
                ch->position = 0.0f;
                ch->period = 0;
                memset(out, 0, (size_t)(g_SamplesPerTick - i) * 4);
                return;
            }
            s1 = data[k];
            s2 = k + 1 < length ? data[k + 1] : s1;
        } else {
            if (k > ls && k - ls >= ll) {
                k = (k - ls) % ll + ls;
                position = (float)k + f;
            }
            position += step;
            int k2 = k + 1;
            if (k2 >= ls + ll)
                k2 = ls;
            if (k2 >= length)
                k2 = k2 - 1;
            if (k < 0)
                k = 0;
            s1 = data[k];
            s2 = data[k2 < 0 ? 0 : k2];
        }
        const int v = (int)(((float)s1 + (float)(s2 - s1) * f) * a);
        const int left = (int)((float)v * pan);
        out[0] = (int16_t)left;
        out[1] = (int16_t)(v - left);
        out += 2;
    }
    ch->position = position;
}

// The sample index of a forward loop fold, (k - ls) mod ll + ls past the loop start; the
// division is only needed once k has run past the loop's end.
static inline int FoldForward(int k, int ls, int ll) { return k > ls && k - ls >= ll ? (k - ls) % ll + ls : k; }

// The ping-pong phase (k - ls) mod (2 ll), again dividing only past the second pass.
static inline int PingPongPhase(int k, int ls, int ll) { return k - ls >= 2 * ll ? (k - ls) % (2 * ll) : k - ls; }


struct XmVoiceRun {
    const int16_t* data;
    int n, ls, ll;
    float step, a, q;
    int16_t* out;
    int frames;
};

// The frames of one XM voice for one loop type (0 one shot, 1 forward, 2 ping-pong). Returns 1
// when a one-shot sample ended (the rest of the frames are then silent).
template <int TYPE>
static int XmVoiceFrames(const XmVoiceRun& r, float* positionInOut)
{
    const int16_t* const data = r.data;
    const int n = r.n, ls = r.ls, ll = r.ll;
    const float step = r.step, a = r.a, q = r.q;
    int16_t* out = r.out;
    float position = *positionInOut;
    for (int i = 0; i < r.frames; i++) {
        const int k = (int)position;
        const float f = position - (float)k;
        int s1, s2;
        if (TYPE == 1) {
            int kk = k;
            if (k > ls && k - ls >= ll) {
                kk = (k - ls) % ll + ls;
                position = (float)kk + f;
            }
            position += step;
            const int j = FoldForward(kk + 1, ls, ll);
            s1 = data[kk < 0 ? 0 : kk];
            s2 = j < n ? data[j] : s1;
        } else if (TYPE == 2) {
            int kk = k;
            if (k > ls) {
                const int m = PingPongPhase(k, ls, ll);
                kk = m < ll ? ls + m : ls - (m - ll) + ll;
                if (m != k - ls)
                    position = (float)(ls + m) + f;
            }
            position += step;
            int j = k + 1;
            if (j > ls) {
                const int m = PingPongPhase(j, ls, ll);
                j = m < ll ? ls + m : ls - (m - ll) + ll;
            }
            s1 = data[kk < 0 ? 0 : kk];
            s2 = j < n ? data[j] : s1;
        } else {
            position += step;
            if (k >= n || k < 0) {
                memset(out, 0, (size_t)(r.frames - i) * 4);
                return 1;
            }
            s1 = data[k];
            s2 = k + 1 < n ? data[k + 1] : s1;
        }
        const int v = (int)(((float)s1 + (float)(s2 - s1) * f) * a);
        const int left = (int)((float)v * q);
        out[0] = (int16_t)left;
        out[1] = (int16_t)(v - left);
        out += 2;
    }
    *positionInOut = position;
    return 0;
}

void RenderXmVoice(MusicModule* module, int channel, int period, int volume)
{
    MusicChannel* const ch = &g_MusicChannels[channel];
    const MusicSample* const s = ChannelSample(module, ch);
    if (!s || period <= 0 || g_MusicTick < ch->noteDelayTick) {
        RenderSilence(channel);
        return;
    }
    const XmInstrument* const inst = &module->instruments[ch->instrument];
    const float step = (XmAmigaFrequency(period) / g_TickRate) / (float)g_SamplesPerTick;
    const float b = (float)volume * g_MusicGain * (float)ch->fadeVolume * (1.0f / 4194304.0f);
    float a = b;
    const int vt = inst->volumeType;
    if (vt != 0) {
        if (vt & 2)
            a = VolumeEnvelopeSustain(inst, ch->volumeEnvelopePos) * b;
        else if (vt & 4)
            a = VolumeEnvelopeLoop(inst, ch->volumeEnvelopePos) * b;
        else
            a = VolumeEnvelope(inst, ch->volumeEnvelopePos) * b;
    }
    const int pt = inst->panningType;
    float p = (float)s->panning / 255.0f * g_ChannelPan[channel];
    if (pt & 2)
        p = PanningEnvelopeSustain(inst, ch->panningEnvelopePos);
    else if (pt & 1)
        p = PanningEnvelope(inst, ch->panningEnvelopePos);
    else if (pt & 4)
        p = PanningEnvelopeLoop(inst, ch->panningEnvelopePos);
    const float q = p >= 0.5f ? (float)((std::sqrt(2.0 * (double)(p - 0.5f)) + 1.0) * 0.5)
                              : (float)(0.5 - std::sqrt(-2.0 * (double)(p - 0.5f)) * 0.5);
    int16_t* const out = TickFrames(channel);
    if (!out)
        return;
    XmVoiceRun run{s->data, s->length, s->loopStart, s->loopLength, step, a, q, out, g_SamplesPerTick};
    float position = ch->position;
    int ended = 0;
    if (s->loopType == 1)
        ended = XmVoiceFrames<1>(run, &position);
    else if (s->loopType == 2)
        ended = XmVoiceFrames<2>(run, &position);
    else
        ended = XmVoiceFrames<0>(run, &position);
    if (ended) {
        ch->position = 0.0f;
        ch->period = 0;
        return;
    }
    ch->position = position;
}
