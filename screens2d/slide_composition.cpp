// The picture of a composition slide. Compositions are not drawn yet: the slide stays black.
#include "screens2d/slide_screen.h"

bool RenderSlideComposition(const char* path, uint8_t* pixels, int width, int height)
{
    (void)path;
    (void)pixels;
    (void)width;
    (void)height;
    return false;
}
