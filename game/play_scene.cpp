/*
 * Supplies the scene drawing calls with empty bodies, so they leave all state unchanged.
 */
#include "game/play_scene.h"

void DrawBackdropAndShadows() {}
void DrawGameScene() {}
void AdvanceUndrawnSceneState() {}
