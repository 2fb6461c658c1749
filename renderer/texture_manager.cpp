// Texture slots of a manager and the textures in them: upload with resizing, 16-bit dithering,
// format conversion and mip chains; rectangle updates; clones, normal maps, read-back, freeing.
#include "renderer/texture_manager.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "renderer/render_context.h"

// Turns RGBA images, RGB rectangles and height maps into Direct3D textures kept under slot
// numbers. A context call applies the engine variables, the manager claims a slot and appends a
// record to its list, and CreateLevels then picks a format, resizes the image and writes the
// levels. A slot points into a list element, so the slot entry and the element must go together,
// which FreeTexture does. A record holds one reference to its Direct3D texture and owns its
// material; both are given up here and the pointers nulled, so a second call finds nothing to
// release. Later updates write to level 0.
void ReleaseListElement(CTexture& texture)
{
    texture.dirtyRects.Clear();
    if (texture.texture != nullptr) {
        texture.texture->Release();
        texture.texture = nullptr;
    }
    delete texture.material;
    texture.material = nullptr;
}

// One RGBA texel in the texture's format.
static uint32_t PackTexel(int format, const uint8_t* p)
{
    const uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
    // The low bits of a channel are cut off, not rounded. For R, G, B = 255, 128, 64 in R5G6B5
    // this gives 31 << 11 | 32 << 5 | 8, which is 0xFC08.
    switch (format) {
    case TEXTURE_FORMAT_R5G6B5:
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case TEXTURE_FORMAT_X1R5G5B5:
        return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case TEXTURE_FORMAT_A4R4G4B4:
        return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    default:
        return a << 24 | r << 16 | g << 8 | b;
    }
}

// One row of RGBA texels packed into 16 bits by the format.
template <int Format>
static void WriteRow16(const uint8_t* source, uint16_t* out, int w)
{
    for (int x = 0; x < w; ++x) {
        out[x] = (uint16_t)PackTexel(Format, source + x * 4);
    }
}

// Writes rows of RGBA texels (sourceStride bytes apart) converted to the format at a locked rectangle.
// The format is looked at once per row, so each row is a plain loop.
static void WriteTexels(int format, const D3DLOCKED_RECT& locked, const uint8_t* pixels, int w, int h,
    int sourceStride)
{
    // The format codes carry the texel size in their sign: negative means 32 bits, anything else
    // 16 bits. A new code has to keep to this, because UpdateRectRGB and ReadPixels make the same
    // test.
    const bool wide = format < 0;
    // Rows in the locked memory lie Pitch bytes apart, which may be more than the texels of a row
    // take up, so the target offset must come from the pitch and not from w. The mask keeps every
    // row start on a whole texel.
    const int pitch = wide ? locked.Pitch & ~3 : locked.Pitch & ~1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* source = pixels + (size_t)y * sourceStride;
        uint8_t* row = (uint8_t*)locked.pBits + (size_t)y * pitch;
        if (wide) {
            // Every 32-bit code packs A, R, G, B from the top byte down.
            uint32_t* out = (uint32_t*)row;
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = source + x * 4;
                out[x] = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            }
            continue;
        }
        uint16_t* out = (uint16_t*)row;
        switch (format) {
        case TEXTURE_FORMAT_R5G6B5:
            WriteRow16<TEXTURE_FORMAT_R5G6B5>(source, out, w);
            break;
        case TEXTURE_FORMAT_X1R5G5B5:
            WriteRow16<TEXTURE_FORMAT_X1R5G5B5>(source, out, w);
            break;
        case TEXTURE_FORMAT_A4R4G4B4:
            WriteRow16<TEXTURE_FORMAT_A4R4G4B4>(source, out, w);
            break;
        default:
            WriteRow16<TEXTURE_FORMAT_NONE16>(source, out, w);
            break;
        }
    }
}

// Dither threshold T(v, p) of the 16-bit conversion.
static int DitherStep(int v, int p)
{
    // The row is the value of the bits about to be lost, the column the place in a 2 by 2 texel
    // block. Row 2 lifts two texels of the four and row 3 three, so the block's average comes near
    // the original shade. Rows from 4 up lift all four.
    static const uint8_t table[5][4] = { { 0, 0, 0, 0 }, { 1, 0, 0, 0 }, { 1, 0, 0, 1 }, { 1, 1, 0, 1 },
        { 1, 1, 1, 1 } };
    return table[v > 4 ? 4 : v][p];
}

