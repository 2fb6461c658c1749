// Voice rendering: each channel's tick of its sample, resampled by linear interpolation, scaled and
// panned into the channel buffer. Single precision, truncation toward zero.
#include "sound/module_player.h"

#include "sound/music_player.h"

#include <cmath>
#include <immintrin.h>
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

// A loop whose end point has the start's x does not fold: the fold would divide by zero.
static float LoopEnvelope(const XmEnvelopePoint* p, int loopStart, int loopEnd, int t, float fallback)
{
    const int ls = p[loopStart].x, le = p[loopEnd].x;
    if (t > ls && le != ls)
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

// The sample index of a forward loop fold, (k - ls) mod ll + ls past the loop start; the
// division is only needed once k has run past the loop's end.
static inline int FoldForward(int k, int ls, int ll) { return k > ls && k - ls >= ll ? (k - ls) % ll + ls : k; }

// The ping-pong phase (k - ls) mod (2 ll), again dividing only past the second pass.
static inline int PingPongPhase(int k, int ls, int ll) { return k - ls >= 2 * ll ? (k - ls) % (2 * ll) : k - ls; }

enum { VOICE_XM_ONCE = 0, VOICE_XM_FORWARD = 1, VOICE_XM_PINGPONG = 2, VOICE_MOD_ONCE = 3, VOICE_MOD_LOOP = 4 };

// What one channel's tick needs: the sample, its loop, the step and the gains.
struct VoiceSetup {
    int channel;
    int kind;
    const int16_t* data;
    int n, ls, ll;
    float step, a, q;
    int16_t* out;
};

static int PrepareModVoice(MusicModule* module, int channel, int period, int volume, VoiceSetup* v)
{
    MusicChannel* const ch = &g_MusicChannels[channel];
    const MusicSample* const s = ChannelSample(module, ch);
    // A deep vibrato can take a high note's period to 0 or below: the step would be infinite
    // or run backwards and read before the sample, so such a tick is silent.
    if (!s || period <= 0 || g_MusicTick < ch->noteDelayTick) {
        RenderSilence(channel);
        return 0;
    }
    v->out = TickFrames(channel);
    if (!v->out)
        return 0;
    v->channel = channel;
    v->step = ((14318181.0f / (float)(period + period)) / g_TickRate) / (float)g_SamplesPerTick;
    int level = (int)((float)volume * g_MusicGain);
    level = level < 0 ? 0 : (level > 63 ? 63 : level);
    v->a = (float)level * 0.015625f;
    v->q = g_ChannelPan[channel];
    v->data = s->data;
    v->n = s->length;
    v->ls = s->loopStart;
    v->ll = s->loopLength;
    v->kind = v->ll == 0 || v->ll == 2 ? VOICE_MOD_ONCE : VOICE_MOD_LOOP;
    return 1;
}

static int PrepareXmVoice(MusicModule* module, int channel, int period, int volume, VoiceSetup* v)
{
    MusicChannel* const ch = &g_MusicChannels[channel];
    const MusicSample* const s = ChannelSample(module, ch);
    // A deep vibrato can take a high note's period to 0 or below: the step would be infinite
    // or run backwards and read before the sample, so such a tick is silent.
    if (!s || period <= 0 || g_MusicTick < ch->noteDelayTick) {
        RenderSilence(channel);
        return 0;
    }
    v->out = TickFrames(channel);
    if (!v->out)
        return 0;
    const XmInstrument* const inst = &module->instruments[ch->instrument];
    v->channel = channel;
    v->step = (XmAmigaFrequency(period) / g_TickRate) / (float)g_SamplesPerTick;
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
    v->a = a;
    v->q = p >= 0.5f ? (float)((std::sqrt(2.0 * (double)(p - 0.5f)) + 1.0) * 0.5)
                     : (float)(0.5 - std::sqrt(-2.0 * (double)(p - 0.5f)) * 0.5);
    v->data = s->data;
    v->n = s->length;
    v->ls = s->loopStart;
    v->ll = s->loopLength;
    v->kind = s->loopType == 1 ? VOICE_XM_FORWARD : (s->loopType == 2 ? VOICE_XM_PINGPONG : VOICE_XM_ONCE);
    return 1;
}

// The two sample indices of one frame at position k (fraction f), moving the position on and
// folding it into the loop as each kind does. Returns 0 when a one-shot sample has ended.
template <int KIND>
static inline int VoiceIndices(const VoiceSetup& v, float* position, int* i1, int* i2)
{
    const int ls = v.ls, ll = v.ll, n = v.n;
    const int k = (int)*position;
    const float f = *position - (float)k;
    if (KIND == VOICE_XM_FORWARD) {
        int kk = k;
        if (k > ls && k - ls >= ll) {
            kk = (k - ls) % ll + ls;
            *position = (float)kk + f;
        }
        *position += v.step;
        const int j = FoldForward(kk + 1, ls, ll);
        *i1 = kk < 0 ? 0 : kk;
        *i2 = j < n ? j : *i1;
    } else if (KIND == VOICE_XM_PINGPONG) {
        int kk = k;
        if (k > ls) {
            const int m = PingPongPhase(k, ls, ll);
            kk = m < ll ? ls + m : ls - (m - ll) + ll;
            if (m != k - ls)
                *position = (float)(ls + m) + f;
        }
        *position += v.step;
        int j = k + 1;
        if (j > ls) {
            const int m = PingPongPhase(j, ls, ll);
            j = m < ll ? ls + m : ls - (m - ll) + ll;
        }
        *i1 = kk < 0 ? 0 : kk;
        *i2 = j < n ? j : *i1;
    } else if (KIND == VOICE_XM_ONCE) {
        *position += v.step;
        if (k >= n || k < 0)
            return 0;
        *i1 = k;
        *i2 = k + 1 < n ? k + 1 : k;
    } else if (KIND == VOICE_MOD_ONCE) {
        *position += v.step;
        if (k > n || k < 0)
            return 0;
        *i1 = k;
        *i2 = k + 1 < n ? k + 1 : k;
    } else {
        int kk = k;
        if (k > ls && k - ls >= ll) {
            kk = (k - ls) % ll + ls;
            *position = (float)kk + f;
        }
        *position += v.step;
        int k2 = kk + 1;
        if (k2 >= ls + ll)
            k2 = ls;
        if (k2 >= n)
            k2 = k2 - 1;
        *i1 = kk < 0 ? 0 : kk;
        *i2 = k2 < 0 ? 0 : k2;
    }
    return 1;
}

// One frame: s = trunc((s1 + (s2 - s1) x f) x a); left = trunc(s x q); right = s - left.
static inline void VoiceFrame(const VoiceSetup& v, int i1, int i2, float f, int16_t* out)
{
    const int s1 = v.data[i1], s2 = v.data[i2];
    const int s = (int)(((float)s1 + (float)(s2 - s1) * f) * v.a);
    const int left = (int)((float)s * v.q);
    out[0] = (int16_t)left;
    out[1] = (int16_t)(s - left);
}

// Renders frames [from, frames) of one voice; returns 1 when its one-shot sample ended (the rest
// of the tick is then silent).
template <int KIND>
static int RenderVoiceFrames(const VoiceSetup& v, float* position, int from, int frames)
{
    for (int i = from; i < frames; i++) {
        const float f = *position - (float)(int)*position;
        int i1, i2;
        if (!VoiceIndices<KIND>(v, position, &i1, &i2)) {
            memset(v.out + 2 * i, 0, (size_t)(frames - i) * 4);
            return 1;
        }
        VoiceFrame(v, i1, i2, f, v.out + 2 * i);
    }
    return 0;
}

static int RenderVoiceFramesOfKind(const VoiceSetup& v, float* position, int from, int frames)
{
    switch (v.kind) {
    case VOICE_XM_ONCE:
        return RenderVoiceFrames<VOICE_XM_ONCE>(v, position, from, frames);
    case VOICE_XM_FORWARD:
        return RenderVoiceFrames<VOICE_XM_FORWARD>(v, position, from, frames);
    case VOICE_XM_PINGPONG:
        return RenderVoiceFrames<VOICE_XM_PINGPONG>(v, position, from, frames);
    case VOICE_MOD_ONCE:
        return RenderVoiceFrames<VOICE_MOD_ONCE>(v, position, from, frames);
    default:
        return RenderVoiceFrames<VOICE_MOD_LOOP>(v, position, from, frames);
    }
}

// Stores the end of a voice's tick in its channel: a one-shot sample that ended stops the note.
static void FinishVoice(const VoiceSetup& v, float position, int ended)
{
    MusicChannel* const ch = &g_MusicChannels[v.channel];
    if (ended) {
        ch->position = 0.0f;
        ch->period = 0;
    } else {
        ch->position = position;
    }
}

void RenderModVoice(MusicModule* module, int channel, int period, int volume)
{
    VoiceSetup v;
    if (!PrepareModVoice(module, channel, period, volume, &v))
        return;
    float position = g_MusicChannels[channel].position;
    FinishVoice(v, position, RenderVoiceFramesOfKind(v, &position, 0, g_SamplesPerTick));
}

void RenderXmVoice(MusicModule* module, int channel, int period, int volume)
{
    VoiceSetup v;
    if (!PrepareXmVoice(module, channel, period, volume, &v))
        return;
    float position = g_MusicChannels[channel].position;
    FinishVoice(v, position, RenderVoiceFramesOfKind(v, &position, 0, g_SamplesPerTick));
}

static int VoiceIndicesOfKind(const VoiceSetup& v, float* position, int* i1, int* i2)
{
    switch (v.kind) {
    case VOICE_XM_ONCE:
        return VoiceIndices<VOICE_XM_ONCE>(v, position, i1, i2);
    case VOICE_XM_FORWARD:
        return VoiceIndices<VOICE_XM_FORWARD>(v, position, i1, i2);
    case VOICE_XM_PINGPONG:
        return VoiceIndices<VOICE_XM_PINGPONG>(v, position, i1, i2);
    case VOICE_MOD_ONCE:
        return VoiceIndices<VOICE_MOD_ONCE>(v, position, i1, i2);
    default:
        return VoiceIndices<VOICE_MOD_LOOP>(v, position, i1, i2);
    }
}

// Four voices side by side, one per vector lane, frame by frame: the same single-precision
// operations in the same order as one voice alone, so each lane's frames are the same. A frame
// where some lane must fold its loop or ends its sample is done lane by lane.
struct VoiceLanes {
    VoiceSetup v[8];
    alignas(32) float position[8];
    alignas(32) float step[8], a[8], q[8];
    alignas(32) int limit[8];       // the lane folds or ends once k reaches this
    alignas(32) int nextLimit[8];   // a second index reaching this wraps: that frame goes lane by lane
    alignas(32) int mirror[8];      // ping-pong: from here k runs back, index 2 x mirror - k
    alignas(32) int span[8];        // a loop folds back by this much (0: the lane does not fold)
    alignas(32) int secondIsFirst[8];  // -1: a wrapped second index reads the first sample
    alignas(32) int wrapValue[8];   // else the sample at the loop start
    int ended[8];
    int live[8];
};

static const int16_t SILENT_SAMPLES[4] = {0, 0, 0, 0};

static void SetLaneRules(VoiceLanes& g, int l)
{
    const VoiceSetup& v = g.v[l];
    g.step[l] = v.step;
    g.a[l] = v.a;
    g.q[l] = v.q;
    g.mirror[l] = 0x7FFFFFFF;
    g.span[l] = 0;
    g.secondIsFirst[l] = -1;
    g.wrapValue[l] = 0;
    if (!g.live[l]) {
        g.limit[l] = g.nextLimit[l] = 0x7FFFFFFF;
        return;
    }
    const int loopEnd = v.ls + v.ll;
    switch (v.kind) {
    case VOICE_XM_PINGPONG:
        // Forward up to the loop's end, back down to its start, then the position folds.
        g.limit[l] = v.ls + 2 * v.ll;
        g.mirror[l] = loopEnd;
        g.nextLimit[l] = v.n;
        g.span[l] = 2 * v.ll;
        break;
    case VOICE_XM_ONCE:
        g.limit[l] = v.n;
        g.nextLimit[l] = v.n;
        break;
    case VOICE_MOD_ONCE:
        g.limit[l] = v.n + 1;
        g.nextLimit[l] = v.n;
        break;
    default:  // forward loops of both formats
        g.limit[l] = loopEnd;
        g.nextLimit[l] = loopEnd;
        g.span[l] = v.ll;
        g.secondIsFirst[l] = 0;
        g.wrapValue[l] = v.data[v.ls];
        break;
    }
}

// A lane that ended (or pads the group) plays silence from a zero sample.
static void SilenceLane(VoiceLanes& g, int l)
{
    g.live[l] = 0;
    g.v[l].data = SILENT_SAMPLES;
    g.v[l].a = 0.0f;
    g.v[l].step = 0.0f;
    g.position[l] = 0.0f;
    SetLaneRules(g, l);
}

// The frame of every lane one by one, folding loops and ending samples.
static void ScalarFrame(VoiceLanes& g, const int16_t** data, int i, int lanes = 4)
{
    for (int l = 0; l < lanes; l++) {
        const float f = g.position[l] - (float)(int)g.position[l];
        int i1 = 0, i2 = 0;
        if (g.live[l] && !VoiceIndicesOfKind(g.v[l], &g.position[l], &i1, &i2)) {
            g.ended[l] = 1;
            SilenceLane(g, l);
            data[l] = SILENT_SAMPLES;
        }
        if (!g.live[l]) {
            g.v[l].out[2 * i] = g.v[l].out[2 * i + 1] = 0;
            continue;
        }
        VoiceFrame(g.v[l], i1, i2, f, g.v[l].out + 2 * i);
    }
}

static void RenderVoiceGroup(VoiceLanes& g, int frames)
{
    __m128 P = _mm_load_ps(g.position);
    __m128 STEP = _mm_load_ps(g.step), A = _mm_load_ps(g.a), Q = _mm_load_ps(g.q);
    const __m128i ONE = _mm_set1_epi32(1);
    __m128i LIMIT = _mm_sub_epi32(_mm_load_si128((const __m128i*)g.limit), ONE);
    __m128i NEXTLIMIT = _mm_sub_epi32(_mm_load_si128((const __m128i*)g.nextLimit), ONE);
    __m128i MIRROR = _mm_sub_epi32(_mm_load_si128((const __m128i*)g.mirror), ONE);
    __m128i TWICEMIRROR = _mm_add_epi32(MIRROR, _mm_add_epi32(MIRROR, _mm_add_epi32(ONE, ONE)));
    const int16_t* data[4] = {g.v[0].data, g.v[1].data, g.v[2].data, g.v[3].data};
    int16_t* out[4] = {g.v[0].out, g.v[1].out, g.v[2].out, g.v[3].out};
    alignas(16) int k[4];
    const __m128i LOW16 = _mm_set1_epi32(0xFFFF);
    __m128i words[4];
    int pending = 0;
    // Writes the frames gathered so far (they end just before frame `next`) lane by lane.
    auto flushWords = [&](int next) {
        for (int w = 0; w < pending; w++) {
            alignas(16) uint32_t frame[4];
            _mm_store_si128((__m128i*)frame, words[w]);
            for (int l = 0; l < 4; l++)
                memcpy(out[l] + 2 * (next - pending + w), &frame[l], 4);
        }
        pending = 0;
    };
    for (int i = 0; i < frames; i++) {
        const __m128i K = _mm_cvttps_epi32(P);
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(K, LIMIT)))) {
            flushWords(i);
            _mm_store_ps(g.position, P);
            ScalarFrame(g, data, i);
            P = _mm_load_ps(g.position);
            STEP = _mm_load_ps(g.step);
            A = _mm_load_ps(g.a);
            LIMIT = _mm_sub_epi32(_mm_load_si128((const __m128i*)g.limit), ONE);
            NEXTLIMIT = _mm_sub_epi32(_mm_load_si128((const __m128i*)g.nextLimit), ONE);
            MIRROR = _mm_sub_epi32(_mm_load_si128((const __m128i*)g.mirror), ONE);
            TWICEMIRROR = _mm_add_epi32(MIRROR, _mm_add_epi32(MIRROR, _mm_add_epi32(ONE, ONE)));
            continue;
        }
        // Fast frames read both samples with one 32-bit load: k and k + 1, or on the way back
        // of a ping-pong loop k - 1 and k. A frame whose second index wraps goes lane by lane.
        const __m128i back = _mm_cmpgt_epi32(K, MIRROR);
        const __m128i I1 = _mm_or_si128(_mm_and_si128(back, _mm_sub_epi32(TWICEMIRROR, K)), _mm_andnot_si128(back, K));
        const __m128i J0 = _mm_or_si128(_mm_and_si128(back, _mm_sub_epi32(I1, ONE)), _mm_andnot_si128(back, _mm_add_epi32(K, ONE)));
        const __m128i wrap = _mm_cmpgt_epi32(J0, NEXTLIMIT);
        if (_mm_movemask_ps(_mm_castsi128_ps(wrap))) {
            flushWords(i);
            _mm_store_ps(g.position, P);
            ScalarFrame(g, data, i);
            P = _mm_load_ps(g.position);
            STEP = _mm_load_ps(g.step);
            A = _mm_load_ps(g.a);
            LIMIT = _mm_sub_epi32(_mm_load_si128((const __m128i*)g.limit), ONE);
            NEXTLIMIT = _mm_sub_epi32(_mm_load_si128((const __m128i*)g.nextLimit), ONE);
            MIRROR = _mm_sub_epi32(_mm_load_si128((const __m128i*)g.mirror), ONE);
            TWICEMIRROR = _mm_add_epi32(MIRROR, _mm_add_epi32(MIRROR, _mm_add_epi32(ONE, ONE)));
            continue;
        }
        const __m128 F = _mm_sub_ps(P, _mm_cvtepi32_ps(K));
        P = _mm_add_ps(P, STEP);
        const __m128i B = _mm_or_si128(_mm_and_si128(back, J0), _mm_andnot_si128(back, I1));
        _mm_store_si128((__m128i*)k, B);
        uint32_t pair[4];
        for (int l = 0; l < 4; l++)
            memcpy(&pair[l], data[l] + k[l], 4);
        const __m128i W = _mm_set_epi32((int)pair[3], (int)pair[2], (int)pair[1], (int)pair[0]);
        const __m128i LO = _mm_srai_epi32(_mm_slli_epi32(W, 16), 16);
        const __m128i HI = _mm_srai_epi32(W, 16);
        const __m128i S1i = _mm_or_si128(_mm_and_si128(back, HI), _mm_andnot_si128(back, LO));
        const __m128i S2i = _mm_or_si128(_mm_and_si128(back, LO), _mm_andnot_si128(back, HI));
        const __m128 S1 = _mm_cvtepi32_ps(S1i);
        const __m128 D = _mm_cvtepi32_ps(_mm_sub_epi32(S2i, S1i));
        const __m128i V = _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(S1, _mm_mul_ps(D, F)), A));
        const __m128i L = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(V), Q));
        const __m128i R = _mm_sub_epi32(V, L);
        // Each lane's frame as one 32-bit word: the low 16 bits of left and right (as int16
        // stores keep them). Four frames are gathered, then written as one store per lane.
        words[pending++] = _mm_or_si128(_mm_and_si128(L, LOW16), _mm_slli_epi32(R, 16));
        if (pending == 4) {
            const __m128i t0 = _mm_unpacklo_epi32(words[0], words[1]);
            const __m128i t1 = _mm_unpacklo_epi32(words[2], words[3]);
            const __m128i t2 = _mm_unpackhi_epi32(words[0], words[1]);
            const __m128i t3 = _mm_unpackhi_epi32(words[2], words[3]);
            const int first = 2 * (i - 3);
            _mm_storeu_si128((__m128i*)(out[0] + first), _mm_unpacklo_epi64(t0, t1));
            _mm_storeu_si128((__m128i*)(out[1] + first), _mm_unpackhi_epi64(t0, t1));
            _mm_storeu_si128((__m128i*)(out[2] + first), _mm_unpacklo_epi64(t2, t3));
            _mm_storeu_si128((__m128i*)(out[3] + first), _mm_unpackhi_epi64(t2, t3));
            pending = 0;
        }
    }
    flushWords(frames);
    _mm_store_ps(g.position, P);
}

