#include <cstdlib>
#include <cstring>
#include <limits>
#include "foundation/jpeg2000.h"
#include "foundation/jpeg2000_codec.h"
#include "foundation/picture_file.h"
#include "platform/file_paths.h"

// Source of the codec's reads: the codestream bytes in memory.
struct J2kMemorySource {
    const uint8_t* data;
    size_t length;
    size_t pos;
};

static OPJ_SIZE_T J2kSourceRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    J2kMemorySource* source = static_cast<J2kMemorySource*>(user);
    const size_t left = source->length - source->pos;
    if (left == 0)
        return OPJ_SIZE_T(-1);
    const size_t n = count < left ? count : left;
    memcpy(buffer, source->data + source->pos, n);
    source->pos += n;
    return n;
}

static OPJ_OFF_T J2kSourceSkip(OPJ_OFF_T count, void* user)
{
    J2kMemorySource* source = static_cast<J2kMemorySource*>(user);
    if (count < 0) {
        const size_t back = size_t(-count) < source->pos ? size_t(-count) : source->pos;
        source->pos -= back;
        return -OPJ_OFF_T(back);
    }
    const size_t left = source->length - source->pos;
    const size_t n = size_t(count) < left ? size_t(count) : left;
    source->pos += n;
    return OPJ_OFF_T(n);
}

static OPJ_BOOL J2kSourceSeek(OPJ_OFF_T pos, void* user)
{
    J2kMemorySource* source = static_cast<J2kMemorySource*>(user);
    if (pos < 0 || uint64_t(pos) > source->length)
        return OPJ_FALSE;
    source->pos = size_t(pos);
    return OPJ_TRUE;
}

// Position of the first start-of-codestream marker followed by the image-size marker
// (FF 4F FF 51) among positions 0 .. length - 4 - spare, or -1.
static int64_t FindCodestream(const uint8_t* data, size_t length, size_t spare)
{
    for (size_t i = 0; i + 4 + spare <= length; i++) {
        if (data[i] == 0xFF && data[i + 1] == 0x4F && data[i + 2] == 0xFF && data[i + 3] == 0x51)
            return int64_t(i);
    }
    return -1;
}

// Alpha of a 3-component pixel by the file loader's mode; the opaque alpha is always 255.
static uint8_t J2kModeAlpha(int mode, const uint8_t* rgb)
{
    switch (mode) {
    case 1: return rgb[0] + rgb[1] + rgb[2] < 10 ? 0 : 255;
    case 3: return 128;
    case 4: return 70;
    case 5: return 150;
    case 7: return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0 ? 0 : 255;
    default: return 255;
    }
}

// Checks the decoded planes against the image they make: 1, 3 or 4 components, each with the
// layout of component 0 and exactly width x height samples. The conversion reads every plane at
// component 0's sample positions: a subsampled or smaller plane would be read past its end.
static bool J2kPlanesFit(const opj_image_t* codecImage, int width, int height)
{
    const opj_image_comp_t& first = codecImage->comps[0];
    for (OPJ_UINT32 c = 0; c < codecImage->numcomps; c++) {
        const opj_image_comp_t& comp = codecImage->comps[c];
        if (!comp.data || comp.dx != first.dx || comp.dy != first.dy || comp.w != OPJ_UINT32(width) ||
            comp.h != OPJ_UINT32(height))
            return false;
    }
    return true;
}

