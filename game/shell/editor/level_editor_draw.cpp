// What the level editor draws in level units: the frame of the field, the backdrop, the bricks'
// shadow, the bricks with their values and the shine over unbreakable ones (a crossed box for a
// brick without a picture), the brick preview, the palette, the enemy generators and the boss.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/level/boss_definition.h"
#include "game/level/brick_grid.h"
#include "game/level/brick_size.h"
#include "game/level/brick_types.h"
#include "game/level/level_start.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/level/shadow_map.h"
#include "game/level/undefined_bricks.h"
#include "game/play/play_frame_state.h"
#include "game/scene/scene_draw.h"
#include "game/shell/editor/level_editor_draw.h"
#include "game/shell/editor/level_editor_state.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/layer2d.h"
#include "scripts/script_program.h"

namespace {

constexpr int BORDER_TEXTURE = 104;
constexpr int SHINE_TEXTURE = 8;

SpriteFrame Sprite(int slot, float u0, float v0, float u1, float v1, float grey = 1.0f)
{
    SpriteFrame s = {};
    s.r = s.g = s.b = grey;
    s.a = 1.0f;
    s.u0 = u0, s.v0 = v0, s.u1 = u1, s.v1 = v1;
    s.slot = slot;
    return s;
}

void Blend(int on)
{
    g_RenderContext.SetState(6, on);
}

// The sprite of a brick type drawn with the colour set's image.
SpriteFrame BrickSprite(int type)
{
    SpriteFrame s = g_BrickSprites[type];
    s.slot = BRICK_IMAGE_FIRST_SLOT + 5 * EditorColourSet();
    return s;
}

int SelectedType()
{
    if (g_EditorBrick < 0 || g_EditorBrick >= BRICK_TYPE_LIST_SIZE)
        return -1;
    return g_BrickTypeList[g_EditorBrick];
}

// A brick that has no picture to show (its type is not defined, or too small to place) is drawn
// over the cells it holds from (column, row) on as a magenta box with its diagonals, so that it
// can be seen, erased or saved as it is. Returns the cells it covers.
BrickSize DrawPlaceholderBrick(int column, int row)
{
    const BrickRect rect = FindBrickRect(g_Level.cells, column, row);
    const BrickSize size = { rect.column0 + rect.widthCells - column, rect.row0 + rect.heightCells - row };
    if (size.widthCells <= 0 || size.heightCells <= 0)
        return BrickSize { 0, 0 };
    const float inset = 0.002f;
    const float x0 = CELL_WIDTH * (float)column + inset, y0 = (float)row / 30.0f + inset;
    const float x1 = CELL_WIDTH * (float)(column + size.widthCells) - inset;
    const float y1 = (float)(row + size.heightCells) / 30.0f - inset;
    const float corners[5][2] = { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 }, { x0, y0 } };
    for (int k = 0; k < 4; k++)
        g_Layer2D.DrawLine(corners[k][0], corners[k][1], corners[k + 1][0], corners[k + 1][1], 1.0f, 0.0f, 1.0f);
    g_Layer2D.DrawLine(x0, y0, x1, y1, 1.0f, 0.0f, 1.0f);
    g_Layer2D.DrawLine(x1, y0, x0, y1, 1.0f, 0.0f, 1.0f);
    return size;
}

// The selected generator: a circle of radius 0.05 in 16 white segments.
void DrawSelectedGeneratorCircle()
{
    if (g_EditorGenerator < 0 || g_EditorGenerator >= g_Level.generatorCount)
        return;
    const EnemyGenerator& g = g_Level.generators[g_EditorGenerator];
    // Lines carry no texture coordinates: with the brick preview's picture still bound, they
    // would take its colour at whatever coordinates the last sprite left.
    g_RenderContext.BindTexture(EDITOR_WHITE_TEXTURE);
    const float pi = 3.14159265f;
    for (int k = 0; k < 16; k++) {
        float x0 = g.x + 0.05f * std::cos(2.0f * pi * (float)k / 16.0f);
        float y0 = g.y + 0.05f * std::sin(2.0f * pi * (float)k / 16.0f);
        float x1 = g.x + 0.05f * std::cos(2.0f * pi * (float)(k + 1) / 16.0f);
        float y1 = g.y + 0.05f * std::sin(2.0f * pi * (float)(k + 1) / 16.0f);
        g_Layer2D.LayerToScreen(&x0, &y0);
        g_Layer2D.LayerToScreen(&x1, &y1);
        g_RenderContext.DrawLine2D(x0, y0, x1, y1, 1.0f, 1.0f, 1.0f);
    }
}

} // namespace

