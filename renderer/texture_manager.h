// Numbered texture slots: textures uploaded from 32-bit RGBA pixels into 16- or 32-bit
// Direct3D formats, optionally with a mip chain, updated by rectangle and freed by number or
// by group. Changed rectangles are kept per texture and handed to Direct3D once per frame.
#pragma once

#include <cstdint>

#include "foundation/list.h"
#include "platform/d3d9.h"

struct CRenderContext;

constexpr int TEXTURE_SLOT_COUNT = 2048;

// Creation flags of an upload.
constexpr int TEXTURE_FLAG_ALPHA = 1;
constexpr int TEXTURE_FLAG_DITHER = 2;
constexpr int TEXTURE_FLAG_CLAMP = 4;
constexpr int TEXTURE_FLAG_MIPMAP = 16;

// Values of CTexture::format.
constexpr int TEXTURE_FORMAT_R5G6B5 = 0;
constexpr int TEXTURE_FORMAT_X1R5G5B5 = 1;
constexpr int TEXTURE_FORMAT_A4R4G4B4 = 2;
constexpr int TEXTURE_FORMAT_NONE16 = 3;
constexpr int TEXTURE_FORMAT_X8R8G8B8 = -1;
constexpr int TEXTURE_FORMAT_A8R8G8B8 = -2;
constexpr int TEXTURE_FORMAT_NONE32 = -3;

struct DirtyRect {
    int left, top, right, bottom;
};
using CDirtyRectList = CList<DirtyRect>;

struct Material {
    float ambient[4];
    float diffuse[4];
    float specular[4];
    int power;

    // Setters that take the material, so that a caller may pass a texture's material unchecked:
    // a null material changes nothing.
    static void SetAmbient(Material* material, float r, float g, float b, float a);
    static void SetDiffuse(Material* material, float r, float g, float b, float a);
    static void SetSpecular(Material* material, float r, float g, float b, float a);
    static void SetPower(Material* material, int power);
};

struct CTexture {
    int number;
    int clamp;
    int format;
    int size;
    int width, height;
    int mipmapped;
    char* group;
    Material* material;
    CDirtyRectList dirtyRects;
    IDirect3DDevice9* device;
    IDirect3DTexture9* texture;

    void Create16Bit(int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight, int alpha, int clampOn,
        int mipmap, int dither);
    void Create32Bit(int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight, int alpha, int clampOn,
        int mipmap);
    void UpdateRows(CTexture* ignored, int y, int w, int h, const uint8_t* pixels);
    void UpdateRectRGB(int x, int y, int w, int h, const uint8_t* rgb);
    uint8_t* ReadPixels();
    void CreateNormalMap(const uint8_t* heights, int w, int h, float scale);
};

// Frees what a texture owns (dirty list, Direct3D texture, material); the list calls it when
// the texture's node is deleted.
void ReleaseListElement(CTexture& texture);

// One mip level below the image: w / 2 x h / 2 texels, each channel (U + D + 4C + L + R) / 8.
uint8_t* BuildMipLevel(const uint8_t* image, int w, int h);

struct CTextureManager : CList<CTexture> {
    CTexture** slots;
    char* groupTag;
    CRenderContext* owner;

    explicit CTextureManager(CRenderContext* context);
    ~CTextureManager();

    void CreateTextureInSlot(int number, int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight,
        int flags);
    int CreateTexture(int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight, int flags);
    CTexture* PrepareSlot(int number);
    CTexture* NewTextureInFreeSlot();
    CTexture* GetTexture(int number) const;
    bool HasTexture(int number) const { return GetTexture(number) != nullptr; }
    void FreeTexture(int number);
    void FreeGroup();
    void SetGroupTag(char* tag) { groupTag = tag; }
    char* GetGroupTag() const { return groupTag; }
    void SetOwner(CRenderContext* context)
    {
        owner = context;
        groupTag = nullptr;
    }
    void RemoveTexture(CTexture* texture);
    void CloneTextureToSlot(int number, int source);
    int CloneTexture(int source);
    int CreateNormalMap(const uint8_t* heights, int w, int h, float scale);
    void CreateNormalMapInSlot(int number, const uint8_t* heights, int w, int h, float scale);
    void UpdateRectRGB(int number, int x, int y, int w, int h, const uint8_t* rgb);
    void UpdateRows(int number, int y, int w, int h, const uint8_t* pixels);

private:
    void UploadTexture(CTexture* texture, int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight,
        int flags);
    CTexture* NewTextureIn(int number);
};

// By texture number: the CTexture, its Direct3D texture, and whether the slot is filled.
struct CTextureObjects {
    CTextureManager* manager;
    CTexture* operator[](int number) const { return manager->GetTexture(number); }
};
struct CTextureHandles {
    CTextureManager* manager;
    IDirect3DTexture9* operator[](int number) const
    {
        CTexture* t = manager->GetTexture(number);
        return t ? t->texture : nullptr;
    }
};
struct CTextureSlots {
    CTextureManager* manager;
    bool operator[](int number) const { return manager->GetTexture(number) != nullptr; }
};
