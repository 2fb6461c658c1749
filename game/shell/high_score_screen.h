// The high-score screen: one table of ten entries, paging between the six tables, reset.
#pragma once

void DrawHighScoresScreen();

// Where the screen's items sit, shared with the tests: previous, next, reset, back.
enum HighScoreItem { SCORE_ITEM_PREVIOUS, SCORE_ITEM_NEXT, SCORE_ITEM_RESET, SCORE_ITEM_BACK, SCORE_ITEM_COUNT };
void HighScoreItemPlace(int item, float* centreX, float* y);
// The menu-text line of an item.
int HighScoreItemLine(int item);
