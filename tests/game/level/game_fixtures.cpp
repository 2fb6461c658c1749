/*
 * Builds the small inputs the game's tests run on and reads results back. The brick-type and level
 * helpers write straight into g_BrickSprites or a caller's LevelData, so a level is cleared before
 * bricks are put in it, and IdAt unpacks what PutBrick packs. File helpers go through the real
 * disk relative to the working directory. The device opener leaves its window and device on the
 * shared g_RenderContext for the rest of the program.
 */
#include "game_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "game/level/brick_types.h"
#include "platform/window.h"
#include "renderer/render_context.h"

void DefineBrickType(int type, int pixelsWide, int pixelsHigh)
{
    SpriteFrame& sprite = g_BrickSprites[type];
    // The box edges are inclusive, so a 120 x 20 brick is stored as 119/255 and 19/255.
    sprite = SpriteFrame{ 1, 1, 1, 1, 0, 0, (float)(pixelsWide - 1) / 255.0f, (float)(pixelsHigh - 1) / 255.0f,
        BRICK_TYPE_DEFINED_SLOT };
}

void ForgetBrickTypes()
{
    for (SpriteFrame& sprite : g_BrickSprites) sprite = SpriteFrame{ 0, 0, 0, 0, 0, 0, 0, 0, -1 };
}

void ClearLevel(LevelData* level)
{
    memset(level, 0, sizeof *level);
    // Emptiness is the EMPTY_CELL marker, written after the zero fill, which would otherwise wipe
    // it.
    for (BrickCell& cell : level->cells) cell.idAndType = EMPTY_CELL;
}

void PutBrick(LevelData* level, int column, int row, int widthCells, int heightCells, int type, int value, int id)
{
    for (int c = column; c < column + widthCells; ++c) {
        for (int r = row; r < row + heightCells; ++r) {
            // Cells are stored column by column. The id must fit in 24 bits or it would spill into
            // the type: id 1 with type 1 packs to 0x01000001.
            level->cells[c * GRID_ROWS + r] = BrickCell{ (uint32_t)id | (uint32_t)type << 24, value };
        }
    }
}

int IdAt(const LevelData& level, int column, int row)
{
    const uint32_t v = level.cells[column * GRID_ROWS + row].idAndType;
    return v == EMPTY_CELL ? -1 : (int)(v & 0xFFFFFF);
}

std::string WriteFile(const std::string& path, const void* bytes, size_t size)
{
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    FILE* f = fopen(path.c_str(), "wb");
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function.
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        fwrite(bytes, 1, size, f);
        fclose(f);
    }
    return path;
}

std::string WriteFile(const std::string& path, const std::string& bytes)
{
    return WriteFile(path, bytes.data(), bytes.size());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    // A file that does not open gives the same empty result as an empty file.
    if (!f) return bytes;
    // An int keeps EOF distinct from the byte 0xFF.
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
}

static LRESULT FixtureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void OpenGameDevice()
{
    static bool open = false;
    if (open) return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = FixtureWindowProc;
    windowClass.lpszClassName = "GAMETEST";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "GAMETEST", "game", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_RenderContext.window = window;
    g_RenderContext.stencilEnabled = 0;
    ASSERT_EQ(g_RenderContext.InitDevice(320, 240, 0), 1);
    g_RenderContext.SetFullViewport();
    // Set only once everything has succeeded, so after a failed ASSERT the next call tries again.
    open = true;
}

int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    // Stepping by one character counts overlapping matches: "aa" stands twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}
