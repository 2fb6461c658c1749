// Drawing of the play scene: the backdrop with the shadows, then the 3D scene and the HUD.
#pragma once

void DrawBackdropAndShadows();
void DrawGameScene();
// Frames played without a device make the same play-state changes the two drawing calls make
// (countdowns, lengths, the bolts' random cursor, brick shadows, the title glide), so a drawn
// run and an undrawn run stay equal.
void AdvanceUndrawnSceneState();
// The frozen frame's drawing: the camera (without the play frame's extras) over the time factor
// given, the backdrop and the scene; nothing moves, and the cursor is freed.
void DrawFrozenPlayScene(float factor);
