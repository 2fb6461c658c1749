// Drawing of the play scene: the backdrop with the shadows, then the 3D scene and the HUD.
#pragma once

void DrawBackdropAndShadows();
void DrawGameScene();
// Frames played without a device make the same play-state changes the two drawing calls make
// (countdowns, lengths, the bolts' random cursor, brick shadows, the title glide), so a drawn
// run and an undrawn run stay equal.
void AdvanceUndrawnSceneState();