// Drops the low `bits` of a value and adds one step of the coarser scale where the table says so.
// With value 74 and 3 bits the base is 72 and the rest 2: p = 0 gives 80 and p = 1 gives 72. A
// value of 255 can reach 248 + 8 = 256, so the result is capped before the cast, which would
// otherwise turn it into 0.
static uint8_t DitherChannel(int value, int bits, int p)
{
    const int mask = (1 << bits) - 1;
    const int result = (value & ~mask) + (mask + 1) * DitherStep(value & mask, p);
    return (uint8_t)(result > 255 ? 255 : result);
}

// The working image: a copy, or the nearest source texels when the size differs.
static uint8_t* ResizeImage(const uint8_t* pixels, int w, int h, int sourceWidth, int sourceHeight, bool dither)
{
    // The result comes from malloc and belongs to the caller, also when it is a plain copy, so
    // CreateLevels can free it without regard to the source pixels.
    uint8_t* image = (uint8_t*)malloc((size_t)w * h * 4);
    if (image == nullptr) {
        return nullptr;
    }
    if (w == sourceWidth && h == sourceHeight) {
        memcpy(image, pixels, (size_t)w * h * 4);
        return image;
    }
    // The column step is fixed point with 8 fraction bits, and w must not be zero. From 100 texels
    // to 64 the step is 400, so x = 63 reads column 63 * 400 / 256 = 98. Both divisions round
    // down, which keeps the column below sourceWidth.
    const int step = sourceWidth * 256 / w;
    for (int y = 0; y < h; ++y) {
        const int sourceRow = (int)((int64_t)y * sourceHeight / h);
        for (int x = 0; x < w; ++x) {
            const int sourceColumn = x * step / 256;
            const uint8_t* from = pixels + ((size_t)sourceRow * sourceWidth + sourceColumn) * 4;
            uint8_t* to = image + ((size_t)y * w + x) * 4;
            memcpy(to, from, 4);
            if (dither) {
                // The position in the 2 by 2 pattern is that of the source texel, not of the
                // target texel. Red and blue are dithered over 3 bits and green over 2, the bits
                // that R5G6B5 drops; alpha stays as it was.
                const int p = (sourceRow % 2) + 2 * (sourceColumn % 2);
                to[0] = DitherChannel(to[0], 3, p);
                to[1] = DitherChannel(to[1], 2, p);
                to[2] = DitherChannel(to[2], 3, p);
            }
        }
    }
    return image;
}

// Halves an image with a weighted cross: the texel at (2x, 2y) counts four times and its four
// neighbours once each, over 8. With a centre of 100, 60 above and below and 100 at the sides, the
// result is 720 / 8 = 90. An odd last column or row is not a centre. The input stays the caller's,
// and the result must be released with free.
uint8_t* BuildMipLevel(const uint8_t* image, int w, int h)
{
    const int halfWidth = w / 2, halfHeight = h / 2;
    // A side of 1 halves to 0. The size is then raised to 1 so that malloc is not asked for zero
    // bytes, whose result may be null and would look like a failure; the loops write nothing in
    // that case.
    uint8_t* result = (uint8_t*)malloc((size_t)(halfWidth > 0 ? halfWidth : 1) * (halfHeight > 0 ? halfHeight : 1) * 4);
    if (result == nullptr) {
        return nullptr;
    }
    auto texel = [&](int x, int y) { return image + ((size_t)y * w + x) * 4; };
    for (int y = 0; y < halfHeight; ++y) {
        for (int x = 0; x < halfWidth; ++x) {
            const uint8_t* c = texel(2 * x, 2 * y);
            const uint8_t* r = texel(2 * x + 1, 2 * y);
            const uint8_t* d = texel(2 * x, 2 * y + 1);
            // The left and upper neighbours do not exist at x = 0 and y = 0, so the centre stands
            // in for them and the weights still add up to 8. The right and lower ones are always
            // inside, since 2x + 1 is at most w - 1.
            const uint8_t* l = x > 0 ? texel(2 * x - 1, 2 * y) : c;
            const uint8_t* u = y > 0 ? texel(2 * x, 2 * y - 1) : c;
            uint8_t* out = result + ((size_t)y * halfWidth + x) * 4;
            for (int k = 0; k < 4; ++k) {
                out[k] = (uint8_t)((u[k] + d[k] + 4 * c[k] + l[k] + r[k]) / 8);
            }
        }
    }
    return result;
}

