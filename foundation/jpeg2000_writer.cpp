#include <cstdlib>
#include <cstring>
#include "foundation/image_save.h"
#include "foundation/jpeg2000.h"
#include "foundation/jpeg2000_codec.h"

// Target of the codec's writes: a fixed buffer; writing past its capacity fails the encode.
struct J2kMemoryTarget {
    uint8_t* data;
    size_t capacity;
    size_t pos;
    size_t length;   // bytes written so far (the furthest position reached)
};

static OPJ_SIZE_T J2kTargetWrite(void* buffer, OPJ_SIZE_T count, void* user)
{
    J2kMemoryTarget* target = static_cast<J2kMemoryTarget*>(user);
    if (count > target->capacity - target->pos)
        return OPJ_SIZE_T(-1);
    memcpy(target->data + target->pos, buffer, count);
    target->pos += count;
    if (target->pos > target->length)
        target->length = target->pos;
    return count;
}

static OPJ_OFF_T J2kTargetSkip(OPJ_OFF_T count, void* user)
{
    J2kMemoryTarget* target = static_cast<J2kMemoryTarget*>(user);
    if (count < 0 ? size_t(-count) > target->pos : size_t(count) > target->capacity - target->pos)
        return -1;
    target->pos = size_t(OPJ_OFF_T(target->pos) + count);
    if (target->pos > target->length)
        target->length = target->pos;
    return count;
}

static OPJ_BOOL J2kTargetSeek(OPJ_OFF_T pos, void* user)
{
    J2kMemoryTarget* target = static_cast<J2kMemoryTarget*>(user);
    if (pos < 0 || uint64_t(pos) > target->capacity)
        return OPJ_FALSE;
    target->pos = size_t(pos);
    return OPJ_TRUE;
}

// Fills one plane per component from bytes 0 .. count - 1 of every 4-byte pixel. The codec takes
// the planes over when compression starts (and frees them itself), so they come from its own
// allocator rather than the tracker; ReleaseJ2kPlanes frees those it did not take.
static int FillJ2kPlanes(opj_image_t* codecImage, const Image* image, int bytesPerPixel)
{
    const size_t count = size_t(image->width) * size_t(image->height);
    for (OPJ_UINT32 c = 0; c < codecImage->numcomps; c++) {
        OPJ_INT32* plane = static_cast<OPJ_INT32*>(opj_image_data_alloc(count * sizeof(OPJ_INT32)));
        if (!plane)
            return 0;
        for (size_t i = 0; i < count; i++)
            plane[i] = image->pixels[i * size_t(bytesPerPixel) + c];
        codecImage->comps[c].data = plane;
    }
    return 1;
}

static void ReleaseJ2kPlanes(opj_image_t* codecImage)
{
    for (OPJ_UINT32 c = 0; codecImage && codecImage->comps && c < codecImage->numcomps; c++) {
        opj_image_data_free(codecImage->comps[c].data);
        codecImage->comps[c].data = nullptr;
    }
}

int ImageToJ2kComponents(opj_image* codecImage, const Image* image)
{
    return FillJ2kPlanes(codecImage, image, 4);
}

int GreyImageToJ2kComponent(opj_image* codecImage, const Image* image)
{
    return FillJ2kPlanes(codecImage, image, 1);
}

// Builds the codec image (through the tracker): 1 grey, 3 RGB or 4 RGBA components of 8-bit
// unsigned samples, no subsampling, covering (0, 0) to (width, height).
static opj_image_t* BuildCodecImage(const Image* image)
{
    const OPJ_UINT32 count = image->singleChannel ? 1 : image->hasAlpha ? 4 : 3;
    opj_image_t* codecImage = static_cast<opj_image_t*>(CodecCalloc(1, sizeof(opj_image_t)));
    if (!codecImage)
        return nullptr;
    codecImage->comps = static_cast<opj_image_comp_t*>(CodecCalloc(count, sizeof(opj_image_comp_t)));
    if (!codecImage->comps)
        return nullptr;
    codecImage->x1 = OPJ_UINT32(image->width);
    codecImage->y1 = OPJ_UINT32(image->height);
    codecImage->numcomps = count;
    codecImage->color_space = count == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB;
    for (OPJ_UINT32 c = 0; c < count; c++) {
        opj_image_comp_t& comp = codecImage->comps[c];
        comp.dx = comp.dy = 1;
        comp.w = OPJ_UINT32(image->width);
        comp.h = OPJ_UINT32(image->height);
        comp.prec = 8;
        comp.sgnd = 0;
        comp.alpha = c == 3;
    }
    const int filled = image->singleChannel ? GreyImageToJ2kComponent(codecImage, image)
                                            : ImageToJ2kComponents(codecImage, image);
    if (!filled) {
        ReleaseJ2kPlanes(codecImage);
        return nullptr;
    }
    return codecImage;
}

