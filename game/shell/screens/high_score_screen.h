// The high-score screen: one table of ten entries, paging between the six tables, reset.
#pragma once

void DrawHighScoresScreen();
// The panel under the screen's texts (x, y, width, height as fractions of the screen).
constexpr float SCORE_PANEL_X = 0.2f, SCORE_PANEL_Y = 0.2f, SCORE_PANEL_WIDTH = 0.6f, SCORE_PANEL_HEIGHT = 0.75f;

// Where the screen's items sit, shared with the tests: previous, next, reset, back.
enum HighScoreItem { SCORE_ITEM_PREVIOUS, SCORE_ITEM_NEXT, SCORE_ITEM_RESET, SCORE_ITEM_BACK, SCORE_ITEM_COUNT };
void HighScoreItemPlace(int item, float* centreX, float* y);
// The menu-text line of an item.
int HighScoreItemLine(int item);