// 1 without a mip chain; with one, 1 + the position (from 1) of the lowest set bit of the smaller side.
static int LevelCount(int w, int h, int mipmap)
{
    if (!mipmap) {
        return 1;
    }
    const int smaller = w < h ? w : h;
    if (smaller <= 1) {
        return 1;
    }
    // Bit 0 is not tested, so the search starts at a halving that leaves at least 1. A 256 by 64
    // texture has a smaller side of 64, which stops at k = 6 and gives 7 levels, the last one 4 by
    // 1. A smaller side of 96 stops at k = 5 and gives 6 levels, down to 3.
    int k = 1;
    while (((smaller >> k) & 1) == 0 && k < 30) {
        ++k;
    }
    return 1 + k;
}

// Creates the Direct3D texture in the first format of the list that works and fills its levels.
static void CreateLevels(CTexture* t, const D3DFORMAT* formats, const int* codes, int count, int failedCode,
    const uint8_t* pixels, int sourceWidth, int sourceHeight, bool dither)
{
    // The count is used for creating the texture and again for the loop below, so a lock is not
    // asked for a level that was not created.
    const int levels = LevelCount(t->width, t->height, t->mipmapped);
    t->texture = nullptr;
    t->format = failedCode;
    // Without pixels or a positive size there is nothing to convert (a null source would be read, a
    // zero width divides the resize step): the record stays as one whose format could not be made.
    if (t->device == nullptr || pixels == nullptr || t->width <= 0 || t->height <= 0) {
        return;
    }
    // The order of the list is the order of preference. The code stored with the format that
    // worked decides how WriteTexels packs the texels, so formats and codes must stay in step;
    // when none works, failedCode remains.
    for (int i = 0; i < count; ++i) {
        if (t->device->CreateTexture((UINT)t->width, (UINT)t->height, (UINT)levels, 0, formats[i], D3DPOOL_MANAGED,
                &t->texture, nullptr)
            == D3D_OK) {
            t->format = codes[i];
            break;
        }
        t->texture = nullptr;
    }
    if (t->texture == nullptr) {
        return;
    }
    uint8_t* image = ResizeImage(pixels, t->width, t->height, sourceWidth, sourceHeight, dither);
    if (image == nullptr) {
        return;
    }
    D3DLOCKED_RECT locked;
    // A level is written only through a lock that succeeded: a failed lock leaves no pointer to write to.
    if (t->texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
        WriteTexels(t->format, locked, image, t->width, t->height, t->width * 4);
        t->texture->UnlockRect(0);
    }
    int w = t->width, h = t->height;
    for (int level = 1; level < levels; ++level) {
        // Each level is made from the one before, so the old image can be freed as soon as the new
        // one exists. When the new one could not be allocated there is nothing left to free, and
        // the return keeps the levels written so far.
        uint8_t* next = BuildMipLevel(image, w, h);
        free(image);
        image = next;
        if (image == nullptr) {
            return;
        }
        // The test needs the size before halving, since a side of 1 would become 0 and give no
        // rectangle to write. For the chains LevelCount allows, both sides are still at least 2
        // here.
        const bool degenerate = w == 1 || h == 1;
        w /= 2;
        h /= 2;
        if (!degenerate && t->texture->LockRect((UINT)level, &locked, nullptr, 0) == D3D_OK) {
            WriteTexels(t->format, locked, image, w, h, w * 4);
            t->texture->UnlockRect((UINT)level);
        }
    }
    free(image);
}

// Sets up a record for a new image. The material pointer is overwritten here, and the texture
// pointer in CreateLevels, without releasing what they held, so the record must be a fresh one, as
// NewTextureIn supplies.
static void BeginCreate(CTexture* t, int w, int h, int clampOn, int mipmap)
{
    t->clamp = clampOn;
    t->mipmapped = mipmap;
    t->width = w;
    t->height = h;
    // The larger side: 256 for a texture of 256 by 64.
    t->size = w > h ? w : h;
    t->format = 0;
    t->material = nullptr;
}

void CTexture::Create16Bit(int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight, int alpha,
    int clampOn, int mipmap, int dither)
{
    BeginCreate(this, w, h, clampOn, mipmap);
    static const D3DFORMAT formats[] = { D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A4R4G4B4 };
    static const int codes[] = { TEXTURE_FORMAT_R5G6B5, TEXTURE_FORMAT_X1R5G5B5, TEXTURE_FORMAT_A4R4G4B4 };
    // With alpha the list starts at its last entry, so A4R4G4B4 is the sole candidate. Without
    // alpha all three are tried in turn, which means an opaque texture may also end up in
    // A4R4G4B4.
    const int start = alpha ? 2 : 0;
    CreateLevels(this, formats + start, codes + start, 3 - start, TEXTURE_FORMAT_NONE16, pixels, sourceWidth,
        sourceHeight, dither != 0);
}

