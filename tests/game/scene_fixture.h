// A drawable play scene for the drawing tests: the device open, white (or given) textures in the
// slots the scene binds, brick types with box objects, the effect meshes, the layer over the
// field, and a clean play state.
#pragma once

#include <cstdint>
#include <vector>

void ResetSceneState();
// Opens the device and fills the scene's textures; builds box objects for brick types 1 (1 x 1)
// and 2 (2 x 1), the effect meshes and the bolt strip.
void PrepareSceneDevice();
// The scene's textures, each a colour of its own (the shadow map's slot cleared).
void FillSceneTextures();
// Frees what PrepareSceneDevice built (the device stays open).
void ReleaseSceneDevice();
// A solid RGBA texture in a slot (16 x 16).
void SolidTexture(int slot, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
// The layer flat over the field: origin (0, top), `pixelsPerUnit` pixels per level unit.
void FlatLayer(float top, float pixelsPerUnit);
// 0xRRGGBB of a back-buffer pixel (rows from the top), and the whole back buffer.
uint32_t ScenePixel(int x, int y);
std::vector<uint32_t> SceneBackBuffer();

// A small level in play: bricks of values 1..3, an unbreakable and a dying one, three balls, the
// paddle with energy, particles, capsules, impacts, shots, markers, a bolt, the shield, rings,
// the multiplier badge, lives and a blinking title.
void SetupScriptedScene();
// What the frame update would change between two frames of that scene (moves, timers, new
// flashes and items), scripted from the frame number.
void StepScriptedScene(int frame);
// A digest of the play state the drawing may change.
uint64_t ScenePlayStateDigest();
