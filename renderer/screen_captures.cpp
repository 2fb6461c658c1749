// Copies of the back buffer: numbered TGA and PNG screenshots, a thumbnail, an in-memory image;
// and the engine log "ved3u_log.txt".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/png_writer.h"
#include "platform/log_file.h"
#include "platform/saved_file.h"
#include "renderer/render_context.h"

// The back buffer as rows of 3-byte RGB from the top, or null when it cannot be read. The
// extended formats (R8G8B8, A8R8G8B8) are read for the in-memory capture only.
uint8_t* CRenderContext::ReadBackBufferRgb(bool extendedFormats)
{
    if (backBuffer == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    D3DSURFACE_DESC description;
    if (backBuffer->GetDesc(&description) != D3D_OK || (int)description.Width < width
        || (int)description.Height < height) {
        return nullptr;
    }
    D3DFORMAT format = adapterFormat;
    if (format == D3DFMT_A8R8G8B8 && !extendedFormats) {
        format = D3DFMT_X8R8G8B8;
    }
    if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8 && format != D3DFMT_R5G6B5
        && format != D3DFMT_X1R5G5B5 && !(extendedFormats && format == D3DFMT_R8G8B8)) {
        return nullptr;
    }
    uint8_t* rgb = (uint8_t*)malloc((size_t)width * height * 3);
    D3DLOCKED_RECT locked;
    if (rgb == nullptr || backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        free(rgb);
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = (const uint8_t*)locked.pBits + (size_t)y * locked.Pitch;
        uint8_t* out = rgb + (size_t)y * width * 3;
        for (int x = 0; x < width; ++x, out += 3) {
            if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8) {
                out[0] = row[x * 4 + 2], out[1] = row[x * 4 + 1], out[2] = row[x * 4];
            } else if (format == D3DFMT_R8G8B8) {
                out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3];
            } else {
                const unsigned v = (unsigned)row[x * 2] | (unsigned)row[x * 2 + 1] << 8;
                if (format == D3DFMT_R5G6B5) {
                    out[0] = (uint8_t)((v >> 8) & 0xF8), out[1] = (uint8_t)((v >> 3) & 0xFC);
                } else {
                    out[0] = (uint8_t)((v >> 7) & 0xF8), out[1] = (uint8_t)((v >> 2) & 0xF8);
                }
                out[2] = (uint8_t)((v << 3) & 0xFF);
            }
        }
    }
    backBuffer->UnlockRect();
    return rgb;
}

// The first name prefix + four-digit number + extension at which nothing is.
static void FirstFreeName(char* name, size_t size, const char* prefix, const char* extension)
{
    for (int i = 0;; ++i) {
        snprintf(name, size, "%s%04d.%s", prefix, i, extension);
        if (!TestFileExists(name) || i == 0x7FFFFFFF) {
            return;
        }
    }
}

static uint8_t* WidenToRgba(const uint8_t* rgb, int pixels)
{
    uint8_t* rgba = (uint8_t*)calloc((size_t)pixels, 4);
    if (rgba == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < pixels; ++i) {
        memcpy(rgba + (size_t)i * 4, rgb + (size_t)i * 3, 3);
    }
    return rgba;
}

void CRenderContext::SaveScreenshotTGA(const char* prefix)
{
    uint8_t* rgb = ReadBackBufferRgb(false);
    if (rgb == nullptr) {
        return;
    }
    char name[512];
    FirstFreeName(name, sizeof name, prefix, "tga");
    SavedFile save;
    FILE* file = SavedFileBegin(&save, name);
    if (file == nullptr) {
        ReportFailedSave(save);
        free(rgb);
        return;
    }
    const uint8_t header[18] = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, (uint8_t)width, (uint8_t)(width >> 8),
        (uint8_t)height, (uint8_t)(height >> 8), 24, 0 };
    fwrite(header, 1, sizeof header, file);
    uint8_t* row = (uint8_t*)malloc((size_t)width * 3);
    for (int fileRow = 0; row != nullptr && fileRow < height; ++fileRow) {
        const uint8_t* source = rgb + (size_t)(height - 1 - fileRow) * width * 3;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = source[x * 3 + 2];
            row[x * 3 + 1] = source[x * 3 + 1];
            row[x * 3 + 2] = source[x * 3];
        }
        fwrite(row, 1, (size_t)width * 3, file);
    }
    const bool complete = row != nullptr;
    free(row);
    free(rgb);
    if (!complete) {
        SavedFileAbort(&save);
        errno = ENOMEM;
    }
    if (!complete || SavedFileCommit(&save) != 1)
        ReportFailedSave(save);
}

void CRenderContext::SaveScreenshotPNG(const char* prefix)
{
    uint8_t* rgb = ReadBackBufferRgb(false);
    if (rgb == nullptr) {
        return;
    }
    Image image = { WidenToRgba(rgb, width * height), width, height, 0, 0 };
    free(rgb);
    if (image.pixels == nullptr) {
        return;
    }
    char name[512];
    FirstFreeName(name, sizeof name, prefix, "png");
    SavePngRgb(name, &image);
    free(image.pixels);
}

void CRenderContext::SaveThumbnailPNG(const char* path)
{
    uint8_t* rgb = ReadBackBufferRgb(false);
    if (rgb == nullptr) {
        return;
    }
    Image image = { (uint8_t*)calloc(256 * 256, 4), 256, 256, 0, 0 };
    if (image.pixels != nullptr) {
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                const uint8_t* source = rgb + ((size_t)(y * height / 256) * width + (size_t)(x * width / 256)) * 3;
                memcpy(image.pixels + ((size_t)y * 256 + x) * 4, source, 3);
            }
        }
        SavePngRgb(path, &image);
        free(image.pixels);
    }
    free(rgb);
}

void CRenderContext::CaptureToImage(Image* out)
{
    uint8_t* rgb = ReadBackBufferRgb(true);
    if (rgb == nullptr) {
        ClearImage(out);
        return;
    }
    out->pixels = WidenToRgba(rgb, width * height);
    out->width = out->pixels != nullptr ? width : 0;
    out->height = out->pixels != nullptr ? height : 0;
    out->hasAlpha = 0;
    out->singleChannel = 0;
    free(rgb);
}

// The first write of a run empties the log; later writes append.
static bool g_RenderLogStarted = false;

static FILE* OpenRenderLog()
{
    FILE* file = OpenLogFile("ved3u_log.txt", !g_RenderLogStarted);
    if (file != nullptr) {
        g_RenderLogStarted = true;
    }
    return file;
}

void WriteRenderLog(const char* text)
{
    FILE* file = OpenRenderLog();
    if (file != nullptr) {
        fprintf(file, "%s\n", text);
        fclose(file);
    }
}

void WriteRenderLogVector(const char* label, float x, float y, float z)
{
    FILE* file = OpenRenderLog();
    if (file != nullptr) {
        fprintf(file, "%s:%f,%f,%f\n", label, (double)x, (double)y, (double)z);
        fclose(file);
    }
}

int TestFileExists(const char* path)
{
    // Looked at, not opened: a FIFO under a capture's name would hold an open until a signal.
    return SavedFileMissing(path) ? 0 : 1;
}