void CTexture::Create32Bit(int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight, int alpha,
    int clampOn, int mipmap)
{
    BeginCreate(this, w, h, clampOn, mipmap);
    static const D3DFORMAT formats[] = { D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8 };
    static const int codes[] = { TEXTURE_FORMAT_X8R8G8B8, TEXTURE_FORMAT_A8R8G8B8 };
    // With alpha only A8R8G8B8 is tried; without it X8R8G8B8 comes first and A8R8G8B8 is the
    // fallback.
    const int start = alpha ? 1 : 0;
    CreateLevels(this, formats + start, codes + start, 2 - start, TEXTURE_FORMAT_NONE32, pixels, sourceWidth,
        sourceHeight, false);
}

// Records the rectangle and locks it without dirty tracking; false when there is nothing to write.
// The lock's result is examined: a rectangle outside the texture is refused by the lock, and
// writing through the pointer of a refused lock would write outside the texture's memory.
static bool LockForUpdate(CTexture* t, const RECT& rect, D3DLOCKED_RECT* locked)
{
    t->dirtyRects.Append(DirtyRect{ (int)rect.left, (int)rect.top, (int)rect.right, (int)rect.bottom });
    if (t->texture == nullptr) {
        return false;
    }
    return t->texture->LockRect(0, locked, &rect, D3DLOCK_NO_DIRTY_UPDATE | D3DLOCK_NOSYSLOCK) == D3D_OK;
}

// The unnamed first parameter is not used; the texture written to is this one. The rows start at
// column 0 and the source is tightly packed RGBA, w * 4 bytes per row. Null pixels are refused
// before LockForUpdate, so no rectangle is recorded for them.
void CTexture::UpdateRows(CTexture*, int y, int w, int h, const uint8_t* pixels)
{
    const RECT rect = { 0, y, w, y + h };
    D3DLOCKED_RECT locked;
    if (pixels == nullptr || !LockForUpdate(this, rect, &locked)) {
        return;
    }
    WriteTexels(format, locked, pixels, w, h, w * 4);
    texture->UnlockRect(0);
}

