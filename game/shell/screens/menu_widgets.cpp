/*
 * Draws and hover-tests the text items that the menu screens are built from, and runs the main
 * menu with them. Nothing is kept between frames: an item is laid out, tested against g_Input and
 * drawn in a single call, and the caller combines the returned hover with the left button. Both
 * the box and the row pitch come from g_FontMenu0 and g_UiScaleX, so stacked items and their hover
 * areas stay in step.
 */
#include "game/shell/screens/menu_widgets.h"

#include "game/level/game_config.h"
#include "game/level/game_resources.h"
#include "game/level/game_sounds.h"
#include "game/level/menu_frame.h"
#include "game/level/menu_texts.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "screens2d/layer2d.h"
#include "scripts/sprite_frame.h"

const int g_MainMenuLines[MAIN_MENU_ROWS] = { 0, 1, 2, 3, 4, 5, 6, 8 };

// The box follows the raised text, not y itself: centre 400, width 100, y 300, scale 1 and font
// height 30 give x 350 to 450 and y 280 to 310.
MenuItemBox MenuItemLayout(float centreX, int textWidth, float y, float scale, int fontHeight)
{
    const float half = textWidth * scale / 2.0f;
    return MenuItemBox { centreX, half, y - MENU_ITEM_RAISE, y - MENU_ITEM_RAISE + fontHeight * scale };
}

// Rows one MenuRowHeight apart share an edge, and the strict comparisons give that edge to
// neither, so one mouse position does not hover two rows.
bool MenuItemHovered(const MenuItemBox& box, int mouseX, int mouseY)
{
    const float mx = (float)mouseX;
    const float my = (float)mouseY;
    return box.centreX - box.halfWidth < mx && mx < box.centreX + box.halfWidth && box.top < my && my < box.bottom;
}

float MenuRowHeight()
{
    return g_FontMenu0.imageHeight * g_UiScaleX;
}

// The box is in fractions of the screen, so the row height in pixels is divided by the screen
// height: a row of 30 on 600 pixels adds 0.05, giving 0.37.
MenuFrameBox MainMenuFrame()
{
    return MenuFrameBox { 0.2f, 0.45f, 0.6f, 0.32f + MenuRowHeight() / (float)g_RenderContext.height };
}

float MainMenuRowY(int row)
{
    return (float)(g_RenderContext.height / 2) + row * MenuRowHeight();
}

// Four smaller, fainter black copies under the text, then the text in white.
static void DrawItemText(CImageFont* font, const char* text, float centreX, float y)
{
    const float s = g_UiScaleX;
    const float width = (float)font->GetTextWidth(text);
    // Passes 4 to 7 draw the black copies and pass 8 the white text, which has to come last to lie
    // on top.
    for (int i = 4; i <= 8; i++) {
        float scale = s;
        float yi = y - MENU_ITEM_RAISE;
        float colour = 1.0f;
        if (i < 8) {
            // Pass 4 has alpha 0.25, scale s - 0.15 and a raise of 10 pixels; pass 7 has alpha
            // 0.0625, scale s - 0.0375 and a raise of 17.5. The copies thus close in on the text
            // while fading.
            font->SetAlpha((1.0f - i * 0.125f) * 0.5f);
            scale = s - (8 - i) * 0.3f * 0.125f;
            yi = y - i * MENU_ITEM_RAISE * 0.125f;
            colour = 0.0f;
        } else {
            font->SetAlpha(1.0f);
        }
        // Each copy is centred with its own scale, then its left edge is cut to a whole pixel.
        font->DrawText((float)(int)(centreX - width * scale * 0.5f), yi, text, scale, colour, colour, colour);
    }
}

// The box is measured in g_FontMenu0 even when the item is drawn in g_FontMenu1, so becoming
// hovered does not change the area being tested.
static int DrawItemCentredOn(const char* text, float centreX, float y)
{
    const MenuItemBox box =
        MenuItemLayout(centreX, g_FontMenu0.GetTextWidth(text), y, g_UiScaleX, g_FontMenu0.imageHeight);
    const int hovered = MenuItemHovered(box, g_Input.mouseX, g_Input.mouseY) ? 1 : 0;
    DrawItemText(hovered ? &g_FontMenu1 : &g_FontMenu0, text, centreX, y);
    return hovered;
}