// The same as RenderVoiceGroup with eight lanes, for processors with AVX2 (no fused
// multiply-add: each product is rounded as in the one-voice code).
struct LaneOctet {
    __m256 P, STEP, A, Q, SPANF;
    __m256i LIMIT, NEXTLIMIT, MIRROR, TWICEMIRROR, SPAN, FIRST, WRAPVALUE;
};

__attribute__((target("avx2"))) static void LoadOctet(const VoiceLanes& g, LaneOctet& h)
{
    const __m256i ONE = _mm256_set1_epi32(1);
    h.P = _mm256_load_ps(g.position);
    h.STEP = _mm256_load_ps(g.step);
    h.A = _mm256_load_ps(g.a);
    h.Q = _mm256_load_ps(g.q);
    h.LIMIT = _mm256_sub_epi32(_mm256_load_si256((const __m256i*)g.limit), ONE);
    h.NEXTLIMIT = _mm256_sub_epi32(_mm256_load_si256((const __m256i*)g.nextLimit), ONE);
    h.MIRROR = _mm256_sub_epi32(_mm256_load_si256((const __m256i*)g.mirror), ONE);
    h.TWICEMIRROR = _mm256_add_epi32(h.MIRROR, _mm256_add_epi32(h.MIRROR, _mm256_add_epi32(ONE, ONE)));
    h.SPAN = _mm256_load_si256((const __m256i*)g.span);
    h.SPANF = _mm256_cvtepi32_ps(h.SPAN);
    h.FIRST = _mm256_load_si256((const __m256i*)g.secondIsFirst);
    h.WRAPVALUE = _mm256_load_si256((const __m256i*)g.wrapValue);
}