// The source has three bytes per texel and no padding between rows, so row 2 of a 10 texel wide
// rectangle starts at byte 60. In A4R4G4B4 the colour 255, 128, 0 is stored as 0xFF80, with the
// top four bits set for full alpha.
void CTexture::UpdateRectRGB(int x, int y, int w, int h, const uint8_t* rgb)
{
    const RECT rect = { x, y, x + w, y + h };
    D3DLOCKED_RECT locked;
    if (rgb == nullptr || !LockForUpdate(this, rect, &locked)) {
        return;
    }
    const bool wide = format < 0;
    const int pitch = wide ? locked.Pitch & ~3 : locked.Pitch & ~1;
    for (int row = 0; row < h; ++row) {
        const uint8_t* source = rgb + (size_t)row * w * 3;
        uint8_t* out = (uint8_t*)locked.pBits + (size_t)row * pitch;
        for (int column = 0; column < w; ++column) {
            const uint8_t* p = source + column * 3;
            if (wide) {
                ((uint32_t*)out)[column] = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            } else if (format == TEXTURE_FORMAT_A4R4G4B4) {
                ((uint16_t*)out)[column] = (uint16_t)(0xF000 | (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | p[2] >> 4);
            } else {
                // PackTexel reads four bytes, so the RGB texel is first given an opaque alpha;
                // passing p itself would take the next texel's red as alpha.
                const uint8_t texel[4] = { p[0], p[1], p[2], 255 };
                ((uint16_t*)out)[column] = (uint16_t)PackTexel(format, texel);
            }
        }
    }
    texture->UnlockRect(0);
}

// Returns level 0 as tightly packed RGBA, which the caller must free. The buffer is zeroed first,
// so a record without a Direct3D texture or with a refused lock gives an all-zero image; null
// comes back when the allocation fails.
uint8_t* CTexture::ReadPixels()
{
    uint8_t* result = (uint8_t*)calloc((size_t)(width > 0 ? width : 1) * (height > 0 ? height : 1), 4);
    D3DLOCKED_RECT locked;
    if (result == nullptr || texture == nullptr || texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) {
        return result;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = (const uint8_t*)locked.pBits + (size_t)y * locked.Pitch;
        for (int x = 0; x < width; ++x) {
            uint8_t* out = result + ((size_t)y * width + x) * 4;
            const uint32_t v = format < 0 ? ((const uint32_t*)row)[x] : ((const uint16_t*)row)[x];
            // Channels are shifted back up without filling the low bits, so an upload and
            // read-back is not exact: red 255 is stored as 31 in five bits and returns as 248.
            switch (format) {
            case TEXTURE_FORMAT_R5G6B5:
                out[0] = (uint8_t)((v >> 11) << 3), out[1] = (uint8_t)(((v >> 5) & 63) << 2);
                out[2] = (uint8_t)((v & 31) << 3), out[3] = 255;
                break;
            case TEXTURE_FORMAT_X1R5G5B5:
                out[0] = (uint8_t)(((v >> 10) & 31) << 3), out[1] = (uint8_t)(((v >> 5) & 31) << 3);
                out[2] = (uint8_t)((v & 31) << 3), out[3] = 255;
                break;
            case TEXTURE_FORMAT_A4R4G4B4:
                out[0] = (uint8_t)(((v >> 8) & 15) << 4), out[1] = (uint8_t)(((v >> 4) & 15) << 4);
                out[2] = (uint8_t)((v & 15) << 4), out[3] = (uint8_t)((v >> 12) << 4);
                break;
            default:
                out[0] = (uint8_t)(v >> 16), out[1] = (uint8_t)(v >> 8), out[2] = (uint8_t)v, out[3] = 255;
                break;
            }
        }
    }
    texture->UnlockRect(0);
    return result;
}

// RGBA normal map of a wrapping height map; `negate` flips the slopes and the blue byte's sign,
// `invertBlue` stores 256 - blue.
static uint8_t* BuildNormalMap(const uint8_t* heights, int w, int h, float scale, bool negate, bool invertBlue)
{
    uint8_t* map = (uint8_t*)malloc((size_t)w * h * 4);
    if (map == nullptr) {
        return nullptr;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Slopes are the differences to the right and lower neighbours, with the modulo
            // joining the last column and row to the first so that the map tiles. It also means w
            // and h must be above zero, which the callers check.
            const int here = heights[(size_t)y * w + x];
            float dx = (float)(heights[(size_t)y * w + (x + 1) % w] - here) / 255.0f * scale;
            float dy = (float)(heights[(size_t)((y + 1) % h) * w + x] - here) / 255.0f * scale;
            if (negate) {
                dx = -dx;
                dy = -dy;
            }
            // The vector (dx, dy, 1) is brought to length 1 and each part mapped from -1..1 to
            // 1..255. Flat ground gives 128, 128, 255. A rise from 0 to 255 to the right with
            // scale 1 gives dx = 1 and a length of 1.414, so red and blue become 217 and green
            // 128.
            const float l = sqrtf(dx * dx + dy * dy + 1.0f);
            uint8_t* out = map + ((size_t)y * w + x) * 4;
            out[0] = (uint8_t)(int)(dx / l * 127.0f + 128.0f);
            out[1] = (uint8_t)(int)(dy / l * 127.0f + 128.0f);
            int blue = (int)((negate ? -1.0f : 1.0f) / l * 127.0f + 128.0f);
            if (invertBlue) {
                // A blue of 255 becomes 1 and 128 stays 128, which mirrors the value around the
                // middle.
                blue = (256 - blue) & 255;
            }
            out[2] = (uint8_t)blue;
            out[3] = 255;
        }
    }
    return map;
}

// This form turns the slopes and blue around, so flat ground is 128, 128, 1. It goes straight to
// Create16Bit, without alpha, wrapping, mip levels or dithering. Unusable heights pass on as a
// null map: the record then gets its size and the failed format code but no Direct3D texture.
void CTexture::CreateNormalMap(const uint8_t* heights, int w, int h, float scale)
{
    uint8_t* map = heights != nullptr && w > 0 && h > 0 ? BuildNormalMap(heights, w, h, scale, true, false) : nullptr;
    Create16Bit(w, h, map, w, h, 0, 0, 0, 0);
    free(map);
}

CTextureManager::CTextureManager(CRenderContext* context) : slots(nullptr), groupTag(nullptr), owner(context)
{
}

CTextureManager::~CTextureManager()
{
    // The tag is not owned: at exit its text may already be gone, and every texture is deleted anyway.
    groupTag = nullptr;
    // FreeGroup walks the slot table, so it has to run before the table is freed. Clear then
    // empties the list of anything still in it.
    FreeGroup();
    free(slots);
    slots = nullptr;
    Clear();
}

