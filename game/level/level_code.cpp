#include "game/level/level_code.h"

#include <cstring>

#include "game/level/game_state.h"

// Both orders are fixed for good: codes already given to players depend on them.
const char g_CodeAlphabetA[37] = "80643KGI2LPOWM1NQYSXDAZUBRJ579HCEVTF";
const char g_CodeAlphabetB[37] = "HPEZX9BO7AJRUC8I62Q30FYK5WVGM14TDSLN";
char g_LevelCodeText[7] = "";
char g_LevelCodeInput[LEVEL_CODE_INPUT_SIZE] = "";
int g_CodeLevelSet = 0;
int g_CodeSet = 0;
int g_CodeStage = 0;
int g_CodeLives = 0;

static constexpr int ALPHABET_SIZE = 36;
static constexpr int CODE_LENGTH = 6;
static constexpr int LEVEL_SETS = 6;

// The non-negative remainder, so that odd game states still give indices inside the alphabets.
static int Modulo(int value, int divisor)
{
    const int r = value % divisor;
    return r < 0 ? r + divisor : r;
}

const char* BuildLevelCode()
{
    const int lives = Modulo(g_Lives, 100);
    const int stage = Modulo(g_ShownStage, 400);
    const int set = g_CodeLevelSet < 0 ? 0 : g_CodeLevelSet >= LEVEL_SETS ? LEVEL_SETS - 1 : g_CodeLevelSet;
    const int k = lives % 10;
    const int i1 = set + k + stage % 20;
    const int i2 = k + (stage / 20) % 20;
    const int i3 = set + k;
    const int i4 = k;
    const int i5 = k + (lives / 10) % 10;
    g_LevelCodeText[0] = g_CodeAlphabetA[i1];
    g_LevelCodeText[1] = g_CodeAlphabetB[i2];
    g_LevelCodeText[2] = g_CodeAlphabetA[i3];
    g_LevelCodeText[3] = g_CodeAlphabetB[i4];
    g_LevelCodeText[4] = g_CodeAlphabetA[i5];
    g_LevelCodeText[5] = g_CodeAlphabetB[(i1 + i2 + i3 + i4 + i5) % ALPHABET_SIZE];
    g_LevelCodeText[6] = 0;
    return g_LevelCodeText;
}

int IndexInAlphabet(const char* alphabet, char character)
{
    if (character == 0) return -1;
    const char* found = strchr(alphabet, character);
    return found ? (int)(found - alphabet) : -1;
}

// Highest stage a code may start at in each level set; -1: the set takes no codes.
static constexpr int SET_LAST_STAGE[LEVEL_SETS] = { 119, 177, 234, 234, -1, 234 };

bool CheckLevelCode()
{
    if (strnlen(g_LevelCodeInput, LEVEL_CODE_INPUT_SIZE) != CODE_LENGTH) return false;
    int c[CODE_LENGTH];
    for (int i = 0; i < CODE_LENGTH; ++i) {
        c[i] = IndexInAlphabet(i % 2 == 0 ? g_CodeAlphabetA : g_CodeAlphabetB, g_LevelCodeInput[i]);
        if (c[i] < 0) return false;
    }
    if ((c[0] + c[1] + c[2] + c[3] + c[4]) % ALPHABET_SIZE != c[5]) return false;
    g_CodeSet = c[2] - c[3];
    g_CodeLives = 10 * c[4] - 9 * c[3];
    g_CodeStage = 20 * c[1] - 20 * c[3] - c[2] + c[0];
    // Only the upper stage limit is checked: a well-formed code decoding to a stage below 1 or to
    // negative lives is taken, and the game's start clamps both.
    if (g_CodeStage >= 235) return false;
    if (g_CodeSet < 0 || g_CodeSet >= LEVEL_SETS) return false;
    return g_CodeStage <= SET_LAST_STAGE[g_CodeSet];
}
