// Yes/no boxes that end the program or a game, the one-line message box, the media notice and
// the routine that pauses the music threads and the input.
#pragma once

// Where the answers of a box sit: the left edge of "yes" and of "no", and their baseline.
struct QuitBoxLayout {
    float yesX;
    float noX;
    float y;
};
QuitBoxLayout GetQuitBoxLayout();

// The main menu's quit confirmation (every pass of its state).
void QuitConfirmScreen();
// The box over the frozen play frame while g_InGameQuitBox is 1.
void InGameQuitBox();
// A confirmation whose answers both end the program at once; returns 1 with the mouse on "no".
int QuitConfirmVariant();
// A box with one line; true when a left click was taken.
bool ClickOkBox();
void DrawMediaNotice();
void PauseMusicAndInput(bool suspend, bool resume);