// Expects an allocated table, a number within it and an empty slot; an occupied one would lose its
// pointer while the old record stayed in the list. The group text is kept as a pointer, so it must
// outlive the texture. Without an owner the device is null and CreateLevels makes no Direct3D
// texture.
CTexture* CTextureManager::NewTextureIn(int number)
{
    CTexture* texture = &AppendEmpty()->value;
    texture->number = number;
    texture->group = groupTag;
    texture->device = owner != nullptr ? owner->device : nullptr;
    slots[number] = texture;
    return texture;
}

// Empties the slot and puts a new record in it. The table is allocated on first use with calloc,
// because a null entry is what marks a slot as free.
CTexture* CTextureManager::PrepareSlot(int number)
{
    if (slots == nullptr) {
        slots = (CTexture**)calloc(TEXTURE_SLOT_COUNT, sizeof(CTexture*));
        if (slots == nullptr) {
            return nullptr;
        }
    }
    // A number outside the table would write past its 2048 entries.
    if (number < 0 || number >= TEXTURE_SLOT_COUNT) {
        return nullptr;
    }
    FreeTexture(number);
    return NewTextureIn(number);
}

CTexture* CTextureManager::NewTextureInFreeSlot()
{
    if (slots == nullptr) {
        slots = (CTexture**)calloc(TEXTURE_SLOT_COUNT, sizeof(CTexture*));
        if (slots == nullptr) {
            return nullptr;
        }
    }
    for (int number = 0; number < TEXTURE_SLOT_COUNT; ++number) {
        if (slots[number] == nullptr) {
            return NewTextureIn(number);
        }
    }
    fprintf(stderr, "texture manager: all %d texture slots are in use\n", TEXTURE_SLOT_COUNT);
    return nullptr;
}

CTexture* CTextureManager::GetTexture(int number) const
{
    // A number outside the table would read past its 2048 entries: it names no texture.
    if (slots == nullptr || number < 0 || number >= TEXTURE_SLOT_COUNT) {
        return nullptr;
    }
    return slots[number];
}

void CTextureManager::UploadTexture(CTexture* texture, int w, int h, const uint8_t* pixels, int sourceWidth,
    int sourceHeight, int flags)
{
    const int alpha = (flags & TEXTURE_FLAG_ALPHA) != 0;
    const int clampOn = (flags & TEXTURE_FLAG_CLAMP) != 0;
    const int mipmap = (flags & TEXTURE_FLAG_MIPMAP) != 0;
    // An empty source has no texel to take: resizing from it would read outside the pixels.
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        pixels = nullptr;
    }
    // A nonzero "W" selects 32-bit textures, and so does a manager without an owner. The dither
    // flag has an effect on the 16-bit path alone.
    if (owner == nullptr || owner->GetVariable("W") != 0) {
        texture->Create32Bit(w, h, pixels, sourceWidth, sourceHeight, alpha, clampOn, mipmap);
    } else {
        texture->Create16Bit(w, h, pixels, sourceWidth, sourceHeight, alpha, clampOn, mipmap,
            (flags & TEXTURE_FLAG_DITHER) != 0);
    }
}

void CTextureManager::CreateTextureInSlot(int number, int w, int h, const uint8_t* pixels, int sourceWidth,
    int sourceHeight, int flags)
{
    CTexture* texture = PrepareSlot(number);
    if (texture != nullptr) {
        UploadTexture(texture, w, h, pixels, sourceWidth, sourceHeight, flags);
    }
}

// Returns the slot number, or -1 when no record could be made. A number does not prove that
// Direct3D accepted the texture: the record keeps its slot even if no format worked.
int CTextureManager::CreateTexture(int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight,
    int flags)
{
    CTexture* texture = NewTextureInFreeSlot();
    if (texture == nullptr) {
        return -1;
    }
    UploadTexture(texture, w, h, pixels, sourceWidth, sourceHeight, flags);
    return texture->number;
}

// Finds the record by address, not by content. The walk uses the list's own current position, so
// this must not be called from inside another First/Next loop over the same list.
void CTextureManager::RemoveTexture(CTexture* texture)
{
    for (Node* node = First(); node != nullptr; node = Next()) {
        if (&node->value == texture) {
            RemoveCurrent();
            return;
        }
    }
}

void CTextureManager::FreeTexture(int number)
{
    CTexture* texture = GetTexture(number);
    if (texture == nullptr) {
        return;
    }
    // The slot is cleared before the element is removed, so that the table does not keep a pointer
    // to a record that is gone.
    slots[number] = nullptr;
    RemoveTexture(texture);
}

