// Copies of the back buffer: numbered TGA and PNG screenshots, a thumbnail, an in-memory image;
// and the engine log "ved3u_log.txt".
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/png_writer.h"
#include "platform/log_file.h"
#include "platform/saved_file.h"
#include "renderer/render_context.h"

// The back buffer as rows of 3-byte RGB from the top, or null when it cannot be read. The
// extended formats (R8G8B8, A8R8G8B8) are read for the in-memory capture only. A back buffer
// smaller than the recorded size (a reset that could not run keeps the old one) is not read:
// its rows would be read past their end.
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

// The first name prefix + four-digit number + extension at which nothing is, built whole; empty
// when none can be taken, said in one line. A name longer than a path may be is refused, as the
// player's files are: cut to fit, it named another file (outside the captures folder), the same one
// at every number, and the search never ended. A look that cannot tell whether a name is taken
// (a captures folder that may not be searched) ends the search: taken as "there", every number
// was, and the game stopped answering.
static std::string FirstFreeName(const char* prefix, const char* extension)
{
    for (long i = 0; i <= 0x7FFFFFFF; ++i) {
        char number[24];
        snprintf(number, sizeof number, "%04ld.", i);
        const std::string name = std::string(prefix) + number + extension;
        const int found = name.size() < PATH_MAX ? SavedFileLook(name.c_str()) : ENAMETOOLONG;
        if (found == ENOENT) {
            return name;
        }
        if (found != 0) {
            fprintf(stderr, "%s: not saved: %s\n", name.c_str(), strerror(found));
            return std::string();
        }
    }
    fprintf(stderr, "%s*.%s: not saved: every number is taken\n", prefix, extension);
    return std::string();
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
    const std::string name = FirstFreeName(prefix, "tga");
    SavedFile save;
    FILE* file = name.empty() ? nullptr : SavedFileBegin(&save, name.c_str());
    if (file == nullptr) {
        if (!name.empty()) {
            ReportFailedSave(save);
        }
        free(rgb);
        return;
    }
    const uint8_t header[18] = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, (uint8_t)width, (uint8_t)(width >> 8),
        (uint8_t)height, (uint8_t)(height >> 8), 24, 0 };
    // Each write is looked at, so a failed one says its own reason (a full disk), which the
    // stream forgets by the commit, where it read as an I/O error.
    int error = fwrite(header, 1, sizeof header, file) == sizeof header ? 0 : errno;
    uint8_t* row = (uint8_t*)malloc((size_t)width * 3);
    if (row == nullptr && error == 0) {
        error = ENOMEM;
    }
    for (int fileRow = 0; error == 0 && fileRow < height; ++fileRow) {
        const uint8_t* source = rgb + (size_t)(height - 1 - fileRow) * width * 3;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = source[x * 3 + 2];
            row[x * 3 + 1] = source[x * 3 + 1];
            row[x * 3 + 2] = source[x * 3];
        }
        if (fwrite(row, 1, (size_t)width * 3, file) != (size_t)width * 3) {
            error = errno;
        }
    }
    if (error == 0 && fflush(file) != 0) {
        error = errno;
    }
    free(row);
    free(rgb);
    if (error != 0) {
        errno = error;
        SavedFileAbort(&save);
    }
    if (error != 0 || SavedFileCommit(&save) != 1) {
        ReportFailedSave(save);
    }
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
    const std::string name = FirstFreeName(prefix, "png");
    if (!name.empty()) {
        SavePngRgb(name.c_str(), &image);
    }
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
