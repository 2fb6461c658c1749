/*
 * Each call draws one frame of credits, centred line by line around mid-screen, then the back
 * item, whose click switches g_GameState to the main menu.
 */
#include "game/shell/screens/credits_screen.h"

#include "game/level/game_config.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/window/shell_state.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"

float CreditsBackY()
{
    return g_RenderContext.height - 20 * g_UiScaleX - 2 * MenuRowHeight();
}

void CreditsScreen()
{
    const float W = (float)g_RenderContext.width, H = (float)g_RenderContext.height;
    const float s = g_UiScaleX, r = MenuRowHeight();
    const int count = g_MenuTextCount;
    // Lines from 96 up to the entry before the table's last one, its closing "END".
    const int last = count - 2;
    float y = H / 2 - (count - 93) * r / 2;
    float shift = 0;
    g_FontMenu0.SetAlpha(1.0f);
    g_FontMenu1.SetAlpha(1.0f);
    for (int line = CREDITS_FIRST_LINE; line <= last; line++, y += r) {
        const char* text = MenuText(line);
        if (text[0] == '*') {
            // The shift adds up: each starred line moves itself and all later lines down by
            // another third of a row.
            shift += r / 3;
            g_FontMenu1.DrawTextCentered(W / 2, y + shift, text + 1, s, 1, 1, 1);
        } else {
            g_FontMenu0.DrawTextCentered(W / 2, y + shift, text, s, 1, 1, 1);
        }
    }
    const int hovered = DrawMenuItem(MenuText(9), CreditsBackY());
    if (g_Input.leftButton == 1) {
        // Taken even when the click misses the item, so the same press cannot act again later.
        g_Input.leftButton = 0;
        if (hovered) {
            g_GameState = GAME_STATE_MAIN_MENU;
            PlayMenuClick();
        }
    }
}
