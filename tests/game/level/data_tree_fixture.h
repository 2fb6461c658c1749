// A tiny complete game data tree written under the working folder: the main script, two
// backdrop scripts with their tiles, the two sprite scripts and sheets, one enemy type with its
// meshes and texture, one boss, the capsule meshes, the paddle model, the effect images and two
// levels (a plain one and one with boss 1). Loaders run against it as against the real data.
#pragma once

#include <string>

#include "game/level/play_records.h"

struct DataTreeOptions {
    int backdropScripts = 2; // FONDS NBRE
    int tilesPerBackdrop = 3;
    int borders = 1;         // BORDURES NBRE (0: the block is left out)
    std::string enemyProgram; // "" = a LOOP that moves the enemy right
    bool withBoss = true;
};

// Names of the two levels in data/niveaux/ (the folder ends with '/').
constexpr const char* FIXTURE_LEVEL_FOLDER = "data/niveaux/";
constexpr const char* FIXTURE_PLAIN_LEVEL = "plain.niv";
constexpr const char* FIXTURE_BOSS_LEVEL = "boss.niv";

// Tests that run at the same time each write their files in a folder of their own: this makes
// the current folder one named after the running test (WriteDataTree does it first).
void EnterTestFolder();
void WriteDataTree(const DataTreeOptions& options = DataTreeOptions());
// A solid RGB(A) PNG of w x h.
void WritePicture(const std::string& path, int width, int height, int r, int g, int b, int a = 255);
// A simple mesh file holding a box of the given size.
void WriteBoxMesh(const std::string& path, float size);
// A model file whose objects are boxes with the given names.
void WriteBoxModel(const std::string& path, const char* const* names, int count);
// The text of an enemy type file with its PROG block.
std::string EnemyTypeText(const std::string& meshes, const std::string& program);
