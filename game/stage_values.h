// Values of the running game that the shell sets when a game or a level starts and that play
// reads and changes: the stage title and its timers, the next extra-life score and the stage
// chosen by the hidden key sequence.
#pragma once

constexpr int STAGE_TITLE_SIZE = 544;

// "<menu text line 27> <stage>!", made when a level starts.
extern char g_StageTitle[STAGE_TITLE_SIZE];
// Countdown and blink phase of the stage title and level code shown at a level start.
extern float g_StageTitleTimer;
extern float g_StageTitleBlink;
// The score at which the next extra life is given (100,000 at a new game).
extern int g_NextExtraLifeScore;
// The stage a typed stage number asks for (play returns -2 then).
extern int g_JumpStage;
// Play's level-end request, its countdown and the level-start countdown, zeroed at a new game.
extern int g_LevelEndCode;
extern int g_LevelEndTimer;
extern int g_LevelStartTimer;
