// A drawable play scene for the drawing tests: the device open, white (or given) textures in the
// slots the scene binds, brick types with box objects, the effect meshes, the layer over the
// field, and a clean play state.
#pragma once

#include <cstdint>
#include <vector>

void ResetSceneState();
// A level with two bricks, at rows `firstRow` and `lastRow`, both just broken: the next backdrop
// frame rebuilds the shadow rows around them.
void BreakBricksAtRows(int firstRow, int lastRow);
// Opens the device and fills the scene's textures; builds box objects for brick types 1 (1 x 1)
// and 2 (2 x 1), the effect meshes and the bolt strip.
void PrepareSceneDevice();
// The scene's textures, each a colour of its own (the shadow map's slot cleared).
void FillSceneTextures();
// Frees what PrepareSceneDevice built and the big font LoadSceneBigFont cut (the device stays
// open; the textures go when the test ends, tests/game/texture_slots_per_test.cpp).
void ReleaseSceneDevice();
// Models for the 3D pieces the read-back tests draw, each a box whose normals are all zero, so
// that the environment look is a flat grey of 0.5 (1.0 fully faded) whatever the turn: enemy
// type 0 (two meshes of `size` 0.1 with stage textures 160 and 161, FLIP given), the boss body
// (two meshes), the malus capsule, the turret cannon and the five reveal ships. Released by
// ReleaseSceneModels (also called by ReleaseSceneDevice).
void PrepareSceneModels(int enemyFlip);
void ReleaseSceneModels();
// The big font cut from a strip of solid white glyphs 6 x 16 pixels, one per character of the
// font's set.
void LoadSceneBigFont();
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