// One tile, one layer of the given budget, LRCP, reversible 5/3 without quantisation, 64 x 64
// code blocks. An image too small for 6 resolutions gets as many as its smaller side allows.
// Each code block ends with predictable termination, which lets the reader tell damaged
// picture data from sound (the codestream's layout says nothing of the coded bits): with the
// plain code-block style, a file of ours whose coded data is damaged would load as a garbled
// picture with no word said.
static void BuildCodingParams(J2kCodingParams* params, const Image* image, int components, uint64_t budget)
{
    memset(params, 0, sizeof *params);
    params->tileWidth = image->width;
    params->tileHeight = image->height;
    params->tilesX = params->tilesY = 1;
    params->layers = 1;
    params->layerBudget = budget;
    params->componentTransform = components >= 3;
    params->componentCount = components;
    // Six resolution levels, fewer for a picture whose smaller side is under 32 pixels: the codec
    // refuses more levels than the picture can be halved, so a small picture would not be written.
    const int smaller = image->width < image->height ? image->width : image->height;
    const int levels = FloorLog2(smaller) + 1;
    for (int c = 0; c < components; c++) {
        J2kComponentParams& comp = params->components[c];
        comp.resolutions = levels < 6 ? levels : 6;
        comp.codeBlockWidthExp = 6;
        comp.codeBlockHeightExp = 6;
        comp.codeBlockStyle = J2K_PREDICTABLE_TERMINATION;
        comp.reversible = 1;
        comp.guardBits = 2;
        ComputeStepSizes(&comp, 8);
    }
}

static void ToOpenJpegParams(const J2kCodingParams& params, uint64_t rawSize, opj_cparameters_t* out)
{
    opj_set_default_encoder_parameters(out);
    out->tile_size_on = OPJ_TRUE;
    out->cp_tx0 = params.tileX0;
    out->cp_ty0 = params.tileY0;
    out->cp_tdx = params.tileWidth;
    out->cp_tdy = params.tileHeight;
    out->csty = params.codingStyle;
    out->prog_order = OPJ_LRCP;
    out->tcp_numlayers = params.layers;
    out->tcp_rates[0] = float(double(rawSize) / double(params.layerBudget));
    out->cp_disto_alloc = 1;
    out->tcp_mct = char(params.componentTransform);
    const J2kComponentParams& comp = params.components[0];
    out->numresolution = comp.resolutions;
    out->cblockw_init = 1 << comp.codeBlockWidthExp;
    out->cblockh_init = 1 << comp.codeBlockHeightExp;
    out->mode = comp.codeBlockStyle;
    out->irreversible = !comp.reversible;
    out->roi_compno = -1;
    out->roi_shift = comp.roiShift;
}

// Bytes the writers allow the codestream: ratePercent x raw size / 100. A rate of 0 or below
// allows nothing: taken as unsigned, a negative rate would ask for a budget of gigabytes.
static uint64_t J2kBudget(const Image* image, int ratePercent, uint64_t* rawSize)
{
    const uint64_t perPixel = image->hasAlpha ? 4 : image->singleChannel ? 1 : 3;
    *rawSize = uint64_t(image->width) * uint64_t(image->height) * perPixel;
    return ratePercent > 0 ? uint64_t(ratePercent) * *rawSize / 100 : 0;
}

