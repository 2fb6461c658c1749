/*
 * Draws a menu frame of any size from one small picture, as nine textured quads. The box arrives
 * as fractions of the screen, is turned into pixel edges, and is then cut into fixed-size corners
 * with stretched pieces between them.
 */
#include "game/level/menu_frame.h"

#include "renderer/render_context.h"

namespace {

const float EDGE = MENU_FRAME_EDGE;

// One piece: screen rectangle and its texel rectangle (left, top, right, bottom) in the picture.
void DrawPiece(float x, float y, float w, float h, float left, float top, float right, float bottom)
{
    // Texel positions become 0..1 texture coordinates for a picture 256 texels each way: 16 gives
    // 0.0625.
    g_RenderContext.DrawQuad2D(x, y, w, h, left / 256.0f, top / 256.0f, right / 256.0f, bottom / 256.0f, 1.0f, 1.0f,
        1.0f);
}

} // namespace

MenuFrameRect MenuFramePixels(const MenuFrameBox& box)
{
    // On a screen 1024 wide, x 0.25 and width 0.5 give edges 256 and 768.
    const float W = (float)g_RenderContext.width;
    const float H = (float)g_RenderContext.height;
    const float x0 = W * box.x;
    const float y0 = H * box.y;
    return MenuFrameRect { x0, y0, x0 + W * box.width, y0 + H * box.height };
}

void DrawMenuFrame(const MenuFrameBox& box)
{
    DrawMenuFrame(box.x, box.y, box.width, box.height);
}

void DrawMenuFrame(float fx, float fy, float fw, float fh)
{
    g_RenderContext.BindTexture(MENU_FRAME_TEXTURE);
    g_RenderContext.SetState(6, 1);
    const MenuFrameRect frame = MenuFramePixels(MenuFrameBox { fx, fy, fw, fh });
    const float x0 = frame.x0, y0 = frame.y0, x1 = frame.x1, y1 = frame.y1;
    // Stays positive only while the box is wider than two corners.
    const float innerW = x1 - x0 - 2 * EDGE;
    const float innerH = y1 - y0 - 2 * EDGE;
    DrawPiece(x0, y0, EDGE, EDGE, 16, 16, 31, 31);
    DrawPiece(x1 - EDGE, y0, EDGE, EDGE, 81, 16, 95, 31);
    DrawPiece(x0, y1 - EDGE, EDGE, EDGE, 16, 81, 31, 95);
    DrawPiece(x1 - EDGE, y1 - EDGE, EDGE, EDGE, 81, 81, 95, 95);
    // The middle and all four sides stretch the same patch, 49 to 63; only the corners have their
    // own texels.
    DrawPiece(x0 + EDGE, y0 + EDGE, innerW, innerH, 49, 49, 63, 63);
    DrawPiece(x0, y0 + EDGE, EDGE, innerH, 49, 49, 63, 63);
    DrawPiece(x1 - EDGE, y0 + EDGE, EDGE, innerH, 49, 49, 63, 63);
    DrawPiece(x0 + EDGE, y0, innerW, EDGE, 49, 49, 63, 63);
    DrawPiece(x0 + EDGE, y1 - EDGE, innerW, EDGE, 49, 49, 63, 63);
    g_RenderContext.SetState(6, 0);
}
