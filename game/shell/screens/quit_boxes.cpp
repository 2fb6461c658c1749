/*
 * Draws the small yes/no and message boxes and turns a click or Escape into a new g_GameState or a
 * cleared quit flag. Each box is called once per pass and first draws its title and answers; the
 * drawing calls themselves report which answer is under the mouse, so a click is judged by what
 * that pass put on screen. Input is used up by clearing its flag in g_Input, which keeps later
 * code in the pass from acting on it again.
 */
#include "game/shell/screens/quit_boxes.h"

#include <cstring>

#include "game/level/game_config.h"
#include "game/level/level_start.h"
#include "game/level/menu_texts.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/window/frame_timer.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/window_input.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "sound/music_player.h"

namespace {

const int LINE_YES = 22;
const int LINE_NO = 23;
const int LINE_QUIT_TITLE = 21;
const int LINE_IN_GAME_TITLE = 54;
const int LINE_MEDIA_NOTICE = 55;
const int LINE_OK_BOX = 83;
const int LINE_VARIANT_TITLE = 95;
// Half the gap between the two answers, at scale 1.
const float ANSWER_GAP = 60.0f;

// The title and both answers; which answer the mouse is over.
struct Answers {
    int yes;
    int no;
};

Answers DrawYesNoBox(int titleLine)
{
    const QuitBoxLayout layout = GetQuitBoxLayout();
    DrawMenuLabel(MenuText(titleLine), (float)(g_RenderContext.height / 2));
    Answers answers;
    answers.yes = DrawMenuItemAt(MenuText(LINE_YES), layout.yesX, layout.y);
    answers.no = DrawMenuItemAt(MenuText(LINE_NO), layout.noX, layout.y);
    return answers;
}

// A left click is taken whatever it is over.
bool TakeClick()
{
    if (g_Input.leftButton != 1)
        return false;
    g_Input.leftButton = 0;
    return true;
}

} // namespace

// The width of "yes" is subtracted so that both answers leave the same gap to the centre. At width
// 800 and scale 1, with a "yes" 50 wide, yesX is 400 - 60 - 50 = 290 and noX is 460.
QuitBoxLayout GetQuitBoxLayout()
{
    const float s = g_UiScaleX;
    const float centre = (float)(g_RenderContext.width / 2);
    QuitBoxLayout layout;
    layout.yesX = centre - ANSWER_GAP * s - g_FontMenu0.GetTextWidth(MenuText(LINE_YES)) * s;
    layout.noX = centre + ANSWER_GAP * s;
    layout.y = (float)(g_RenderContext.height / 2) + MenuRowHeight();
    return layout;
}

void QuitConfirmScreen()
{
    const Answers answers = DrawYesNoBox(LINE_QUIT_TITLE);
    // Escape counts as a yes and returns before TakeClick, so a click in the same pass stays in
    // g_Input.
    if (g_Input.keyDown[VK_ESCAPE] == 1) {
        g_Input.keyDown[VK_ESCAPE] = 0;
        g_GameState = GAME_STATE_QUIT;
        return;
    }
    if (!TakeClick())
        return;
    // If both answers report the mouse, "no" wins. A click beside both has been used up and
    // changes nothing.
    if (answers.yes && !answers.no) {
        PlayMenuClick();
        g_GameState = GAME_STATE_QUIT;
    } else if (answers.no) {
        PlayMenuClick();
        g_GameState = GAME_STATE_MAIN_MENU;
    }
}

void InGameQuitBox()
{
    const Answers answers = DrawYesNoBox(LINE_IN_GAME_TITLE);
    if (!TakeClick())
        return;
    if (answers.yes && !answers.no) {
        PlayMenuClick();
        g_InGameQuitBox = 0;
        // PlayFrame unloads the level before an end screen begins, so with one showing there is no
        // level left to unload.
        if (!EndScreenShowing())
            g_StagePlayCalls.unloadLevel();
        RestoreMenuAfterPlay("data/gfx/divers/PHONG.PNG");
        g_GameCompleteTimer = 0;
        g_NewGameRequested = 0;
        g_GameOverTimer = 0;
    } else if (answers.no) {
        PlayMenuClick();
        g_InGameQuitBox = 0;
        g_Input.captureMouse = 1;
        // Play reads the pointer's offset from the centre as paddle speed: without this reset and
        // the recentring, the move to the answer would fling the paddle.
        g_Paddle.vx = 0.0f;
        RecentreCursor();
    }
}

int QuitConfirmVariant()
{
    const Answers answers = DrawYesNoBox(LINE_VARIANT_TITLE);
    if (g_Input.keyDown[VK_ESCAPE] == 1) {
        g_Input.keyDown[VK_ESCAPE] = 0;
        g_GameState = GAME_STATE_QUIT;
        return answers.no;
    }
    // TakeClick stands first, so a click beside both answers is used up too.
    if (TakeClick() && (answers.yes || answers.no)) {
        PlayMenuClick();
        g_GameState = GAME_STATE_QUIT_NOW;
    }
    return answers.no;
}

bool ClickOkBox()
{
    DrawMenuLabel(MenuText(LINE_OK_BOX), (float)(g_RenderContext.height / 2));
    return TakeClick();
}

void DrawMediaNotice() { DrawMenuLabel(MenuText(LINE_MEDIA_NOTICE), (float)(g_RenderContext.height / 2)); }

void PauseMusicAndInput(bool suspend, bool resume)
{
    // Keys are cleared whatever the flags say, so a key released during the pause does not stay
    // marked as down.
    memset(g_Input.keyDown, 0, sizeof g_Input.keyDown);
    if (SoundCardOn()) {
        if (suspend)
            SuspendMusicThreads();
        if (resume)
            ResumeMusicThreads();
    }
    if (resume)
        ResetFrameTimer();
}