// Encodes into output (capacity bytes) and returns the codestream length, 0 when nothing was
// produced. Runs between CodecAllocInit and CodecFreeAll.
static size_t EncodeCodestream(const Image* image, uint64_t budget, uint64_t rawSize, uint8_t* output,
                               size_t capacity)
{
    opj_image_t* codecImage = BuildCodecImage(image);
    J2kCodingParams* params = static_cast<J2kCodingParams*>(CodecCalloc(1, sizeof(J2kCodingParams)));
    if (!codecImage || !params) {
        ReleaseJ2kPlanes(codecImage);
        return 0;
    }
    BuildCodingParams(params, image, int(codecImage->numcomps), budget);
    opj_cparameters_t parameters;
    ToOpenJpegParams(*params, rawSize, &parameters);
    J2kMemoryTarget target = {output, capacity, 0, 0};
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    bool done = false;
    if (codec && stream) {
        J2kSetHandlers(codec);
        opj_stream_set_write_function(stream, J2kTargetWrite);
        opj_stream_set_skip_function(stream, J2kTargetSkip);
        opj_stream_set_seek_function(stream, J2kTargetSeek);
        opj_stream_set_user_data(stream, &target, nullptr);
        done = opj_setup_encoder(codec, &parameters, codecImage) &&
               opj_start_compress(codec, codecImage, stream) && opj_encode(codec, stream) &&
               opj_end_compress(codec, stream);
    }
    if (stream)
        opj_stream_destroy(stream);
    if (codec)
        opj_destroy_codec(codec);
    ReleaseJ2kPlanes(codecImage);
    return done ? target.length : 0;
}

static bool J2kImageUsable(const Image* image, const char* name)
{
    if (image->pixels && ImageSizeAllowed(image->width, image->height))
        return true;
    fprintf(stderr, "image: %s: no image to encode\n", name);
    return false;
}

// Runs one encode into a new malloc'ed buffer of budget + 1 MB; returns the length or 0.
static size_t EncodeToNewBuffer(const Image* image, int ratePercent, const char* name, uint8_t** buffer)
{
    *buffer = nullptr;
    if (!J2kImageUsable(image, name))
        return 0;
    uint64_t rawSize = 0;
    const uint64_t budget = J2kBudget(image, ratePercent, &rawSize);
    if (budget == 0) {
        fprintf(stderr, "image: %s: rate %d%% leaves no bytes for the codestream\n", name, ratePercent);
        return 0;
    }
    const size_t capacity = size_t(budget) + 1048576;
    *buffer = static_cast<uint8_t*>(malloc(capacity));
    if (!*buffer) {
        fprintf(stderr, "image: %s: out of memory\n", name);
        return 0;
    }
    CodecAllocInit();
    const size_t length = EncodeCodestream(image, budget, rawSize, *buffer, capacity);
    CodecFreeAll();
    if (length == 0) {
        const char* detail = J2kLastError();
        fprintf(stderr, "image: %s: the JPEG 2000 encoder produced nothing%s%s\n", name, detail[0] ? ": " : "",
                detail);
    }
    return length;
}

int SaveJ2kFile(const Image* image, const char* path, int ratePercent)
{
    uint8_t* buffer = nullptr;
    const size_t length = EncodeToNewBuffer(image, ratePercent, path, &buffer);
    int result = 1;
    if (length > 0) {
        ImageSave save;
        FILE* file = ImageSaveBegin(&save, path);
        if (file) {
            fwrite(buffer, 1, length, file);
            result = ImageSaveCommit(&save) ? 0 : 1;
        }
    }
    free(buffer);
    return result;
}

int WriteJ2kBlock(const Image* image, FILE* file, int ratePercent)
{
    uint8_t* buffer = nullptr;
    const size_t length = EncodeToNewBuffer(image, ratePercent, "JPEG 2000 block", &buffer);
    int result = 1;
    if (length > 0 && length <= UINT32_MAX) {
        const uint8_t head[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                                 uint8_t(length >> 24)};
        const bool written = fwrite(head, 1, 4, file) == 4 && fwrite(buffer, 1, length, file) == length;
        result = written ? 0 : 1;
    }
    free(buffer);
    return result;
}

int EncodeJ2kMemory(int ratePercent, const Image* image, uint8_t** buffer)
{
    const size_t length = EncodeToNewBuffer(image, ratePercent, "JPEG 2000 in memory", buffer);
    return length > 0 && length <= INT32_MAX ? int(length) : -1;
}
