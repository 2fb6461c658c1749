// Decoding effect files, each read whole through one open: Ogg Vorbis through vorbisfile from the
// bytes read, RIFF WAVE by walking its chunks, and the linear resampler to 44,100 Hz.
#include "platform/file_paths.h"
#include "sound/ogg_file.h"
#include "sound/sound_effect.h"

#include <cstdlib>
#include <cstring>
#include <limits>

int g_OggSampleCount = 0;
int g_OggChannelCount = 1;
int g_OggSampleRate = 44100;
int g_ResampledCount = 0;

// An effect longer than this (about 12 minutes at 44,100 Hz) is taken as a damaged file: at a
// low rate each sample of a small file resamples to hundreds, and the header's rate and length
// could ask for gigabytes.
static const long SOUND_EFFECT_MAX_SAMPLES = 1L << 25;

namespace {

// An Ogg stream read by vorbisfile from bytes already in memory.
struct OggEffectBytes {
    const unsigned char* bytes;
    size_t size;
    size_t at;
};

size_t ReadOggEffectBytes(void* out, size_t size, size_t count, void* source)
{
    OggEffectBytes* const stream = static_cast<OggEffectBytes*>(source);
    if (size == 0)
        return 0;
    const size_t items = (stream->size - stream->at) / size < count ? (stream->size - stream->at) / size : count;
    memcpy(out, stream->bytes + stream->at, items * size);
    stream->at += items * size;
    return items;
}

int SeekOggEffectBytes(void* source, ogg_int64_t offset, int whence)
{
    OggEffectBytes* const stream = static_cast<OggEffectBytes*>(source);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (ogg_int64_t)stream->at : (ogg_int64_t)stream->size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > (ogg_int64_t)stream->size)
        return -1;
    stream->at = (size_t)to;
    return 0;
}

long TellOggEffectBytes(void* source) { return (long)static_cast<OggEffectBytes*>(source)->at; }

} // namespace

bool IsOggBytes(const unsigned char* bytes, size_t size) { return size >= 4 && memcmp(bytes, "OggS", 4) == 0; }

int8_t* DecodeOggBytes(const unsigned char* bytes, size_t size, const char* name)
{
    OggEffectBytes stream = {bytes, size, 0};
    const ov_callbacks callbacks = {ReadOggEffectBytes, SeekOggEffectBytes, nullptr, TellOggEffectBytes};
    OggVorbis_File vf;
    if (ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks) < 0) {
        fprintf(stderr, "LoadSoundEffect(%s): not a readable Ogg Vorbis stream\n", name);
        return nullptr;
    }
    ov_comment(&vf, -1);
    const vorbis_info* const info = ov_info(&vf, -1);
    const int channels = info ? info->channels : 0;
    const long rate = info ? info->rate : 0;
    const ogg_int64_t n = ov_pcm_total(&vf, -1);
    if (n < 0 || n > SOUND_EFFECT_MAX_SAMPLES || channels < 1 || channels > 8 || rate < 100 || rate > 200000) {
        fprintf(stderr, "LoadSoundEffect(%s): bad length, channel count or rate\n", name);
        ov_clear(&vf);
        return nullptr;
    }
    const size_t capacity = (size_t)n * (size_t)channels;
    int8_t* const out = (int8_t*)calloc(capacity + 1, 1);
    if (!out) {
        ov_clear(&vf);
        return nullptr;
    }
    // A stream whose later links have more channels, or that decodes longer than announced, is
    // cut at the buffer's end.
    size_t filled = 0;
    char block[1024];
    for (;;) {
        int bitstream = 0;
        const long got = ov_read(&vf, block, sizeof block, 0, 1, 1, &bitstream);
        if (got == 0)
            break;
        if (got < 0) {
            fprintf(stderr, "LoadSoundEffect(%s): the Ogg Vorbis stream is damaged\n", name);
            ov_clear(&vf);
            free(out);
            return nullptr;
        }
        const size_t room = capacity - filled;
        const size_t take = (size_t)got < room ? (size_t)got : room;
        memcpy(out + filled, block, take);
        filled += take;
    }
    ov_clear(&vf);
    g_OggSampleCount = (int)n;
    g_OggChannelCount = channels;
    g_OggSampleRate = (int)rate;
    return out;
}

unsigned char* ReadSoundFile(const char* path, size_t* size, DataFileFound* found)
{
    unsigned char* const bytes = ReadWholeDataFileFound(path, size_t(std::numeric_limits<long>::max()), size, found);
    // A device, FIFO or socket was said by the opener.
    if (!bytes && found->outcome != RegularFileOpen::NOT_REGULAR)
        fprintf(stderr, "LoadWaveFile(%s): %s\n", found->path, DataFileProblem(*found).c_str());
    return bytes;
}

