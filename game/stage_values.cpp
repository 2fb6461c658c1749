#include "game/stage_values.h"

// Weak, so that play may define any of these itself without a second definition.
__attribute__((weak)) char g_StageTitle[STAGE_TITLE_SIZE];
__attribute__((weak)) float g_StageTitleTimer = 0.0f;
__attribute__((weak)) float g_StageTitleBlink = 0.0f;
__attribute__((weak)) int g_NextExtraLifeScore = 100000;
__attribute__((weak)) int g_JumpStage = 1;
__attribute__((weak)) int g_LevelEndCode = 0;
__attribute__((weak)) int g_LevelEndTimer = 0;
__attribute__((weak)) int g_LevelStartTimer = 0;
