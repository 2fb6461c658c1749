// The module player: one tick at a time it reads rows, starts notes, applies effects and renders
// every channel's share of the tick into that channel's buffer.
#pragma once

#include "sound/music_module.h"

struct MusicChannel {
    int period;
    int tremoloDepth, tremoloSpeed;
    int instrument;
    float position;
    int volume;
    int volumeSlide;
    int noteCutTick;
    int note;
    int finetune;
    int fineVolumeSlide;
    int vibratoDepth, vibratoSpeed;
    int noteDelayTick;
    int arpeggioStep, arpeggioX, arpeggioY;
    int portaUpSpeed, portaDownSpeed;
    int vibratoPos, tremoloPos;
    int delayedVolume;
    float delayedPosition;
    int delayedPeriod;
    int tonePortaSpeed, tonePortaTarget;
    int fadeVolume;
    int fadeoutSpeed;
    int sampleIndex;
    int volumeEnvelopePos, panningEnvelopePos;
};

extern int g_MusicOrder;
extern int g_MusicRow;
extern int g_MusicTick;
extern int g_MusicSpeed;
extern float g_TickRate;
extern int g_SamplesPerTick;
extern int g_PatternDelay;
extern int g_PatternLoopRow;
extern int g_PatternLoopCount;
extern float g_ChannelPan[32];
extern MusicChannel g_MusicChannels[32];

void PlayModTick(MusicModule* module);
void PlayXmTick(MusicModule* module);
void ResetMusicChannels();

// Voice rendering of one channel's tick (frames [pending, pending + g_SamplesPerTick) of its
// buffer) with the tick's period and volume.
void RenderModVoice(MusicModule* module, int channel, int period, int volume);
void RenderXmVoice(MusicModule* module, int channel, int period, int volume);
void RenderSilence(int channel);

// XM envelopes: (instrument, position in ticks) -> level.
float VolumeEnvelope(const XmInstrument* inst, int t);
float VolumeEnvelopeLoop(const XmInstrument* inst, int t);
float VolumeEnvelopeSustain(const XmInstrument* inst, int t);
float PanningEnvelope(const XmInstrument* inst, int t);
float PanningEnvelopeLoop(const XmInstrument* inst, int t);
float PanningEnvelopeSustain(const XmInstrument* inst, int t);
float XmAmigaFrequency(int period);

// The sample a channel plays, or null when there is none with data.
const MusicSample* ChannelSample(const MusicModule* module, const MusicChannel* ch);