// Decodes the codestream at data and fills the image; mode < 0 gives 3-component images alpha 255.
// On failure the image is emptied and one line names the source.
static void DecodeCodestream(const uint8_t* data, size_t length, int mode, const char* name, Image* image)
{
    CodecAllocInit();
    J2kMemorySource source = {data, length, 0};
    opj_stream_t* stream = opj_stream_default_create(OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_image_t* codecImage = nullptr;
    const char* problem = nullptr;
    if (!stream || !codec) {
        problem = "cannot start the JPEG 2000 decoder";
    } else {
        opj_stream_set_read_function(stream, J2kSourceRead);
        opj_stream_set_skip_function(stream, J2kSourceSkip);
        opj_stream_set_seek_function(stream, J2kSourceSeek);
        opj_stream_set_user_data(stream, &source, nullptr);
        opj_stream_set_user_data_length(stream, length);
        J2kSetHandlers(codec);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec, &parameters) || !opj_read_header(stream, codec, &codecImage))
            problem = "bad JPEG 2000 header";
    }
    int width = 0;
    int height = 0;
    int64_t areaWidth = 0;
    int64_t areaHeight = 0;
    if (!problem) {
        const OPJ_UINT32 n = codecImage->numcomps;
        areaWidth = int64_t(codecImage->x1) - codecImage->x0;
        areaHeight = int64_t(codecImage->y1) - codecImage->y0;
        if (n != 1 && n != 3 && n != 4)
            problem = "unsupported JPEG 2000 component count";
        else if (areaWidth < 1 || areaHeight < 1 || areaWidth > INT32_MAX || areaHeight > INT32_MAX)
            problem = "unsupported JPEG 2000 image size";
    }
    if (!problem) {
        width = CeilDiv(int(areaWidth), int(codecImage->comps[0].dx));
        height = CeilDiv(int(areaHeight), int(codecImage->comps[0].dy));
        J2kForgetWarnings();
        if (!ImageSizeAllowed(width, height))
            problem = "unsupported JPEG 2000 image size";
        else if (!opj_decode(codec, stream, codecImage) || !opj_end_decompress(codec, stream))
            problem = "corrupt JPEG 2000 data";
        // The codec decodes on past damage it notices and only warns: the picture it gives then
        // has garbled or missing blocks, which would be handed over as a sound image.
        else if (J2kFirstWarning()[0] != 0)
            problem = "damaged JPEG 2000 picture data";
        else if (!J2kPlanesFit(codecImage, width, height))
            problem = "JPEG 2000 planes do not match the image size";
    }
    uint8_t* pixels = nullptr;
    const size_t count = size_t(width) * size_t(height);
    if (!problem) {
        pixels = static_cast<uint8_t*>(malloc(codecImage->numcomps == 1 ? count : count * 4));
        if (!pixels)
            problem = "out of memory";
    }
    if (!problem) {
        const opj_image_comp_t* comps = codecImage->comps;
        // Each sample gives its low 8 bits, sample i of every plane making pixel i.
        if (codecImage->numcomps == 1) {
            for (size_t i = 0; i < count; i++)
                pixels[i] = uint8_t(comps[0].data[i]);
        } else {
            const bool alpha = codecImage->numcomps == 4;
            for (size_t i = 0; i < count; i++) {
                uint8_t* p = pixels + i * 4;
                p[0] = uint8_t(comps[0].data[i]);
                p[1] = uint8_t(comps[1].data[i]);
                p[2] = uint8_t(comps[2].data[i]);
                p[3] = alpha ? uint8_t(comps[3].data[i]) : J2kModeAlpha(mode, p);
            }
        }
        image->pixels = pixels;
        image->width = width;
        image->height = height;
        image->hasAlpha = codecImage->numcomps == 4;
        image->singleChannel = codecImage->numcomps == 1;
    }
    if (codecImage)
        opj_image_destroy(codecImage);
    if (codec)
        opj_destroy_codec(codec);
    if (stream)
        opj_stream_destroy(stream);
    CodecFreeAll();
    if (problem) {
        // A decode the codec failed says its error; one it finished with a warning, the warning.
        const char* detail = J2kLastError()[0] != 0 ? J2kLastError() : J2kFirstWarning();
        fprintf(stderr, "image: %s: %s%s%s\n", name, problem, detail[0] ? ": " : "", detail);
        ClearImage(image);
    }
}

void LoadJpeg2000Stream(FILE* file, const char* name, Image* image, char mode)
{
    size_t got = 0;
    uint8_t* data = ReadWholeStream(file, size_t(std::numeric_limits<long>::max()), &got);
    if (!data) {
        fprintf(stderr, "image: %s: cannot be read\n", name);
        ClearImage(image);
        return;
    }
    const int64_t start = FindCodestream(data, got, 0);
    if (start < 0) {
        fprintf(stderr, "image: %s: no JPEG 2000 codestream\n", name);
        ClearImage(image);
    } else {
        DecodeCodestream(data + start, got - size_t(start), mode, name, image);
    }
    free(data);
}

bool LoadJpeg2000Image(const char* path, Image* image, char mode)
{
    return LoadPictureFile(path, image, mode, LoadJpeg2000Stream);
}

void DecodeJ2kMemory(size_t length, const uint8_t* data, Image* image)
{
    const int64_t start = FindCodestream(data, length, 1);
    if (start < 0) {
        fprintf(stderr, "image: JPEG 2000 data in memory: no codestream\n");
        return;
    }
    DecodeCodestream(data + start, length - size_t(start), -1, "JPEG 2000 data in memory", image);
}

int DecodeJ2kBlock(const uint8_t* block, size_t available, Image* image)
{
    if (available < 4) {
        fprintf(stderr, "image: JPEG 2000 block: truncated length\n");
        return -1;
    }
    const uint32_t length = uint32_t(block[0]) | uint32_t(block[1]) << 8 | uint32_t(block[2]) << 16 |
                            uint32_t(block[3]) << 24;
    // The length comes from the data: one beyond it would have the decoder read past the block.
    if (length > available - 4) {
        fprintf(stderr, "image: JPEG 2000 block: length %u runs past the data\n", length);
        return -1;
    }
    DecodeJ2kMemory(length, block + 4, image);
    return int(length) + 4;
}

void ReadJ2kBlock(FILE* file, Image* image)
{
    uint8_t head[4];
    const long here = ftell(file);
    long end = -1;
    if (here >= 0 && fseek(file, 0, SEEK_END) == 0)
        end = ftell(file);
    if (end < 0 || fseek(file, here, SEEK_SET) != 0 || fread(head, 1, 4, file) != 4) {
        fprintf(stderr, "image: JPEG 2000 block: cannot read its length\n");
        return;
    }
    const uint32_t length = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                            uint32_t(head[3]) << 24;
    // The length comes from the file: one beyond its end would allocate up to 4 GiB for bytes
    // that are not there.
    if (uint64_t(length) > uint64_t(end - here - 4)) {
        fprintf(stderr, "image: JPEG 2000 block: length %u runs past the file\n", length);
        return;
    }
    uint8_t* data = static_cast<uint8_t*>(malloc(size_t(length) + 1));
    if (!data || fread(data, 1, length, file) != length) {
        fprintf(stderr, "image: JPEG 2000 block: cannot read its data\n");
        free(data);
        return;
    }
    DecodeJ2kMemory(length, data, image);
    free(data);
}
