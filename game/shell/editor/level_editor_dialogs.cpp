// The level editor's boxes: opening a level from the folder's list, saving under a typed or
// chosen name, and the prompt before a save over an existing file.
#include "game/shell/editor/level_editor_dialogs.h"

#include <cstdio>
#include <cstring>

#include "game/level/editor_box_layout.h"
#include "game/level/game_resources.h"
#include "game/level/level_file.h"
#include "game/level/menu_texts.h"
#include "game/level/play_records.h"
#include "game/scene/scene_state.h"
#include "game/shell/editor/editor_widgets.h"
#include "game/shell/editor/file_list.h"
#include "game/shell/editor/level_editor_state.h"
#include "game/shell/editor/text_entry.h"
#include "platform/file_paths.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"

namespace {

constexpr int OPEN_TEXTURE = 2;
constexpr int PROMPT_TEXTURE = 3;

void DrawBoxPicture(const EditorBox& box, int texture)
{
    g_RenderContext.SetState(6, 1);
    g_RenderContext.BindTexture(texture);
    g_RenderContext.DrawQuad2D(box.x, box.y, EDITOR_BOX_WIDTH * box.s, EDITOR_BOX_HEIGHT * box.s, 0.0f, 0.0f, 1.0f,
        1.0f, 1.0f, 1.0f, 1.0f);
    g_RenderContext.SetState(6, 0);
}

bool Between(float v, float low, float high)
{
    return low < v && v < high;
}

bool InArea(const EditorBox& box, const EditorBoxArea& area, float x, float y)
{
    return Between(x, box.X(area.x0), box.X(area.x1)) && Between(y, box.Y(area.y0), box.Y(area.y1));
}

// The list rows and scroll areas; returns the listed index clicked, or -1. Consumes the left
// button.
int FileRows(const EditorBox& box, int rows)
{
    const float mx = (float)g_Input.mouseX, my = (float)g_Input.mouseY;
    const bool click = g_Input.leftButton == 1;
    int chosen = -1;
    for (int k = 0; k < rows; k++) {
        const int index = g_EditorListFirst + k;
        const bool over = Between(mx, box.X(12), box.X(300)) &&
            Between(my, box.Y(51.0f + 17.0f * (float)k), box.Y(67.0f + 17.0f * (float)k));
        if (index >= 0 && index < g_FileCount) {
            char shown[FILE_NAME_SIZE];
            ShownFileName(g_FileList[index], shown, sizeof shown);
            const float red = 1.0f, other = over ? 0.0f : 1.0f;
            g_FontFile.DrawText(box.X(17), box.Y(51.0f + 17.0f * (float)k), shown, 0.9f * box.s, red, other, other);
            if (over && click)
                chosen = index;
        }
    }
    if (click && InArea(box, EDITOR_BOX_SCROLL_UP, mx, my))
        g_EditorListFirst = ScrollFileList(g_EditorListFirst, -1, rows, g_FileCount);
    else if (click && InArea(box, EDITOR_BOX_SCROLL_DOWN, mx, my))
        g_EditorListFirst = ScrollFileList(g_EditorListFirst, 1, rows, g_FileCount);
    g_Input.leftButton = 0;
    return chosen;
}

bool EscapePressed()
{
    if (g_Input.keyDown[VK_ESCAPE] != 1)
        return false;
    g_Input.keyDown[VK_ESCAPE] = 0;
    return true;
}

// A save that fails says so itself, in one line naming the file and why.
void SaveTo(const char* path) { SaveLevelFile(path, &g_Level); }

void FinishSave()
{
    g_Level.bossNumber = g_EditorBoss;
    g_EditorSaveDialog = 0;
    char path[EDITOR_PATH_SIZE];
    if (!EditorLevelPath(g_EditorFileName, path, sizeof path))
        return;
    // The save resolves the name as every open of game data does, whatever its letter case: a
    // file it would write over is asked about first; whatever else is there, the save says.
    if (DataFileExistsQuietly(path)) {
        snprintf(g_EditorSavePath, sizeof g_EditorSavePath, "%s", path);
        g_EditorOverwritePrompt = 1;
        return;
    }
    SaveTo(path);
}

} // namespace

void EditorOpenBox()
{
    const EditorBox box = EditorDialogBox();
    DrawBoxPicture(box, OPEN_TEXTURE);
    g_FontFile.DrawText(box.X(12), box.Y(-5), MenuText(56), box.s, 1.0f, 1.0f, 1.0f);
    const int chosen = FileRows(box, EDITOR_OPEN_ROWS);
    if (chosen >= 0) {
        g_EditorOpenDialog = 0;
        EditorOpenLevel(g_FileList[chosen]);
    }
    if (EscapePressed())
        g_EditorOpenDialog = 0;
}

void EditorSaveBox()
{
    const EditorBox box = EditorDialogBox();
    DrawBoxPicture(box, OPEN_TEXTURE);
    g_FontFile.DrawText(box.X(12), box.Y(-5), MenuText(57), box.s, 1.0f, 1.0f, 1.0f);
    const int chosen = FileRows(box, EDITOR_SAVE_ROWS);
    if (chosen >= 0) {
        // Without its extension, so that Enter saves over that very file (after the prompt).
        char name[FILE_NAME_SIZE];
        ShownFileName(g_FileList[chosen], name, sizeof name);
        SetEditorTextEntry(name);
    }
    // The name field and its blinking block cursor.
    const int width = g_FontFile.GetTextWidth(g_EditorFileName);
    g_RenderContext.BindTexture(PROMPT_TEXTURE);
    g_RenderContext.DrawQuad2D(box.X(17), box.Y(212), (float)width * box.s,
        (float)(g_FontFile.imageHeight - 8) * box.s, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.3f);
    g_FontFile.DrawText(box.X(17), box.Y(206), g_EditorFileName, box.s, 1.0f, 1.0f, 1.0f);
    if (g_SceneFrameCounter > 25) {
        g_RenderContext.BindTexture(EDITOR_WHITE_TEXTURE);
        g_RenderContext.DrawQuad2D(box.X(17) + (float)width * box.s, box.Y(212), 8.0f * box.s,
            (float)(g_FontFile.imageHeight - 8) * box.s, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    EditorTextEntry();
    if (g_EditorNameCursor == -1) {
        FinishSave();
        return;
    }
    if (EscapePressed())
        g_EditorSaveDialog = 0;
}

void EditorOverwritePrompt()
{
    const EditorBox box = EditorDialogBox();
    DrawBoxPicture(box, PROMPT_TEXTURE);
    g_FontFile.DrawText(box.X(12), box.Y(30), MenuText(59), box.s, 1.0f, 1.0f, 1.0f);
    g_FontFile.DrawTextCentered(box.X(192), box.Y(206), g_EditorFileName, box.s, 1.0f, 0.0f, 0.0f);
    const int yes = EditorButtonAt(box.X(64), box.Y(128), MenuText(22));
    const int no = EditorButtonAt(box.X(320), box.Y(128), MenuText(23));
    if (g_Input.leftButton != 1)
        return;
    g_Input.leftButton = 0;
    if (yes) {
        SaveTo(g_EditorSavePath);
        g_EditorOverwritePrompt = 0;
    } else if (no) {
        g_EditorOverwritePrompt = 0;
    }
}