void CTextureManager::FreeGroup()
{
    if (slots == nullptr) {
        return;
    }
    for (int number = 0; number < TEXTURE_SLOT_COUNT; ++number) {
        const CTexture* texture = slots[number];
        if (texture == nullptr) {
            continue;
        }
        // A texture made without a group has no text to compare: it stays.
        if (groupTag == nullptr
            || (texture->group != nullptr && strcmp(texture->group, groupTag) == 0)) {
            FreeTexture(number);
        }
    }
}

void CTextureManager::CloneTextureToSlot(int number, int source)
{
    // Without a source there is nothing to copy; cloning a texture onto its own slot would free the
    // source before its Direct3D texture and material are taken.
    const CTexture* from = GetTexture(source);
    if (from == nullptr || number == source) {
        return;
    }
    // The values are taken before PrepareSlot changes the list. The group set by NewTextureIn is
    // then replaced by that of the source, so the clone is freed along with the source's group and
    // not with the current one.
    const CTexture copy = *from;
    CTexture* texture = PrepareSlot(number);
    if (texture == nullptr) {
        return;
    }
    texture->clamp = copy.clamp;
    texture->format = copy.format;
    texture->size = copy.size;
    texture->width = copy.width;
    texture->height = copy.height;
    texture->mipmapped = copy.mipmapped;
    texture->group = copy.group;
    texture->device = copy.device;
    // The material is duplicated, so changing one texture's material leaves the other's alone. The
    // Direct3D texture is shared: an update of the pixels through either slot shows in both.
    texture->material = copy.material != nullptr ? new Material(*copy.material) : nullptr;
    texture->texture = copy.texture;
    if (texture->texture != nullptr) {
        // Each record releases its texture once, so the shared one needs a second reference;
        // without it, freeing either slot could destroy the texture under the other.
        texture->texture->AddRef();
    }
}

int CTextureManager::CloneTexture(int source)
{
    // A source that exists also proves that the slot table is allocated, so the loop may index it.
    // The source's own slot is occupied and cannot be the one chosen.
    if (GetTexture(source) == nullptr) {
        return -1;
    }
    for (int number = 0; number < TEXTURE_SLOT_COUNT; ++number) {
        if (slots[number] == nullptr) {
            CloneTextureToSlot(number, source);
            return number;
        }
    }
    return -1;
}

int CTextureManager::CreateNormalMap(const uint8_t* heights, int w, int h, float scale)
{
    CTexture* texture = NewTextureInFreeSlot();
    if (texture == nullptr) {
        return -1;
    }
    texture->CreateNormalMap(heights, w, h, scale);
    return texture->number;
}

void CTextureManager::CreateNormalMapInSlot(int number, const uint8_t* heights, int w, int h, float scale)
{
    CTexture* texture = PrepareSlot(number);
    if (texture != nullptr) {
        texture->CreateNormalMap(heights, w, h, scale);
    }
}

void CTextureManager::UpdateRectRGB(int number, int x, int y, int w, int h, const uint8_t* rgb)
{
    CTexture* texture = GetTexture(number);
    if (texture != nullptr) {
        texture->UpdateRectRGB(x, y, w, h, rgb);
    }
}

void CTextureManager::UpdateRows(int number, int y, int w, int h, const uint8_t* pixels)
{
    CTexture* texture = GetTexture(number);
    if (texture != nullptr) {
        texture->UpdateRows(texture, y, w, h, pixels);
    }
}

// Context forms: they apply the engine variables "X", "Y" and "D" before the manager runs.
static int ContextFlags(CRenderContext* context, int flags)
{
    // The variables can add a flag but not remove one the caller has set.
    if (context->GetVariable("X") != 0) {
        flags |= TEXTURE_FLAG_MIPMAP;
    }
    if (context->GetVariable("Y") != 0) {
        flags |= TEXTURE_FLAG_CLAMP;
    }
    return flags;
}

// Caps one side at "D". The callers limit width and height separately and pass the source size on
// unchanged, so the image is resampled: with a limit of 1024, a 2048 by 512 image becomes 1024 by
// 512 and every second column is taken.
static int LimitSide(CRenderContext* context, int side)
{
    const int largest = context->GetVariable("D");
    return side > largest ? largest : side;
}

