// The picture of a composition slide: the composition rendered at the screen's size, its red,
// green and blue taken as they are and every alpha set to 255.
#include "screens2d/slide_screen.h"

#include <cstdlib>

#include "screens2d/ui_composition.h"

bool RenderSlideComposition(const char* path, uint8_t* pixels, int width, int height)
{
    CompositionCanvas& canvas = g_CompositionCanvas;
    canvas.outputWidth = width;
    canvas.outputHeight = height;
    canvas.scaleX = (float)width / canvas.referenceWidth;
    canvas.scaleY = (float)height / canvas.referenceHeight;
    canvas.scaleX640 = width / 640.0f;
    canvas.scaleY480 = height / 480.0f;
    CUiComposition* composition = CUiComposition::Load(path);
    if (composition == nullptr) return false;
    uint8_t* picture = CUiComposition::Render(composition);
    CUiComposition::Free(composition);
    if (picture == nullptr) return false;
    for (size_t i = 0; i < (size_t)width * height; i++) {
        pixels[4 * i] = picture[4 * i];
        pixels[4 * i + 1] = picture[4 * i + 1];
        pixels[4 * i + 2] = picture[4 * i + 2];
        pixels[4 * i + 3] = 255;
    }
    free(picture);
    return true;
}
