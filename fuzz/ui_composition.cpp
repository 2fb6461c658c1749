// UI composition files from arbitrary bytes: loaded against a folder holding a face and a bitmap,
// then rendered at 64 x 48.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/png_writer.h"
#include "fuzz_temp_file.h"
#include "screens2d/ui_composition.h"

namespace {

// The fixture folder: DejaVu Sans as zov.ttf and an 8 x 8 RGBA bitmap as motif.png.
const std::string& FixtureFolder()
{
    // The lambda runs on the first call only; later inputs reuse the folder it made.
    static const std::string folder = [] {
        const std::string dir = FuzzTempPath("ruvex_fuzz_composition");
        std::string command;
        (void)!system(("mkdir -p '" + dir + "'").c_str());
        FILE* in = fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
        // The output is opened whether or not the font was found, so on a machine without DejaVu
        // zov.ttf is left empty.
        FILE* out = fopen((dir + "/zov.ttf").c_str(), "wb");
        if (in && out) {
            char buffer[65536];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
        }
        if (in) fclose(in);
        if (out) fclose(out);
        std::vector<uint8_t> rgba(8 * 8 * 4);
        // The cast wraps at 256, so byte 7 is 259 - 256 = 3; alpha bytes vary along with the
        // colours.
        for (size_t i = 0; i < rgba.size(); i++) rgba[i] = (uint8_t)(i * 37);
        Image image = {};
        // The image only borrows the vector's storage, which has to live until the PNG is saved.
        image.pixels = rgba.data();
        image.width = 8;
        image.height = 8;
        image.hasAlpha = 1;
        SavePngFile((dir + "/motif.png").c_str(), &image, 0);
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = FixtureFolder();
    const std::string path = FuzzTempPath("ruvex_fuzz_composition.txt");
    if (!WriteFuzzFile(path, data, size)) return 0;
    // The canvas is global and outlives an input, so it is reset before the folder and size are
    // set for this one.
    ResetCompositionCanvas();
    // The string behind this pointer is static, so it stays valid after the function returns.
    g_CompositionCanvas.baseFolder = folder.c_str();
    SetCompositionOutputSize(64, 48);
    CUiComposition* composition = CUiComposition::Load(path.c_str());
    if (composition != nullptr) {
        // The rendered result is released with free, apart from the composition, which goes
        // through its own Free once rendering is over.
        free(CUiComposition::Render(composition));
        CUiComposition::Free(composition);
    }
    return 0;
}
