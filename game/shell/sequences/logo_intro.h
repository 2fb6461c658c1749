// The logo intro at start-up: the logo's chrome tubes spin in from close range with two glowing
// copies shrinking onto them, stars stream toward the viewer, bolts flash from the logo and
// light shafts stream from its edges; then the picture fades to black. About 4.9 s of spin and
// 2.2 s of fade at any frame rate; Escape starts the fade at once.
#pragma once

#include "foundation/vector3.h"

constexpr int INTRO_STAR_COUNT = 1500;

extern float g_IntroAngle; // degrees about y, from 720 down to 0
extern float g_IntroLevel; // angle / 720, not below 0
extern float g_IntroFade;  // from 256 down to 0 once the spin ended or was skipped
extern unsigned char g_IntroSkip;
extern Vector3 g_IntroEye;
extern Vector3 g_IntroStars[INTRO_STAR_COUNT];

void StartLogoIntro();
// One frame: true once the fade had already reached 0 when the frame began (that frame still
// draws, fully black).
bool StepLogoIntro();
void EndLogoIntro();
void BuildGlowDisc();
void InitIntroStars();
void DrawIntroStars(float h);
// The whole intro as start-up runs it: steps with one message taken between two; Escape seen
// there ends it after one more step, a closed window (g_QuitRequested) at once; F12 does nothing.
void RunLogoIntro();
