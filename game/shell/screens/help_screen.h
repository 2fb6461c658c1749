// The help screen: the help texts scrolling with momentum over the menu background, with turning
// models of the bonuses, maluses and gems where a line asks for one.
#pragma once

// What a help line shows.
enum HelpLineKind {
    HELP_LINE_TEXT,     // plain text at 30 s, white
    HELP_LINE_TITLE,    // "**": centred, cyan
    HELP_LINE_HEADING,  // "*": at 10 s, yellow
    HELP_LINE_BONUS,    // "&" and two digits: the bonus model with a bonus picture
    HELP_LINE_MALUS,    // "#" and two digits: the malus model with a malus picture
    HELP_LINE_GEMS,     // "|": the five gems side by side
};

// The kind of a line and, for a bonus or malus line, the picture slot it names. A "&" or "#"
// line without two digits, or naming a picture that is not among the loaded ones, is text.
HelpLineKind ClassifyHelpLine(const char* line, int* slot);

// Loads the models and pictures and scrolls to the top; the main menu calls it when it opens
// the screen.
void LoadHelpScreen();
// Frees the models, their render objects and the picture slots; every way out of the screen
// calls it.
void UnloadHelpScreen();
void HelpScreen();

// The scroll state, for the tests and the benchmark.
struct HelpScroll {
    float offset;
    float speed;
    // The picture slot of the last model drawn in the latest pass; -1 when none was.
    int lastPicture;
};
HelpScroll& HelpScrollState();
// The line pitch L and the arrow size A of the current screen.
float HelpLinePitch();
float HelpArrowSize();
// The fade of a line whose top is at y (1 mid-screen, 0 above the top).
float HelpLineAlpha(float y);
// How many of the three models are loaded.
int HelpModelCount();
// The y of the back item.
float HelpBackY();
// The offset at which scrolling down stops: the last line then lies just above the back item.
float HelpScrollEnd();
