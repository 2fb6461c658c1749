// Loads arbitrary bytes as a sound effect: read as Ogg Vorbis or WAVE as their first bytes say.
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
    const char* const path = "/tmp/ruvex_fuzz_sound_ogg.snd";
    FILE* const file = fopen(path, "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    ReleaseSoundEffect(LoadSoundEffect(path));
    ReleaseSoundEffect(LoadSoundEffectAtRate(path, 22050));
    return 0;
}
