/*
 * Defines the shared game values with their starting state: five lives, stage 1, and the level
 * reveal already over.
 */
#include "game/level/game_state.h"

int g_Score = 0;
int g_Lives = 5;
int g_Stage = 1;
int g_ShownStage = 1;
int g_LevelStage = 1;
int g_LevelKind = 0;
int g_BonusLevel = 0;
int g_BlinkCounter = 0;
int g_PendingScore = 0;
int g_ScoreMultiplier = 1;
float g_PaddleEnergy = 0;
int g_NextExtraLifeScore = 100000;
int g_JumpStage = 0;
int g_LevelIntroPhase = 4;
float g_LevelIntroBand = 0;
float g_LevelIntroTimer = 0;
