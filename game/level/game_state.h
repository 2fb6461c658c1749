// Game-wide values that play and the game shell both read and write: score, lives, stage, the
// kind of level being played, and the play counters the brick operations use.
#pragma once

extern int g_Score;
extern int g_Lives;
extern int g_Stage;
// The stage being played (the shell copies g_Stage into it when a level starts).
extern int g_ShownStage;
// The stage the level start read its stage-dependent values from.
extern int g_LevelStage;
// 0 normal level, 1 ray level, 2 turret level.
extern int g_LevelKind;
// 1 while a bonus level is played.
extern int g_BonusLevel;
// Blink counter of the new-game screen (0..100) and of play (0..20).
extern int g_BlinkCounter;

// Score flow of play: awards go to the pending score, multiplied by the multiplier.
extern int g_PendingScore;
extern int g_ScoreMultiplier;
// 0..100; the paddle explodes when it reaches 0.
extern float g_PaddleEnergy;
// Every 100,000 points of score give a life.
extern int g_NextExtraLifeScore;
// The stage typed with the hidden key sequence (1..299).
extern int g_JumpStage;

// The reveal at the start of a level: phase (4 = over), the band it has reached, its timer.
extern int g_LevelIntroPhase;
extern float g_LevelIntroBand;
extern float g_LevelIntroTimer;