// Writes the gathered frames (they end just before frame `next`) lane by lane.
__attribute__((target("avx2"))) static void FlushOctetWords(int16_t* const* out, const __m256i* words, int* pending, int next)
{
    for (int w = 0; w < *pending; w++) {
        alignas(32) uint32_t frame[8];
        _mm256_store_si256((__m256i*)frame, words[w]);
        for (int l = 0; l < 8; l++)
            memcpy(out[l] + 2 * (next - *pending + w), &frame[l], 4);
    }
    *pending = 0;
}

// The same as RenderVoiceGroup with eight lanes, for processors with AVX2 (no fused
// multiply-add: each product is rounded as in the one-voice code).
__attribute__((target("avx2"))) static void RenderVoiceGroup8(VoiceLanes& g, int frames)
{
    const __m256i ONE = _mm256_set1_epi32(1);
    LaneOctet h;
    LoadOctet(g, h);
    __m256& P = h.P;
    const int16_t* data[8];
    int16_t* out[8];
    for (int l = 0; l < 8; l++) {
        data[l] = g.v[l].data;
        out[l] = g.v[l].out;
    }
    alignas(32) int k[8];
    alignas(32) uint32_t pair[8];
    const __m256i LOW16 = _mm256_set1_epi32(0xFFFF);
    __m256i words[4];
    int pending = 0;
    for (int i = 0; i < frames; i++) {
        // A loop that has just run past its end folds back by one span, as the lane-by-lane
        // code does (the folded position k' + f is exactly the position less the span); only a
        // sample that ends, or a position past a second span, goes lane by lane.
        const __m256i K0 = _mm256_cvttps_epi32(P);
        const __m256i over = _mm256_cmpgt_epi32(K0, h.LIMIT);
        const __m256i K = _mm256_sub_epi32(K0, _mm256_and_si256(over, h.SPAN));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(K, h.LIMIT)))) {
            FlushOctetWords(out, words, &pending, i);
            _mm256_store_ps(g.position, P);
            ScalarFrame(g, data, i, 8);
            LoadOctet(g, h);
            continue;
        }
        const __m256 folded = _mm256_sub_ps(P, _mm256_and_ps(_mm256_castsi256_ps(over), h.SPANF));
        const __m256i back = _mm256_cmpgt_epi32(K, h.MIRROR);
        const __m256i I1 = _mm256_blendv_epi8(K, _mm256_sub_epi32(h.TWICEMIRROR, K), back);
        const __m256i J0 = _mm256_blendv_epi8(_mm256_add_epi32(K, ONE), _mm256_sub_epi32(I1, ONE), back);
        const __m256i wrap = _mm256_cmpgt_epi32(J0, h.NEXTLIMIT);
        const __m256 F = _mm256_sub_ps(folded, _mm256_cvtepi32_ps(K));
        P = _mm256_add_ps(folded, h.STEP);
        _mm256_store_si256((__m256i*)k, _mm256_blendv_epi8(I1, J0, back));
        for (int l = 0; l < 8; l++)
            memcpy(&pair[l], data[l] + k[l], 4);
        const __m256i W = _mm256_load_si256((const __m256i*)pair);
        const __m256i LO = _mm256_srai_epi32(_mm256_slli_epi32(W, 16), 16);
        const __m256i HI = _mm256_srai_epi32(W, 16);
        const __m256i S1i = _mm256_blendv_epi8(LO, HI, back);
        // A second index past its limit reads the first sample again (ends of one-shot and
        // ping-pong samples) or the loop's start (forward loops).
        const __m256i S2i = _mm256_blendv_epi8(_mm256_blendv_epi8(HI, LO, back),
                                               _mm256_blendv_epi8(h.WRAPVALUE, S1i, h.FIRST), wrap);
        const __m256 S1 = _mm256_cvtepi32_ps(S1i);
        const __m256 D = _mm256_cvtepi32_ps(_mm256_sub_epi32(S2i, S1i));
        const __m256 product = _mm256_mul_ps(D, F);
        const __m256i V = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(S1, product), h.A));
        const __m256i L = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(V), h.Q));
        const __m256i R = _mm256_sub_epi32(V, L);
        words[pending++] = _mm256_or_si256(_mm256_and_si256(L, LOW16), _mm256_slli_epi32(R, 16));
        if (pending == 4) {
            // Unpacking works within each 128-bit half: lanes 0..3 and 4..7 transpose alike.
            const __m256i t0 = _mm256_unpacklo_epi32(words[0], words[1]);
            const __m256i t1 = _mm256_unpacklo_epi32(words[2], words[3]);
            const __m256i t2 = _mm256_unpackhi_epi32(words[0], words[1]);
            const __m256i t3 = _mm256_unpackhi_epi32(words[2], words[3]);
            const __m256i r[4] = {_mm256_unpacklo_epi64(t0, t1), _mm256_unpackhi_epi64(t0, t1),
                                  _mm256_unpacklo_epi64(t2, t3), _mm256_unpackhi_epi64(t2, t3)};
            const int first = 2 * (i - 3);
            for (int l = 0; l < 4; l++) {
                _mm_storeu_si128((__m128i*)(out[l] + first), _mm256_castsi256_si128(r[l]));
                _mm_storeu_si128((__m128i*)(out[l + 4] + first), _mm256_extracti128_si256(r[l], 1));
            }
            pending = 0;
        }
    }
    FlushOctetWords(out, words, &pending, frames);
    _mm256_store_ps(g.position, P);
}