void DrawEditorField()
{
    // 4. The frame: a black ground, then the edges and corners of the border picture.
    Blend(0);
    SpriteFrame black = Sprite(BORDER_TEXTURE, 0, 0, 0, 0, 0.0f);
    g_Layer2D.DrawSprite(-0.05f, -0.05f, &black, 1.1f, 4.05f);
    Blend(1);
    const SpriteFrame top = Sprite(BORDER_TEXTURE, 0.33f, 0.0f, 0.66f, 0.125f);
    for (int i = 0; i < 10; i++)
        g_Layer2D.DrawSprite(0.1f * (float)i, -0.05f, &top, 0.1f, 0.05f);
    const SpriteFrame left = Sprite(BORDER_TEXTURE, 0.0f, 0.33f, 0.125f, 0.66f);
    const SpriteFrame right = Sprite(BORDER_TEXTURE, 0.875f, 0.33f, 1.0f, 0.66f);
    for (int i = 0; i < 40; i++) {
        g_Layer2D.DrawSprite(-0.05f, 0.1f * (float)i, &left, 0.05f, 0.1f);
        g_Layer2D.DrawSprite(1.0f, 0.1f * (float)i, &right, 0.05f, 0.1f);
    }
    const SpriteFrame cornerLeft = Sprite(BORDER_TEXTURE, 0.0f, 0.0f, 0.33f, 0.33f);
    const SpriteFrame cornerRight = Sprite(BORDER_TEXTURE, 0.66f, 0.0f, 1.0f, 0.33f);
    g_Layer2D.DrawSprite(-0.05f, -0.05f, &cornerLeft, 0.132f, 0.132f);
    g_Layer2D.DrawSprite(0.918f, -0.05f, &cornerRight, 0.132f, 0.132f);
    // 5. The backdrop tiles.
    Blend(0);
    // Only the rows of tiles the view shows.
    const int firstRow = std::max(0, (int)std::floor(g_Scroll * 12.0f));
    const int lastRow = std::min(47, (int)std::floor((g_Scroll + EDITOR_VIEW_DEPTH) * 12.0f));
    for (int c = 0; c < 16; c++) {
        for (int r = firstRow; r <= lastRow; r++) {
            const SpriteFrame tile = Sprite(g_BackdropTiles[c][r], 0.0f, 0.0f, 1.0f, 1.0f);
            g_Layer2D.DrawSprite(0.0625f * (float)c, (float)r / 12.0f, &tile, 0.0625f, 1.0f / 12.0f);
        }
    }
    // 6. The shadow.
    Blend(1);
    const SpriteFrame shadow = Sprite(SHADOW_TEXTURE_SLOT, 0.0f, 0.0f, 0.46875f, 0.9375f);
    g_Layer2D.DrawSprite(0.0f, 0.0f, &shadow, 1.0f, 4.0f);
    Blend(0);
}

void DrawEditorBricks()
{
    const float scroll = g_Scroll;
    const float margin = 8.0f / 30.0f;
    for (int r = 0; r < GRID_ROWS; r++) {
        if (!((float)(r + 1) / 30.0f > scroll - margin && (float)r / 30.0f < scroll + EDITOR_VIEW_DEPTH + margin))
            continue;
        for (int c = 0; c < GRID_COLUMNS; c++) {
            const BrickCell& cell = g_Level.cells[c * GRID_ROWS + r];
            if (cell.idAndType == EMPTY_CELL)
                continue;
            // A brick is drawn once, from its first cell in the band: the cells left of it and
            // above it (within the band) belong to other bricks.
            if (c > 0 && g_Level.cells[(c - 1) * GRID_ROWS + r].idAndType == cell.idAndType)
                continue;
            const bool firstRow = !((float)r / 30.0f > scroll - margin);
            if (r > 0 && !firstRow && g_Level.cells[c * GRID_ROWS + r - 1].idAndType == cell.idAndType)
                continue;
            const int type = CellType(cell.idAndType);
            BrickSize size = BrickTypeSize(type, BRICK_SIZE_PLACE);
            const bool pictured = BrickTypeDefined(type) && size.widthCells > 0 && size.heightCells > 0;
            if (!pictured)
                size = DrawPlaceholderBrick(c, r);
            const float x = CELL_WIDTH * (float)c, y = (float)r / 30.0f;
            const float w = CELL_WIDTH * (float)size.widthCells, h = (float)size.heightCells / 30.0f;
            if (pictured) {
                const SpriteFrame sprite = BrickSprite(type);
                g_Layer2D.DrawSprite(x, y, &sprite, w, h);
            }
            if (cell.value < 50) {
                char text[16];
                snprintf(text, sizeof text, "%d", cell.value);
                float sx = x, sy = y;
                g_Layer2D.LayerToScreen(&sx, &sy);
                g_FontMain.DrawText(sx, sy, text, g_UiScaleX, 1.0f, 1.0f, 1.0f);
            }
            if (cell.value > UNBREAKABLE_VALUE) {
                Blend(1);
                const SpriteFrame shine =
                    Sprite(SHINE_TEXTURE, g_BrickShinePhase, 0.0f, g_BrickShinePhase + 0.3f, 1.0f);
                g_Layer2D.DrawSprite(x, y, &shine, w, h);
                Blend(0);
            }
        }
    }
}

void DrawEditorBrickPreview()
{
    const int type = SelectedType();
    if (type < 0 || type >= BRICK_TYPE_COUNT)
        return;
    const BrickSize size = BrickTypeSize(type, BRICK_SIZE_PLACE);
    const SpriteFrame sprite = BrickSprite(type);
    g_Layer2D.DrawSprite(-0.25f - 0.0125f * (float)size.widthCells, EDITOR_VIEW_DEPTH / 2.0f + g_Scroll, &sprite,
        CELL_WIDTH * (float)size.widthCells, (float)size.heightCells / 30.0f);
}

void DrawEditorPalette()
{
    g_RenderContext.SetState(4, 5);
    const SpriteFrame atlas = Sprite(BRICK_IMAGE_FIRST_SLOT + 5 * EditorColourSet(), 0.0f, 0.0f, 1.0f, 1.0f);
    g_Layer2D.DrawSprite(-0.475f, 0.6f * EDITOR_VIEW_DEPTH + g_Scroll, &atlas, 0.4f, 16.0f / 30.0f);
}

// The selected generator circled; then every generator as a turning model of its enemy type and
// the chosen boss, its script run once as in play.
void DrawEditorGenerators()
{
    DrawSelectedGeneratorCircle();
    DrawEditorEnemyGenerators();
    if (g_EditorBoss > 0) {
        if (g_BossScriptReady != 0 && g_Boss.NRJ >= 1)
            g_BossScript.RunLoop(&g_Boss);
        DrawBoss();
    }
}
