#include "game/shell/screens/end_screens.h"
#include "game/shell/sequences/end_title.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "game/level/brick_types.h"
#include "game/level/game_config.h"
#include "game/level/game_resources.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/score_submitter.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/window/shell_state.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "sound/music_player.h"

int g_GameOverTimer = 0;
int g_GameCompleteTimer = 0;
int g_ScoreQualified = 0;
int g_ScoreSubmitted = 0;
int g_ScoreSent = 0;

namespace {

const int GAME_OVER_FRAMES = 750;
const int GAME_COMPLETE_FRAMES = 500;
const int MUSIC_FADE_FRAMES = 70;
const int SHADING_TEXTURE = 103;
// Menu-text lines of the end screens.
const int LINE_GAME_COMPLETE = 28;
const int LINE_GAME_OVER = 44;
const int LINE_COUNTDOWN = 45;
const int LINE_SCORE = 48;
const int LINE_SUBMIT = 64;
const int LINE_LEAVE_HINT = 77;
const int LINE_COMPLETE_FIRST = 78;
const int LINE_SUBMITTED = 94;
// Level sets whose scores may go online (only set 0 is actually sent).
const int LAST_SUBMITTED_SET = 2;

// Whether this end screen handed its record to the sender.
bool s_SubmissionStarted = false;

void QualifyScore()
{
    g_ScoreSubmitted = 0;
    g_ScoreSent = 0;
    s_SubmissionStarted = false;
    if (InsertHighScore() >= 0) {
        g_ScoreQualified = 1;
    }
}

void DrawScoreLine(float y)
{
    char line[600];
    snprintf(line, sizeof line, "%s %d", MenuText(LINE_SCORE), g_Score);
    g_FontBig.SetAlpha(1.0f);
    g_FontBig.DrawTextCentered((float)(g_RenderContext.width / 2), y, line, g_UiScaleX, 1, 1, 1);
}

// Hands the record to the sender (level set 0 only); its worker reports later whether it went.
void SendScore()
{
    s_SubmissionStarted = g_LevelSetIndex == 0 && StartScoreSubmission();
    g_ScoreSubmitted = 1;
}

// The online submission of a qualifying score, by the player's submission mode. Without a
// configured score server nothing can be sent: no item is offered and no "sent" line shows.
void Submission()
{
    if (g_LevelSetIndex < 0 || g_LevelSetIndex > LAST_SUBMITTED_SET || g_ScoreSubmitted)
        return;
    if (g_ScoreSubmitMode != 0 && g_ScoreSubmitMode != 1)
        return;
    if (!CheckScoreSubmissionConfigured()) {
        g_ScoreSubmitted = 1;
        return;
    }
    if (g_ScoreSubmitMode == 1) {
        const float y = g_RenderContext.height - 40.0f * g_UiScaleX;
        if (DrawMenuItem(MenuText(LINE_SUBMIT), y) && g_Input.leftButton == 1) {
            g_Input.leftButton = 0;
            SendScore();
        }
    } else {
        SendScore();
    }
}

// The "sent" line shows from the first frame after the worker reported the record taken; a send
// that failed or has not ended, or a set whose scores are not sent, shows nothing: the line tells
// the player the score went online, which it would then say of a score that never did.
void DrawSubmittedLine()
{
    if (s_SubmissionStarted && !g_ScoreSent && LatestScoreSubmissionState() == SCORE_SEND_SENT)
        g_ScoreSent = 1;
    if (g_ScoreSent)
        DrawMenuLabel(MenuText(LINE_SUBMITTED), g_RenderContext.height - 40.0f * g_UiScaleX);
}

void QualifiedScoreAndSubmission(float y)
{
    if (g_ScoreQualified != 1)
        return;
    g_Input.captureMouse = 0;
    DrawScoreLine(y);
    Submission();
}

} // namespace

void BeginGameOver()
{
    if (g_Config.soundCard == 1)
        PlayCue(g_JingleGameOverSound);
    BuildEndTitle(MenuText(LINE_GAME_OVER), 0);
    g_GameOverTimer = GAME_OVER_FRAMES;
    QualifyScore();
}

