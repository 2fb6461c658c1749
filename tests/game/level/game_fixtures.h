// Small fixtures the game's tests build their data from: brick types set as the brick-type file
// would set them, levels made cell by cell, text files, an open device on g_RenderContext.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/level/play_records.h"

// Defines a brick type whose box on the 256-pixel image is w x h pixels (inclusive right and
// bottom edges, as the brick-type file is read).
void DefineBrickType(int type, int pixelsWide, int pixelsHigh);
// Every type undefined.
void ForgetBrickTypes();
// An empty level: every cell empty, no generators, no boss.
void ClearLevel(LevelData* level);
// Writes one brick of `type` at (column, row) over widthCells x heightCells cells with the id.
void PutBrick(LevelData* level, int column, int row, int widthCells, int heightCells, int type, int value, int id);
// The id of a cell (bits 0-23), -1 when empty.
int IdAt(const LevelData& level, int column, int row);

// Writes a file, creating its folders; returns the path.
std::string WriteFile(const std::string& path, const std::string& bytes);
std::string WriteFile(const std::string& path, const void* bytes, size_t size);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// How many times `part` stands in `text` (the lines of captured stderr that name a file).
int CountOccurrences(const std::string& text, const std::string& part);

// Opens a device on g_RenderContext (once per test program) for tests that read textures back.
void OpenGameDevice();
