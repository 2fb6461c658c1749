/*
 * Draws one high-score table with its paging, reset and back items and acts on a left click on
 * them. DrawHighScoresScreen does the whole job in one call: it draws the entries, draws the items
 * while recording which is hovered, and only then looks at the click. g_ShownScoreTable carries
 * the choice of table from call to call, and the main menu sets it to 0 when it opens the screen.
 */
#include "game/shell/screens/high_score_screen.h"

#include <algorithm>
#include <cstdio>

#include "game/level/game_config.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/upper_case.h"
#include "game/shell/window/shell_state.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"

namespace {

// Indexed by HighScoreItem, so the entries must stay in the order of that enum.
const int ITEM_LINES[SCORE_ITEM_COUNT] = { 65, 66, 47, 9 };

} // namespace

// The item indexes the table unchecked and must lie in 0..SCORE_ITEM_COUNT - 1.
int HighScoreItemLine(int item)
{
    return ITEM_LINES[item];
}

void HighScoreItemPlace(int item, float* centreX, float* y)
{
    const float W = (float)g_RenderContext.width, H = (float)g_RenderContext.height;
    const float r = MenuRowHeight();
    // Everything is measured up from the back item: with a height of 768, a UI scale of 1 and a
    // row of 30, back is at 708, reset at 678 and the paging pair at 612.
    const float back = H - 60 * g_UiScaleX;
    switch (item) {
    case SCORE_ITEM_PREVIOUS:
        *centreX = W / 3, *y = back - 3.2f * r;
        break;
    case SCORE_ITEM_NEXT:
        *centreX = 2 * W / 3, *y = back - 3.2f * r;
        break;
    case SCORE_ITEM_RESET:
        *centreX = (float)(g_RenderContext.width / 2), *y = back - r;
        break;
    default:
        *centreX = (float)(g_RenderContext.width / 2), *y = back;
        break;
    }
}

void DrawHighScoresScreen()
{
    const int W = g_RenderContext.width, H = g_RenderContext.height;
    const float s = g_UiScaleX, r = MenuRowHeight();
    // The index is brought into range before it selects a table and a title line.
    if (g_ShownScoreTable < 0 || g_ShownScoreTable >= HIGH_SCORE_TABLES)
        g_ShownScoreTable = 0;
    const HighScoreTable& table = g_HighScores[g_ShownScoreTable];

    g_FontMenu0.SetAlpha(1.0f);
    g_FontMenu0.DrawTextCentered((float)(W / 2), H / 3.0f - 2 * r, UpperCaseStatic(MenuText(71 + g_ShownScoreTable)),
        s, 1, 1, 1);
    char score[16];
    // The names are cut to their column, which ends a blank before the table's widest score:
    // uncut, a long name (up to 127 characters) would run over the scores beside it.
    float widestScore = 0;
    for (const HighScoreEntry& entry : table) {
        snprintf(score, sizeof score, "%d", entry.score);
        widestScore = std::max(widestScore, (float)g_FontMenu0.GetTextWidth(score));
    }
    // Names start at W / 4 and scores end at 3W / 4, which leaves W / 2 for both. Dividing by the
    // scale gives font units: with W 1024, scale 2, a widest score of 60 and a blank of 10, a name
    // may take 256 - 70 = 186.
    const float nameColumn = (W / 2.0f) / s - widestScore - (float)g_FontMenu0.spaceWidth;
    char name[HIGH_SCORE_NAME_SIZE];
    for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
        const float y = H / 3.0f + i * r;
        snprintf(name, sizeof name, "%.*s", g_FontMenu0.FittingLength(table[i].name, nameColumn), table[i].name);
        g_FontMenu0.DrawText((float)(W / 4), y, name, s, 1, 1, 1);
        snprintf(score, sizeof score, "%d", table[i].score);
        // Subtracting the scaled width aligns the scores on their right edge.
        g_FontMenu0.DrawText(3 * W / 4.0f - g_FontMenu0.GetTextWidth(score) * s, y, score, s, 1, 1, 1);
    }

    bool hovered[SCORE_ITEM_COUNT];
    for (int item = 0; item < SCORE_ITEM_COUNT; item++) {
        float x, y;
        HighScoreItemPlace(item, &x, &y);
        hovered[item] = DrawMenuItemCentredAt(MenuText(ITEM_LINES[item]), x, y) != 0;
    }
    if (g_Input.leftButton != 1)
        return;
    // The click is used up even when it hits no item; otherwise the next frame, or the main menu
    // after "back", would act on it again.
    g_Input.leftButton = 0;
    if (hovered[SCORE_ITEM_BACK]) {
        g_GameState = GAME_STATE_MAIN_MENU;
        PlayMenuClick();
    } else if (hovered[SCORE_ITEM_RESET]) {
        ResetHighScores();
        PlayMenuClick();
    } else if (hovered[SCORE_ITEM_PREVIOUS]) {
        // Paging wraps at both ends: with six tables, 0 goes back to 5 and 5 goes on to 0.
        g_ShownScoreTable = g_ShownScoreTable == 0 ? HIGH_SCORE_TABLES - 1 : g_ShownScoreTable - 1;
    } else if (hovered[SCORE_ITEM_NEXT]) {
        g_ShownScoreTable = (g_ShownScoreTable + 1) % HIGH_SCORE_TABLES;
    }
}