void BeginGameComplete()
{
    BuildEndTitle(MenuText(LINE_GAME_COMPLETE), 1);
    g_GameCompleteTimer = GAME_COMPLETE_FRAMES;
    QualifyScore();
}

float GameCompleteLineY(int line)
{
    return (float)(g_RenderContext.height * 4 / 5) + 25.0f * line * g_UiScaleX;
}

const char* GameCompleteLine(int line) { return MenuText(LINE_COMPLETE_FIRST + line); }

int EndScreenShowing() { return g_GameOverTimer > 0 || g_GameCompleteTimer > 0 ? 1 : 0; }

void GameCompleteScreen()
{
    const int W = g_RenderContext.width;
    const int H = g_RenderContext.height;
    const float s = g_UiScaleX;
    g_GameCompleteTimer -= 1;
    DrawEndTitle(1);
    QualifiedScoreAndSubmission(H / 2 + 100.0f * s);
    g_FontMain.SetAlpha(1.0f);
    for (int i = 0; i < GAME_COMPLETE_LINES; i++)
        g_FontMain.DrawTextCentered((float)(W / 2), GameCompleteLineY(i), GameCompleteLine(i), s, 1, 1, 1);
    if (g_GameCompleteTimer < MUSIC_FADE_FRAMES && SoundCardOn())
        SetMusicFadeMode(1);
    DrawSubmittedLine();
    if (g_GameCompleteTimer <= 0)
        LeaveEndScreen(false);
}

void GameOverScreen()
{
    const int W = g_RenderContext.width;
    const int H = g_RenderContext.height;
    const float s = g_UiScaleX;
    g_GameOverTimer -= 1;
    DrawEndTitle(0);
    char line[600];
    snprintf(line, sizeof line, "%s %d", MenuText(LINE_COUNTDOWN), g_GameOverTimer * 9 / GAME_OVER_FRAMES + 1);
    g_FontGame.SetAlpha(1.0f);
    g_FontGame.DrawTextCentered((float)(W / 2), H / 2 + 100.0f * s, line, s, 1, 0, 0);
    g_FontMenu0.SetAlpha(1.0f);
    g_FontMenu0.DrawTextCentered((float)(W / 2), (float)(H * 5 / 6), MenuText(LINE_LEAVE_HINT), s, 1, 1, 1);
    QualifiedScoreAndSubmission(H / 2 + 180.0f * s);
    DrawSubmittedLine();
    if (g_Input.leftButton == 1) {
        // The press is taken here, as every menu screen takes the press it acts on. Still held in
        // the next pass, it would choose the main menu's item under the pointer as well: the
        // click that left the game-over screen opened the high scores or a new game.
        g_Input.leftButton = 0;
        g_GameOverTimer = 0;
        LeaveEndScreen(false);
        return;
    }
    if (g_GameOverTimer < MUSIC_FADE_FRAMES && SoundCardOn())
        SetMusicFadeMode(1);
    if (g_GameOverTimer <= 0)
        LeaveEndScreen(false);
}

void RestoreMenuAfterPlay(const char* shadingPicture)
{
    g_GameState = GAME_STATE_MAIN_MENU;
    g_Input.captureMouse = 0;
    if (SoundCardOn())
        SelectMusicModule(g_MenuMusic);
    LoadMenuBackdrop();
    UnloadBrickTypes();
    g_ImageOpaqueAlpha = 255;
    g_ImageFillColorOn = 0;
    g_RenderContext.FreeTexture(SHADING_TEXTURE);
    Image image = {};
    LoadImageByBaseName(shadingPicture, &image, 2);
    if (image.pixels) {
        g_RenderContext.CreateSquareTextureInSlot(SHADING_TEXTURE, 256, image.pixels, image.width, 0);
        free(image.pixels);
    }
}

void LeaveEndScreen(bool byExitKey)
{
    if (byExitKey) {
        g_GameOverTimer = 0;
        g_GameCompleteTimer = 0;
    }
    ReleaseEndTitle();
    RestoreMenuAfterPlay(byExitKey ? "data/gfx/divers/PHONG.PNG" : "data/gfx/divers/phong.png");
}
