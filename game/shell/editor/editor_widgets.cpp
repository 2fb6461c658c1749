#include "game/shell/editor/editor_widgets.h"

#include "game/level/brick_types.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"

namespace {

constexpr float CENTRE = 195.0f;
constexpr int WIDGET_TEXTURE = 21;

struct Colour {
    float r, g, b;
};
constexpr Colour WHITE = { 1.0f, 1.0f, 1.0f };
constexpr Colour HOVERED = { 1.0f, 0.8f, 0.0f };
constexpr Colour RED = { 1.0f, 0.0f, 0.0f };

void BeginWidget()
{
    g_RenderContext.SetState(6, 1);
    g_RenderContext.BindTexture(WIDGET_TEXTURE);
    g_RenderContext.SetState(6, 0);
}

void Text(float x, float y, const char* text, float scale, Colour c)
{
    g_FontMain.DrawText(x, y, text, scale, c.r, c.g, c.b);
}

int HalfWidth(const char* text)
{
    return g_FontMain.GetTextWidth(text) / 2;
}

} // namespace

float EditorScale()
{
    return (float)g_RenderContext.width / 1280.0f;
}

bool EditorButtonHit(float sx, int textWidth, float y, int mouseX, int mouseY)
{
    const float half = (float)(textWidth / 2) * sx;
    const float mx = (float)mouseX, my = (float)mouseY;
    return CENTRE * sx - half < mx && mx < CENTRE * sx + half && (y + 2.0f) * sx < my && my < (y + 20.0f) * sx;
}

bool EditorButtonAtHit(float sx, int textWidth, float x, float y, int mouseX, int mouseY)
{
    const float half = (float)(textWidth / 2) * sx;
    const float mx = (float)mouseX, my = (float)mouseY;
    return x - half < mx && mx < x + half && y + 2.0f < my && my < y + 35.0f * sx;
}

bool EditorSpinnerRowHit(float sx, float y, int mouseX, int mouseY)
{
    const float mx = (float)mouseX, my = (float)mouseY;
    return 10.0f * sx < mx && mx < 360.0f * sx && (y + 2.0f) * sx < my && my < (y + 20.0f) * sx;
}

int EditorSpinnerPart(float sx, float y, int mouseX, int mouseY)
{
    if (!EditorSpinnerRowHit(sx, y, mouseX, mouseY))
        return 0;
    const float mx = (float)mouseX;
    if (mx < 110.0f * sx)
        return 2;
    if (210.0f * sx < mx)
        return 1;
    return 0;
}

int EditorButton(float y, const char* text)
{
    BeginWidget();
    const float sx = EditorScale();
    const int w = g_FontMain.GetTextWidth(text);
    const int hovered = EditorButtonHit(sx, w, y, g_Input.mouseX, g_Input.mouseY) ? 1 : 0;
    Text(CENTRE * sx - (float)(w / 2) * sx, y * sx, text, sx, hovered ? HOVERED : WHITE);
    return hovered;
}

int EditorButtonAt(float x, float y, const char* text)
{
    BeginWidget();
    const float sx = EditorScale();
    const int w = g_FontMain.GetTextWidth(text);
    const int hovered = EditorButtonAtHit(sx, w, x, y, g_Input.mouseX, g_Input.mouseY) ? 1 : 0;
    Text(x - (float)(w / 2) * sx, y, text, sx, hovered ? HOVERED : WHITE);
    return hovered;
}

int EditorLabel(float y, float x, const char* text)
{
    BeginWidget();
    const float sx = EditorScale();
    Text((x + 185.0f) * sx - (float)HalfWidth(text) * sx, y * sx, text, sx, WHITE);
    return 0;
}

int EditorSmallLabel(float y, const char* text)
{
    BeginWidget();
    const float sx = EditorScale();
    const float scale = 0.8f * sx;
    Text(CENTRE * sx - (float)HalfWidth(text) * scale, y * sx, text, scale, WHITE);
    return 0;
}

int EditorLabelAt(float y, float x, const char* text)
{
    BeginWidget();
    const float sx = EditorScale();
    Text(x * sx - (float)HalfWidth(text) * sx, y * sx, text, sx, WHITE);
    return 0;
}

int EditorSpinner(float y, const char* text)
{
    BeginWidget();
    const float sx = EditorScale();
    const int w = g_FontMain.GetTextWidth(text);
    const int arrowWidth = g_FontMain.GetTextWidth("<");
    const bool row = EditorSpinnerRowHit(sx, y, g_Input.mouseX, g_Input.mouseY);
    const int part = EditorSpinnerPart(sx, y, g_Input.mouseX, g_Input.mouseY);
    const float leftX = CENTRE - (float)(w / 2 + arrowWidth) - 15.0f + (part == 2 ? 5.0f : 0.0f);
    const float rightX = CENTRE + (float)(w / 2) + 15.0f - (part == 1 ? 5.0f : 0.0f);
    Text((float)(int)(CENTRE * sx - (float)w * sx / 2.0f), y * sx, text, sx, row ? HOVERED : WHITE);
    Text(leftX * sx, y * sx, "<", sx, part == 2 ? RED : WHITE);
    Text(rightX * sx, y * sx, ">", sx, part == 1 ? RED : WHITE);
    return part;
}

bool MouseInside(int x, int top, int bottom)
{
    return g_Input.mouseX < x && top < g_Input.mouseY && g_Input.mouseY < bottom;
}

int FindBrickTypeAtTexturePoint(float u, float v)
{
    int found = -1;
    for (int t = 0; t < BRICK_TYPE_COUNT; t++) {
        const SpriteFrame& s = g_BrickSprites[t];
        if (s.slot > 0 && s.u0 < u && u < s.u1 && s.v0 < v && v < s.v1)
            found = t;
    }
    return found;
}
