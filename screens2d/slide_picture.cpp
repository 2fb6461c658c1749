// Filling a slide's picture from an image file or a composition, at the screen's size.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "renderer/render_context.h"
#include "screens2d/slide_screen.h"

// Nearest sampling of the whole picture onto W x H: screen column x reads source column
// x (w - 1) / W, and the same for rows. The picture's own size is used rather than an assumed
// 1280 x 1024, which would read past any smaller picture. Grey pictures (one byte a pixel) are
// widened to opaque RGBA so they are not read as four bytes a pixel.
static void SamplePicture(const Image& image, uint8_t* pixels, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const int64_t sourceY = (int64_t)y * (image.height - 1) / height;
        uint8_t* out = pixels + (size_t)y * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const int64_t sourceX = (int64_t)x * (image.width - 1) / width;
            const size_t index = (size_t)(sourceY * image.width + sourceX);
            if (image.singleChannel) {
                memset(out, image.pixels[index], 3);
                out[3] = 255;
            } else {
                memcpy(out, image.pixels + index * 4, 4);
            }
        }
    }
}

// The screen's size, 0 by 0 without a render context.
static void ScreenSize(int* width, int* height)
{
    CRenderContext* context = g_SlideContext.context;
    *width = context != nullptr && context->width > 0 ? context->width : 0;
    *height = context != nullptr && context->height > 0 ? context->height : 0;
}

void MakeSlidePicture(SlideScreen* slide, int* width, int* height)
{
    ScreenSize(width, height);
    // Cleared, so a picture that cannot be read or a kind with no source shows black instead of
    // whatever the allocation held.
    const size_t bytes = (size_t)*width * (size_t)*height * 4;
    slide->pixels = (uint8_t*)calloc(bytes > 0 ? bytes : 4, 1);
}

void FillSlidePicture(SlideScreen* slide, const char* path, int width, int height)
{
    const size_t bytes = (size_t)width * (size_t)height * 4;
    if (slide->pixels == nullptr || bytes == 0) {
        fprintf(stderr, "slide: no screen to fill for %s\n", path != nullptr ? path : "(none)");
        return;
    }
    if (slide->kind == SLIDE_KIND_IMAGE) {
        Image image = {};
        LoadImageByBaseName(path != nullptr ? path : "", &image, 0);
        if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
            fprintf(stderr, "slide: picture %s could not be read, the slide is black\n", path != nullptr ? path : "");
        } else {
            SamplePicture(image, slide->pixels, width, height);
        }
        free(image.pixels);
        return;
    }
    if (slide->kind == SLIDE_KIND_COMPOSITION) {
        if (!RenderSlideComposition(path, slide->pixels, width, height)) {
            fprintf(stderr, "slide: composition %s could not be drawn, the slide is black\n",
                path != nullptr ? path : "");
            memset(slide->pixels, 0, bytes);
        }
        return;
    }
    fprintf(stderr, "slide: unknown kind %d for %s, the slide is black\n", slide->kind, path != nullptr ? path : "");
}

void BuildSlideScreen(SlideScreen* slide, const char* path)
{
    int width, height;
    MakeSlidePicture(slide, &width, &height);
    FillSlidePicture(slide, path, width, height);
}
