// The audio output under the DirectSound layer: one device that mixes every playing voice into
// 44,100 Hz 16-bit stereo. Two back ends: SDL2's audio callback for the program, and a virtual
// device without any thread that tests advance by hand and whose output they capture.
#pragma once

#include <cstdint>

enum { AUDIO_OUTPUT_RATE = 44100 };

// One sound buffer as the mixer sees it. Samples are signed 16-bit, mono or stereo interleaved.
// The position counts frames in 32.32 fixed point; the step is the playback rate over 44,100.
struct AudioVoice {
    int16_t* samples;
    uint32_t frames;
    int channels;
    uint64_t position;
    uint64_t step;
    int32_t leftGain;   // 16.16 fixed point, 65,536 = unchanged
    int32_t rightGain;
    int playing;
    int looping;
};

// The mixing rule, for every output frame and every playing voice:
//   i = position >> 32, f = (position >> 16) & 0xFFFF;
//   s0 = sample i, s1 = sample i + 1 (past the end: sample 0 when looping, else s0);
//   v = s0 + (((s1 - s0) * f) >> 16);
//   left += (v * leftGain) >> 16 and right += (v * rightGain) >> 16 (a mono voice feeds both
//   from its one channel, a stereo voice each side from its own);
//   position += step; past the last frame a looping voice wraps, any other stops at position 0.
// The sums are limited to -32,768..32,767. Shifts are arithmetic (they round toward minus infinity).
void MixAudioVoices(AudioVoice* const* voices, int count, int16_t* out, int frames);

// Gains from a DirectSound volume and pan in hundredths of a decibel: the volume applies to both
// sides, a positive pan lowers the left side by that much and a negative pan the right side.
// gain = round(65,536 x 10^(hundredths / 2,000)).
void SetAudioVoiceGains(AudioVoice* voice, int volume, int pan);

// Step for a playback rate in samples per second.
uint64_t AudioVoiceStep(int rate);

// Number of output devices: 0 when none can be used, with one stderr line that names the audio
// driver and why. SDL may not know (then 1 is reported and opening the device decides).
int CountAudioDevices();

// Opens the device (SDL, or the virtual device when selected): 1 on success, 0 when there is no
// sound output. Opening an open device is a no-op that succeeds.
int OpenAudioDevice();
void CloseAudioDevice();
int AudioDeviceIsOpen();

// Voices join the mix while registered; every change to a registered voice happens between
// LockAudioDevice and UnlockAudioDevice (the lock is recursive and owned by one thread at a time).
void AddAudioVoice(AudioVoice* voice);
void RemoveAudioVoice(AudioVoice* voice);
void LockAudioDevice();
void UnlockAudioDevice();

// Virtual device: selected before the device opens; the "no device" switch makes the device
// count 0, as on a machine without a sound card.
void UseVirtualAudioDevice(int on);
void SetVirtualAudioDeviceMissing(int missing);
// Plays frames on the virtual device: mixes them, writes them to out (2 x frames samples) when
// out is not null and moves every cursor. Returns 0 when the virtual device is not open.
int AdvanceVirtualAudioDevice(int frames, int16_t* out);
