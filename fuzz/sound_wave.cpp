// Loads arbitrary bytes as a WAVE sound effect, through the decoder and into an effect buffer.
#include "sound/sound_device.h"
#include "sound/sound_effect.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int started = 0;
    if (!started) {
        UseVirtualAudioDevice(1);
        InitSound(nullptr);
        started = 1;
    }
    const char* const path = "/tmp/ruvex_fuzz_sound_wave.snd";
    FILE* const file = fopen(path, "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    ReleaseSoundEffect(LoadWaveFile(path));
    ReleaseSoundEffect(LoadWaveFileAtRate(path, 8000));
    return 0;
}
