// Lines, virtual size and coordinate conversions of the 2D layer.
#include "renderer/render_context.h"
#include "screens2d/layer2d.h"

// Maps virtual coordinates to target pixels and back through one origin and scale, and uses that
// mapping to draw lines whose end points are given in virtual coordinates.
void CLayer2D::LayerToScreen(float* x, float* y) const
{
    *x = (*x - originX) * scaleX;
    *y = (*y - originY) * scaleY;
}

void CLayer2D::ScreenToLayer(float* x, float* y) const
{
    *x = *x / scaleX + originX;
    *y = *y / scaleY + originY;
}

void CLayer2D::SetVirtualSize(float w, float h)
{
    // A 1280-pixel target with w = 640 gives scaleX = 2. Without a context the previous scales
    // stay, while width and height still change.
    if (context != nullptr) {
        scaleX = (float)context->GetTargetWidth() / w;
        scaleY = (float)context->GetTargetHeight() / h;
    }
    width = w;
    height = h;
}

void CLayer2D::DrawLine(float x0, float y0, float x1, float y1, float r, float g, float b)
{
    DrawLineGradient(x0, y0, x1, y1, r, g, b, r, g, b);
}

void CLayer2D::DrawLineGradient(float x0, float y0, float x1, float y1, float r0, float g0, float b0, float r1,
    float g1, float b1)
{
    if (context == nullptr) {
        return;
    }
    LayerToScreen(&x0, &y0);
    LayerToScreen(&x1, &y1);
    context->DrawLine2DGradient(x0, y0, x1, y1, r0, g0, b0, r1, g1, b1);
}