void RenderVoices(MusicModule* module, int xm, const int* channels, const int* periods, const int* volumes, int count)
{
    static int16_t scratch[8][MUSIC_CHANNEL_BUFFER_FRAMES * 2];
    VoiceLanes g;
    int lanes = 0;
    const int frames = g_SamplesPerTick;
    static const int wide = __builtin_cpu_supports("avx2");
    const int width = wide ? 8 : 4;
    auto flush = [&]() {
        const int group = lanes > 4 ? 8 : 4;
        for (int l = lanes; l < group; l++) {
            g.v[l].out = scratch[l];
            g.v[l].channel = -1;
            g.ended[l] = 0;
            SilenceLane(g, l);
        }
        if (group == 8)
            RenderVoiceGroup8(g, frames);
        else
            RenderVoiceGroup(g, frames);
        for (int l = 0; l < lanes; l++)
            FinishVoice(g.v[l], g.position[l], g.ended[l]);
        lanes = 0;
    };
    for (int i = 0; i < count; i++) {
        VoiceSetup v;
        const int ok = xm ? PrepareXmVoice(module, channels[i], periods[i], volumes[i], &v)
                          : PrepareModVoice(module, channels[i], periods[i], volumes[i], &v);
        if (!ok)
            continue;
        float position = g_MusicChannels[v.channel].position;
        if (position < 0.0f) {
            FinishVoice(v, position, RenderVoiceFramesOfKind(v, &position, 0, frames));
            continue;
        }
        g.v[lanes] = v;
        g.position[lanes] = position;
        g.ended[lanes] = 0;
        g.live[lanes] = 1;
        SetLaneRules(g, lanes);
        if (++lanes == width)
            flush();
    }
    if (lanes > 0)
        flush();
}