int8_t* DecodeOggFile(const char* path)
{
    size_t size = 0;
    DataFileFound found;
    unsigned char* const bytes = ReadSoundFile(path, &size, &found);
    if (!bytes)
        return nullptr;
    int8_t* const out = DecodeOggBytes(bytes, size, found.path);
    free(bytes);
    return out;
}

int16_t* ResampleTo44100(const int16_t* samples, int count, int rate)
{
    const int m = (int)((44100.0f / (float)rate) * (float)count);
    g_ResampledCount = m;
    int16_t* const out = (int16_t*)malloc(((size_t)(m > 0 ? m : 0) + 1) * sizeof(int16_t));
    if (!out)
        return nullptr;
    const float inv = 1.0f / (float)m;
    for (int i = 0; i < m; i++) {
        const float x = (float)i * (float)(count - 2) * inv;
        const int k = (int)x;
        const float f = x - (float)k;
        const float a = k >= 0 && k < count ? samples[k] : 0.0f;
        const float b = k + 1 >= 0 && k + 1 < count ? samples[k + 1] : a;
        out[i] = (int16_t)(int)((b - a) * f + a);
    }
    return out;
}

static uint32_t Read32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
static uint16_t Read16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

int16_t* DecodeWaveFile(const char* path, int rate)
{
    size_t size = 0;
    DataFileFound found;
    unsigned char* const bytes = ReadSoundFile(path, &size, &found);
    if (!bytes)
        return nullptr;
    int16_t* const out = DecodeWaveBytes(bytes, size, found.path, rate);
    free(bytes);
    return out;
}

int16_t* DecodeWaveBytes(const unsigned char* file, size_t size, const char* path, int rate)
{
    const char* problem = nullptr;
    const unsigned char* fmt = nullptr;
    const unsigned char* data = nullptr;
    uint32_t dataBytes = 0;
    if (size < 12 || memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0) {
        problem = "not a RIFF WAVE file";
    } else {
        // Walk the chunks for "fmt " and "data"; every size is checked against the file.
        size_t at = 12;
        while (at + 8 <= size && !data) {
            const uint32_t chunk = Read32(file + at + 4);
            if (memcmp(file + at, "fmt ", 4) == 0 && chunk >= 16 && chunk <= size - at - 8)
                fmt = file + at + 8;
            if (memcmp(file + at, "data", 4) == 0) {
                if (chunk > size - at - 8)
                    problem = "data chunk longer than the file";
                data = file + at + 8;
                dataBytes = chunk;
            }
            at += 8 + (size_t)chunk + (chunk & 1);
        }
        if (!fmt || !data)
            problem = problem ? problem : "no fmt or data chunk";
    }
    int channels = 0, bits = 0;
    if (!problem) {
        channels = Read16(fmt + 2);
        bits = Read16(fmt + 14);
        if (rate == 0)
            rate = (int)Read32(fmt + 4);
        if (channels < 1 || channels > 2)
            problem = "unsupported channel count";
        else if (bits != 8 && bits != 16)
            problem = "unsupported sample size";
        else if (rate < 100 || rate > 200000)
            problem = "sample rate out of range";
    }
    const long count = bits == 8 ? (long)dataBytes : (long)dataBytes / 2;
    if (!problem && (count < channels || 44100.0 / rate * count > (double)SOUND_EFFECT_MAX_SAMPLES))
        problem = "no samples or too long";
    if (problem) {
        fprintf(stderr, "LoadWaveFile(%s): %s\n", path, problem);
        return nullptr;
    }
    // Effects are mono: the channels of each frame are mixed to their mean. Taken as mono bytes,
    // a stereo file would play its frames one channel after the other: twice as long, an octave
    // low. The chunks are walked above for the same reason: the header read at fixed places
    // would take another chunk's bytes for the format or the length and play noise.
    const long frames = count / channels;
    int16_t* const samples = (int16_t*)malloc(((size_t)frames + 1) * sizeof(int16_t));
    if (!samples)
        return nullptr;
    for (long i = 0; i < frames; i++) {
        int sum = 0;
        for (int c = 0; c < channels; c++) {
            const long k = i * channels + c;
            sum += bits == 8 ? (data[k] - 128) * 256 : (int16_t)Read16(data + 2 * k);
        }
        samples[i] = (int16_t)(sum / channels);
    }
    int16_t* const out = ResampleTo44100(samples, (int)frames, rate);
    free(samples);
    if (out && g_ResampledCount < 1) {
        fprintf(stderr, "LoadWaveFile(%s): no samples\n", path);
        free((void*)out);
        return nullptr;
    }
    return out;
}
