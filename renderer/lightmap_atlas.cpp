// The lightmap atlas: 128 x 128 pages in the context's second texture manager, each with an
// occupancy map of quarter blocks, filled in rotation over engine variable "B" pages; entries
// record where each lightmap lies and are uploaded and bound by index.
#include "renderer/lightmap_atlas.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "renderer/render_context.h"

namespace {

// Pages in rotation, from engine variable "B" (missing counts as 1). The rotation keeps one
// page per slot in a table of 16 and takes the next slot modulo the count: a count outside 1-16
// (set directly, not through its state) would write past the table or divide by zero, so it
// rotates over one page.
int RotationPages(CRenderContext* context)
{
    const int b = context->GetVariable("B");
    return b >= 1 && b <= 16 ? b : 1;
}

// Texels of a quarter block.
int QuarterTexels() { return g_LightmapBlockSize / 4; }

uint8_t* NewMap()
{
    return (uint8_t*)calloc(LIGHTMAP_MAP_BYTES, 1);
}

void FreeMaps(CRenderContext* context)
{
    for (uint8_t*& map : context->lightmapCellMaps) {
        free(map);
        map = nullptr;
    }
}

bool ValidPage(int page)
{
    return page >= 0 && page < TEXTURE_SLOT_COUNT;
}

// The entry at an index as the list finds it (past the end the last, below 0 the first), or null
// (with a message) for an empty list, which has no entry to give.
LightmapEntry* EntryAt(CRenderContext* context, int index, const char* operation)
{
    if (context->lightmapPageList.count <= 0) {
        fprintf(stderr, "%s: no lightmap entry %d\n", operation, index);
        return nullptr;
    }
    return &context->lightmapPageList.GetAt(index)->value;
}

void EntryRect(const LightmapEntry& e, int* x, int* y, int* w, int* h)
{
    *x = e.column * g_LightmapBlockSize + e.subColumn * QuarterTexels();
    *y = e.row * g_LightmapBlockSize + e.subRow * QuarterTexels();
    *w = e.width * QuarterTexels();
    *h = e.height * QuarterTexels();
}

// Keeps a system-memory copy of an entry's texels unless variable "V" is 0; returns the copy or
// null.
uint8_t* PixelCopy(CRenderContext* context, LightmapEntry& e, int w, int h)
{
    if (context->GetVariable("V") == 0 || w <= 0 || h <= 0) {
        return nullptr;
    }
    if (e.pixelCopy == nullptr) {
        e.pixelCopy = (uint8_t*)malloc((size_t)w * h * 4);
    }
    return e.pixelCopy;
}

void AppendEntry(CRenderContext* context, int page, int column, int row, int size)
{
    LightmapEntry entry = {};
    entry.page = page;
    entry.column = column / 4;
    entry.row = row / 4;
    entry.subColumn = column % 4;
    entry.subRow = row % 4;
    entry.width = size;
    entry.height = size;
    context->lightmapPageList.Append(entry);
}

void ReserveFirstCell(CRenderContext* context, int page)
{
    if (context->lightmapCellMaps[page] != nullptr) {
        MarkLightmapBlock(context->lightmapCellMaps[page], 0, 0, 4);
    }
    AppendEntry(context, page, 0, 0, 4);
}

void BindEntry(CRenderContext* context, int index, DWORD stage, int* boundEntry)
{
    if (context->lightmapPageList.count <= 0) {
        return;
    }
    const LightmapEntry& e = context->lightmapPageList.GetAt(index)->value;
    const CTexture* page = context->lightmapPages->GetTexture(e.page);
    if (page == nullptr || page->texture == nullptr || context->device == nullptr) {
        return;
    }
    *boundEntry = index;
    context->device->SetTexture(stage, page->texture);
    context->device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    context->device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    context->device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// A block that does not lie whole inside the map marks nothing: its rows would run on into the
// next row of quarter blocks (cells it does not cover) or, on the last rows, past the map.
void MarkBlock(uint8_t* map, int column, int row, int size, uint8_t value)
{
    const int w = LightmapMapWidth();
    if (map == nullptr || (size != 1 && size != 2 && size != 4) || column < 0 || row < 0 || column + size > w
        || row + size > w) {
        return;
    }
    for (int r = 0; r < size; ++r) {
        memset(map + (row + r) * w + column, value, (size_t)size);
    }
}

}  // namespace

// Block sizes of 4 to 512 texels: 0 would divide by zero, sizes below 4 would make rows wider
// than the 128 x 128 map kept per page (and quarter blocks of no texel), sizes above 512 rows of
// no quarter block. Any other size is taken as 16, the size the atlas starts with.
int LightmapMapWidth()
{
    const int size = g_LightmapBlockSize;
    return size >= 4 && size <= 512 ? 512 / size : 32;
}

int FindFreeLightmapBlock(const uint8_t* map, int step, int rowStep)
{
    const int w = LightmapMapWidth();
    if (map == nullptr || step <= 0 || rowStep <= 0) {
        return -1;
    }
    for (int row = 0; row < w; row += rowStep) {
        for (int column = 0; column < w; column += step) {
            if (map[row * w + column] == 0) {
                return row * 65536 + column;
            }
        }
    }
    return -1;
}

void MarkLightmapBlock(uint8_t* map, int column, int row, int size) { MarkBlock(map, column, row, size, 1); }

void UnmarkLightmapBlock(uint8_t* map, int column, int row, int size) { MarkBlock(map, column, row, size, 0); }

void CRenderContext::CreateLightmapPage(int page)
{
    if (!ValidPage(page)) {
        fprintf(stderr, "CreateLightmapPage: page %d outside 0-%d\n", page, TEXTURE_SLOT_COUNT - 1);
        return;
    }
    std::vector<uint8_t> pixels((size_t)LIGHTMAP_PAGE_SIZE * LIGHTMAP_PAGE_SIZE * 4, 0);
    lightmapPages->CreateTextureInSlot(page, LIGHTMAP_PAGE_SIZE, LIGHTMAP_PAGE_SIZE, pixels.data(),
        LIGHTMAP_PAGE_SIZE, LIGHTMAP_PAGE_SIZE, 0);
    free(lightmapCellMaps[page]);
    lightmapCellMaps[page] = NewMap();
}

void CRenderContext::FillLightmapPageSolid(int page, float r, float g, float b)
{
    if (!ValidPage(page)) {
        fprintf(stderr, "FillLightmapPageSolid: page %d outside 0-%d\n", page, TEXTURE_SLOT_COUNT - 1);
        return;
    }
    uint8_t pixels[16 * 16 * 4];
    for (int i = 0; i < 16 * 16; ++i) {
        pixels[i * 4] = (uint8_t)(int)(r * 255.0f);
        pixels[i * 4 + 1] = (uint8_t)(int)(g * 255.0f);
        pixels[i * 4 + 2] = (uint8_t)(int)(b * 255.0f);
        pixels[i * 4 + 3] = 255;
    }
    lightmapPages->CreateTextureInSlot(page, 16, 16, pixels, 16, 16, 0);
}

int CRenderContext::AllocateLightmapCell() { return AllocateLightmapBlock(4); }

int CRenderContext::AllocateLightmapBlock(int size)
{
    // Blocks are 1, 2 or 4 quarter blocks a side: a size of 0 or less would step the search by
    // nothing (or backwards) and never end, a larger one would be marked past the map.
    if (size != 1 && size != 2 && size != 4) {
        fprintf(stderr, "AllocateLightmapBlock: size %d is not 1, 2 or 4\n", size);
        return -1;
    }
    const int pages = RotationPages(this);
    int page;
    int slot = 0;
    if (pages == 1) {
        // The run of pages with maps from the first page that has one (pages of solid colour
        // have none), and its last page.
        page = 0;
        while (page < TEXTURE_SLOT_COUNT && lightmapCellMaps[page] == nullptr) {
            ++page;
        }
        if (page == TEXTURE_SLOT_COUNT) {
            page = 0;
        }
        while (page + 1 < TEXTURE_SLOT_COUNT && lightmapCellMaps[page + 1] != nullptr) {
            ++page;
        }
    } else {
        slot = lightmapNextSlot >= 0 && lightmapNextSlot < pages ? lightmapNextSlot : 0;
        page = lightmapSlotPages[slot];
    }
    if (!ValidPage(page)) {
        fprintf(stderr, "AllocateLightmapBlock: no page left in the atlas\n");
        return -1;
    }
    if (lightmapCellMaps[page] == nullptr) {
        CreateLightmapPage(page);
    }
    int found = FindFreeLightmapBlock(lightmapCellMaps[page], size, size);
    if (found == -1) {
        page += pages;
        if (!ValidPage(page)) {
            fprintf(stderr, "AllocateLightmapBlock: no page left in the atlas\n");
            return -1;
        }
        if (pages != 1) {
            lightmapSlotPages[slot] = page;
        }
        CreateLightmapPage(page);
        found = FindFreeLightmapBlock(lightmapCellMaps[page], size, size);
        if (found == -1) {
            return -1;
        }
    }
    lightmapNextSlot = (slot + 1) % pages;
    const int column = found % 65536;
    const int row = found / 65536;
    MarkLightmapBlock(lightmapCellMaps[page], column, row, size);
    AppendEntry(this, page, column, row, size);
    return lightmapPageList.count - 1;
}

void CRenderContext::UploadLightmapEntryRGBA(int index, const uint8_t* rgba)
{
    LightmapEntry* e = EntryAt(this, index, "UploadLightmapEntryRGBA");
    if (e == nullptr || rgba == nullptr) {
        return;
    }
    int x, y, w, h;
    EntryRect(*e, &x, &y, &w, &h);
    if (w <= 0 || h <= 0) {
        return;
    }
    if (uint8_t* copy = PixelCopy(this, *e, w, h)) {
        memcpy(copy, rgba, (size_t)w * h * 4);
    }
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (size_t i = 0; i < (size_t)w * h; ++i) {
        memcpy(&rgb[i * 3], rgba + i * 4, 3);
    }
    lightmapPages->UpdateRectRGB(e->page, x, y, w, h, rgb.data());
}

void CRenderContext::UploadLightmapEntryRGB(int index, const uint8_t* rgb)
{
    LightmapEntry* e = EntryAt(this, index, "UploadLightmapEntryRGB");
    if (e == nullptr || rgb == nullptr) {
        return;
    }
    int x, y, w, h;
    EntryRect(*e, &x, &y, &w, &h);
    if (w <= 0 || h <= 0) {
        return;
    }
    if (uint8_t* copy = PixelCopy(this, *e, w, h)) {
        for (size_t i = 0; i < (size_t)w * h; ++i) {
            memcpy(copy + i * 4, rgb + i * 3, 3);
        }
    }
    lightmapPages->UpdateRectRGB(e->page, x, y, w, h, rgb);
}

void CRenderContext::BindLightmapEntry(int index) { BindEntry(this, index, 0, &lightmapEntryStage0); }

void CRenderContext::BindLightmapEntryStage1(int index) { BindEntry(this, index, 1, &lightmapEntryStage1); }

void CRenderContext::ResetLightmapAtlas()
{
    FreeMaps(this);
    const int pages = RotationPages(this);
    for (int k = 0; k < pages; ++k) {
        lightmapSlotPages[k] = k;
        CreateLightmapPage(k);
    }
    ReserveFirstCell(this, 0);
    lightmapNextSlot = 1 % pages;
}

void CRenderContext::ResetLightmapAtlasWithColour(float r, float g, float b)
{
    FreeMaps(this);
    const int pages = RotationPages(this);
    FillLightmapPageSolid(0, r, g, b);
    for (int k = 0; k < pages; ++k) {
        lightmapSlotPages[k] = k + 1;
        CreateLightmapPage(k + 1);
    }
    ReserveFirstCell(this, 1);
    lightmapNextSlot = 1 % pages;
}

void CRenderContext::ResetLightmapAtlasWithPalette(float r0, float g0, float b0, float r1, float g1, float b1,
    float r3, float g3, float b3)
{
    FreeMaps(this);
    const int pages = RotationPages(this);
    FillLightmapPageSolid(0, r0, g0, b0);
    FillLightmapPageSolid(1, r1, g1, b1);
    FillLightmapPageSolid(2, 1.0f, 1.0f, 1.0f);
    FillLightmapPageSolid(3, r3, g3, b3);
    for (int page = 4; page < 8; ++page) {
        FillLightmapPageSolid(page, 1.0f, 1.0f, 1.0f);
    }
    lightmapNextSlot = 0;
    for (int k = 0; k < pages; ++k) {
        lightmapSlotPages[k] = 8 + k;
        CreateLightmapPage(8 + k);
    }
    ReserveFirstCell(this, 8);
    lightmapNextSlot = 1 % pages;
}

void CRenderContext::FreeLightmapEntryPixels()
{
    for (auto* node = lightmapPageList.first; node != nullptr; node = node->next) {
        free(node->value.pixelCopy);
        free(node->value.extraPixels);
        node->value.pixelCopy = nullptr;
        node->value.extraPixels = nullptr;
    }
}

void CRenderContext::FreeLightmapAtlas()
{
    FreeLightmapEntryPixels();
    lightmapPageList.Clear();
    lightmapPages->FreeGroup();
    free(lightmapPages->slots);
    lightmapPages->slots = nullptr;
    lightmapPages->Clear();
    FreeMaps(this);
}