void CRenderContext::CreateTextureInSlot(int number, int w, int h, const uint8_t* pixels, int sourceWidth,
    int sourceHeight, int flags)
{
    textures->CreateTextureInSlot(number, LimitSide(this, w), LimitSide(this, h), pixels, sourceWidth, sourceHeight,
        ContextFlags(this, flags));
}

void CRenderContext::CreateSquareTextureInSlot(int number, int size, const uint8_t* pixels, int sourceSize,
    int flags)
{
    CreateTextureInSlot(number, size, size, pixels, sourceSize, sourceSize, flags);
}

int CRenderContext::CreateTextureRect(int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight,
    int flags)
{
    return textures->CreateTexture(LimitSide(this, w), LimitSide(this, h), pixels, sourceWidth, sourceHeight,
        ContextFlags(this, flags));
}

int CRenderContext::CreateTexture(int size, const uint8_t* pixels, int sourceSize, int flags)
{
    return CreateTextureRect(size, size, pixels, sourceSize, sourceSize, flags);
}

// The material is made on first request with default values and belongs to the texture. The
// pointer must not be deleted by the caller and ends with the texture, also when its slot is
// filled anew. An empty slot gives null.
Material* CRenderContext::GetTextureMaterial(int number)
{
    CTexture* texture = textures->GetTexture(number);
    if (texture == nullptr) {
        return nullptr;
    }
    if (texture->material == nullptr) {
        texture->material = new Material{ { 1, 1, 1, 1 }, { 1, 1, 1, 1 }, { 1, 1, 1, 1 }, 20 };
    }
    return texture->material;
}

void CRenderContext::FreeTexture(int number)
{
    textures->FreeTexture(number);
}

// Frees the textures of the manager's current group; all of them go only while no group tag is
// set.
void CRenderContext::FreeAllTextures()
{
    textures->FreeGroup();
}

// True means that the slot holds a record, which may still lack a Direct3D texture if its creation
// failed.
bool CRenderContext::IsTextureValid(int number)
{
    return number >= 0 && textures->GetTexture(number) != nullptr;
}

// This is the width the texture was created with, after the limit by "D", and not that of the
// source image. An empty slot gives 0.
int CRenderContext::GetTextureWidth(int number)
{
    const CTexture* texture = textures->GetTexture(number);
    return texture != nullptr ? texture->width : 0;
}

int CRenderContext::GetTextureHeight(int number)
{
    const CTexture* texture = textures->GetTexture(number);
    return texture != nullptr ? texture->height : 0;
}

void CRenderContext::CloneTextureToSlot(int number, int source)
{
    textures->CloneTextureToSlot(number, source);
}

int CRenderContext::CloneTexture(int source)
{
    return textures->CloneTexture(source);
}

void CRenderContext::UpdateTextureRectRGB(int number, int x, int y, int w, int h, const uint8_t* rgb)
{
    textures->UpdateRectRGB(number, x, y, w, h, rgb);
}

// The unnamed second integer is ignored: the rows are written from column 0.
void CRenderContext::UpdateTextureRows(int number, int, int y, int w, int h, const uint8_t* pixels)
{
    textures->UpdateRows(number, y, w, h, pixels);
}

void CRenderContext::CreateNormalMapInSlot(int number, const uint8_t* heights, int size, float scale)
{
    CreateNormalMapInSlotRect(number, heights, size, size, scale);
}

void CRenderContext::CreateNormalMapInSlotRect(int number, const uint8_t* heights, int w, int h, float scale)
{
    // A missing or empty height map has no texel to read.
    if (heights == nullptr || w <= 0 || h <= 0) {
        return;
    }
    uint8_t* map = BuildNormalMap(heights, w, h, scale, false, false);
    if (map != nullptr) {
        // Going through CreateTextureInSlot applies the size limit, the engine variables and the
        // choice between 16 and 32 bits, which the manager's own normal map calls bypass. The
        // pixels are converted during the call, so the map can be freed right after it.
        CreateTextureInSlot(number, w, h, map, w, h, 0);
    }
    free(map);
}

int CRenderContext::CreateNormalMap(const uint8_t* heights, int size, float scale)
{
    if (heights == nullptr || size <= 0) {
        return -1;
    }
    // Here blue is mirrored, so flat ground is 128, 128, 1, where the slot form above gives 128,
    // 128, 255. Missing heights, a failed allocation and a full slot table are all reported as -1.
    uint8_t* map = BuildNormalMap(heights, size, size, scale, false, true);
    const int number = map != nullptr ? CreateTexture(size, map, size, 0) : -1;
    free(map);
    return number;
}