int DrawMenuItem(const char* text, float y)
{
    return DrawItemCentredOn(text, (float)(g_RenderContext.width / 2), y);
}

// Here x is the left edge of the text; half the scaled width turns it into a centre, so x 100 with
// a scaled width of 80 becomes 140.
int DrawMenuItemAt(const char* text, float x, float y)
{
    return DrawItemCentredOn(text, x + g_FontMenu0.GetTextWidth(text) * g_UiScaleX / 2.0f, y);
}

int DrawMenuItemCentredAt(const char* text, float x, float y)
{
    return DrawItemCentredOn(text, x, y);
}

void DrawMenuLabel(const char* text, float y)
{
    DrawItemText(&g_FontMenu0, text, (float)(g_RenderContext.width / 2), y);
}

void DrawMenuBackground()
{
    const float W = (float)g_RenderContext.width;
    const int H = g_RenderContext.height;
    // The full-screen picture goes first, because the title is drawn over its top quarter.
    g_RenderContext.BindTexture(MENU_BACKGROUND_TEXTURE);
    g_RenderContext.DrawQuad2D(0, 0, W, (float)H, 0, 0, 1, 1, 1, 1, 1);
    g_RenderContext.SetState(6, 1);
    g_RenderContext.BindTexture(MENU_TITLE_TEXTURE);
    g_RenderContext.DrawQuad2D(0, 0, W, (float)(H / 4), 0, 0, 1, 1, 1, 1, 1);
    g_RenderContext.SetState(6, 1);
}

void MainMenu()
{
    // Holds the menu-text line of the hovered row, not the row number; -1 means none.
    int chosen = -1;
    for (int row = 0; row < MAIN_MENU_ROWS; row++) {
        if (DrawMenuItem(MenuText(g_MainMenuLines[row]), MainMenuRowY(row)))
            chosen = g_MainMenuLines[row];
    }
    if (g_Input.leftButton != 1)
        return;
    g_Input.leftButton = 0;
    switch (chosen) {
    case 0:
        g_GameState = GAME_STATE_NEW_GAME;
        break;
    case 1:
        g_GameState = GAME_STATE_HIGH_SCORES;
        // The score screen opens on the first table, whichever was shown last.
        g_ShownScoreTable = 0;
        break;
    case 2:
        g_GameState = GAME_STATE_HELP;
        break;
    case 3:
        g_OptionsEntryResolution = g_Config.resolution;
        g_GameState = GAME_STATE_OPTIONS;
        break;
    case 4:
        g_GameState = GAME_STATE_LEVEL_EDITOR;
        break;
    case 5:
        g_GameState = GAME_STATE_CREDITS;
        break;
    case 6:
        g_GameState = GAME_STATE_PRESENTATION_PAGE;
        break;
    case 8:
        g_MenuExitCode = 1;
        g_GameState = GAME_STATE_QUIT_CONFIRM;
        break;
    // A click beside the rows ends here: it is used up, but changes no state and makes no sound.
    default:
        return;
    }
    PlayMenuClick();
}

void PlayMenuClick()
{
    if (g_Config.soundCard == 1)
        PlayCue(g_MenuSound);
}

void DrawSpriteGrid()
{
    // g_Layer2D is shared, so its context, size and scale are all set here instead of relying on
    // its last user.
    g_Layer2D.context = &g_RenderContext;
    g_Layer2D.width = (float)g_RenderContext.GetTargetWidth();
    g_Layer2D.height = (float)g_RenderContext.GetTargetHeight();
    g_Layer2D.scaleX = 1.0f;
    g_Layer2D.scaleY = 1.0f;
    g_Layer2D.SetupView(0, 0);
    g_RenderContext.SetState(6, 1);
    g_RenderContext.SetState(1, 0);
    // Steps of 0.1 place the columns at -0.3 to 1.2 and the rows at -0.5 to 1.4.
    for (int r = 0; r < 20; r++) {
        for (int c = 0; c < 16; c++) {
            // The layer binds the sprite's own slot, so the tile's slot goes into the sprite.
            const SpriteFrame tile = { 1, 1, 1, 1, 0, 0, 1, 1, g_MenuBackdropTiles[c][r] };
            g_Layer2D.DrawSpriteAlpha(-0.3f + 0.1f * c, (r - 5) * 0.1f, &tile, 0.1f, 0.1f, 1.0f);
        }
    }
}
