// The test face: DejaVu Sans copied to where the game reads its 3D text face.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

constexpr const char* DEJAVU_SANS_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Copies DejaVu Sans to `folder`/`name` (folders made as needed); false when it is not installed.
inline bool CopyDejaVuSans(const char* folder = "data/gfx/fontes", const char* name = "zov.fnt")
{
    std::string path;
    for (const char* c = folder;; c++) {
        if (*c == '/' || *c == 0) mkdir(path.c_str(), 0755);
        if (*c == 0) break;
        path += *c;
    }
    FILE* in = fopen(DEJAVU_SANS_PATH, "rb");
    if (in == nullptr) return false;
    FILE* out = fopen((std::string(folder) + "/" + name).c_str(), "wb");
    if (out == nullptr) {
        fclose(in);
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
    fclose(in);
    fclose(out);
    return true;
}
