/*
 * Holds the image settings' defaults, a record reset that does not free the pixels, and a size
 * check.
 */
#include "foundation/image.h"

int g_ImageOpaqueAlpha = 255;
int g_ImageFillColorOn = 0;
int g_ImageFillRed = 0;
int g_ImageFillGreen = 0;
int g_ImageFillBlue = 0;

void ClearImage(Image* image)
{
    image->pixels = nullptr;
    image->width = 0;
    image->height = 0;
    image->hasAlpha = 0;
    image->singleChannel = 0;
}

bool ImageSizeAllowed(int64_t width, int64_t height)
{
    // Capping each side at 2^28 first keeps the product within 2^56, so it cannot overflow.
    return width >= 1 && height >= 1 && width <= IMAGE_MAX_PIXELS && height <= IMAGE_MAX_PIXELS &&
           width * height <= IMAGE_MAX_PIXELS;
}
