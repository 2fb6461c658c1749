// The six-character level code: shown during play, typed on the new-game screen to start a game
// at a later stage of a level set with a number of lives.
#pragma once

constexpr int LEVEL_CODE_INPUT_SIZE = 128;

extern const char g_CodeAlphabetA[37];
extern const char g_CodeAlphabetB[37];
// The code built for the play screen.
extern char g_LevelCodeText[7];
// The characters typed on the new-game screen.
extern char g_LevelCodeInput[LEVEL_CODE_INPUT_SIZE];
// The level set of the game being played (0..5), copied by the new-game screen.
extern int g_CodeLevelSet;
// What the last successful check decoded.
extern int g_CodeSet;
extern int g_CodeStage;
extern int g_CodeLives;

// The code of g_Lives, g_CodeLevelSet and g_ShownStage, into g_LevelCodeText.
const char* BuildLevelCode();
// Checks g_LevelCodeInput; fills g_CodeSet, g_CodeStage and g_CodeLives.
bool CheckLevelCode();
// Position of a character in an alphabet, -1 when it is not there.
int IndexInAlphabet(const char* alphabet, char character);
