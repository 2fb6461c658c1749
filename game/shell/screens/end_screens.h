// The game-over and game-complete screens: the chrome title, the countdown, the score line and
// the online submission; and the way back from play to the main menu.
#pragma once

// Frames left on each screen (750 at game over, 500 when the game is complete).
extern int g_GameOverTimer;
extern int g_GameCompleteTimer;
// 1 when the final score entered a high-score table.
extern int g_ScoreQualified;
// 1 once this end screen's submission was made or offered and taken (or cannot be made).
extern int g_ScoreSubmitted;
// 1 once the sender reported that the server took this end screen's record (it closed the
// connection after the whole record): the "sent" line shows only then.
extern int g_ScoreSent;

// The chrome title of the end screens (form 0 game over, 1 game complete).
void BuildEndTitle(const char* text, int form);
void DrawEndTitle(int form);
void ReleaseEndTitle();

// Enter a screen: the title, the timer and the high-score insertion.
void BeginGameOver();
void BeginGameComplete();
// One frame of each screen (the timer is above 0).
void GameCompleteScreen();
void GameOverScreen();
// 1 while either screen shows.
int EndScreenShowing();
// The closing lines under the game-complete title, each centred on the screen in the main font
// at the UI scale: its text and the top of its glyphs.
constexpr int GAME_COMPLETE_LINES = 4;
const char* GameCompleteLine(int line);
float GameCompleteLineY(int line);

// From play to the main menu: menu music, backdrop, brick types released and the shading
// picture of slot 103 loaded again from `shadingPicture`.
void RestoreMenuAfterPlay(const char* shadingPicture);
// The end of an end screen by time or click; `byExitKey` for the right button and Escape,
// which also zero both timers.
void LeaveEndScreen(bool byExitKey);
