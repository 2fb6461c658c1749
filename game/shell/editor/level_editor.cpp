// One pass of the level editor screen: counters, scrolling, the view, drawing, the panel and its
// actions, painting and generators, the palette and the dialog boxes.
#include "game/shell/editor/level_editor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/level/brick_grid.h"
#include "game/level/brick_types.h"
#include "game/level/enemy_definitions.h"
#include "game/level/level_start.h"
#include "game/level/main_script.h"
#include "game/level/menu_frame.h"
#include "game/level/menu_texts.h"
#include "game/level/play_records.h"
#include "game/level/play_view.h"
#include "game/level/shadow_map.h"
#include "game/play/play_frame_state.h"
#include "game/scene/scene_state.h"
#include "game/shell/editor/editor_widgets.h"
#include "game/shell/editor/file_list.h"
#include "game/shell/editor/level_editor_dialogs.h"
#include "game/shell/editor/level_editor_draw.h"
#include "game/shell/editor/text_entry.h"
#include "game/shell/window/text_tables.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"
#include "screens2d/layer2d.h"

namespace {

// Widgets test the pointer first and call this second, as in EditorButton(...) && LeftClick(), so
// the press is used up only when it lands on something. Setting the button to 0 hides the press
// from what runs later in the pass, such as Paint and PaletteClick; without it, a click on a panel
// item would also act there.
bool LeftClick()
{
    if (g_Input.leftButton != 1)
        return false;
    g_Input.leftButton = 0;
    return true;
}

// A spinner's step: -1 or +1 on a left or right click over an arrow (the click consumed), else 0.
int SpinnerStep(float y, const char* text)
{
    const int part = EditorSpinner(y, text);
    // The button is left alone when the pointer is off the arrows, so the click stays available to
    // the rest of the pass.
    if (part == 0 || (g_Input.leftButton != 1 && g_Input.rightButton != 1))
        return 0;
    g_Input.leftButton = 0;
    g_Input.rightButton = 0;
    return part == 2 ? -1 : 1;
}

// The script's count held to 0..MAX_ENEMY_TYPES, so the spinner cannot select beyond that
// capacity.
int EnemyTypeCount()
{
    const int count = g_MainScript.enemyTypeCount;
    return count < 0 ? 0 : count > MAX_ENEMY_TYPES ? MAX_ENEMY_TYPES : count;
}

// The type list ends at its first -1 or at its full size. A step onto that end is taken back: with
// five types, index 4 plus 1 reaches the -1 at index 5 and returns to 4. A step below 0, or an
// empty list, ends at index 0.
void StepBrickType(int step)
{
    g_EditorBrick += step;
    if (g_EditorBrick >= BRICK_TYPE_LIST_SIZE || (g_EditorBrick >= 0 && g_BrickTypeList[g_EditorBrick] == -1))
        g_EditorBrick--;
    if (g_EditorBrick < 0)
        g_EditorBrick = 0;
}

// The open and save boxes share one list and one first row, so both are set afresh here: the view
// returns to the top and the names are read again from the folder chosen at this moment.
void OpenListBox(int* flag)
{
    *flag = 1;
    g_EditorListFirst = 0;
    ListLevelFiles(g_EditorFolder);
}

// Suggests the prefix followed by the backdrop number, for example the prefix and then 12.
// EditorBackdropFromName reads that number back when the level is opened, so a name without it
// loses the link to its backdrop.
void StartSave()
{
    // The entry keeps what fits of the suggestion.
    SetEditorTextEntry((g_EditorFilePrefix + std::to_string(g_EditorBackdrop)).c_str());
    OpenListBox(&g_EditorSaveDialog);
    g_Input.keyTyped = 0;
}

// Returns 1 when the player chose the back item.
int Panel()
{
    char text[1200];
    if (EditorButton(10, MenuText(29)) && LeftClick())
        EditorNewLevel();
    if (EditorButton(30, MenuText(30)) && LeftClick())
        OpenListBox(&g_EditorOpenDialog);
    if (EditorButton(50, MenuText(31)) && LeftClick())
        StartSave();
    snprintf(text, sizeof text, "%s %d", MenuText(32), g_EditorBrick);
    if (const int step = SpinnerStep(80, text))
        StepBrickType(step);
    snprintf(text, sizeof text, "%s %s", MenuText(33), MenuText(74 + g_EditorFolder));
    if (EditorButton(110, text) && LeftClick())
        g_EditorFolder = g_EditorFolder >= 2 ? 0 : g_EditorFolder + 1;
    // Shown from 1, held from 0. With no generators the index is -1 and the panel shows 0.
    snprintf(text, sizeof text, "%s %d", MenuText(34), g_EditorGenerator + 1);
    if (const int step = SpinnerStep(140, text)) {
        g_EditorGenerator += step;
        // The lower bound is enough here; EditorLimitGenerator at the end of Panel applies the
        // upper one.
        if (g_EditorGenerator < 0)
            g_EditorGenerator = 0;
    }
    snprintf(text, sizeof text, "%s %d", MenuText(35), g_EditorEnemyType);
    if (const int step = SpinnerStep(160, text)) {
        g_EditorEnemyType += step;
        // The upper limit comes before the lower one: with no enemy types the first gives -1 and
        // the second brings it back to 0.
        if (g_EditorEnemyType > EnemyTypeCount() - 1)
            g_EditorEnemyType = EnemyTypeCount() - 1;
        if (g_EditorEnemyType < 0)
            g_EditorEnemyType = 0;
    }
    snprintf(text, sizeof text, "%s %d", MenuText(38), g_EditorBackdrop);
    if (const int step = SpinnerStep(190, text)) {
        const int backdrop = g_EditorBackdrop + step;
        // A step out of 1..299 is dropped, so the tiles are loaded again just for a real change.
        // EditorBackdropFromName accepts the same range.
        if (backdrop >= 1 && backdrop <= 299) {
            g_EditorBackdrop = backdrop;
            LoadLevelBackdrop();
        }
    }
    snprintf(text, sizeof text, "%s %d", MenuText(39), g_EditorBoss);
    if (const int step = SpinnerStep(220, text)) {
        int boss = g_EditorBoss + step;
        // Boss 0 means none, so the range is 0 to bossCount inclusive.
        if (boss > g_MainScript.bossCount)
            boss = g_MainScript.bossCount;
        if (boss < 0)
            boss = 0;
        EditorChangeBoss(boss);
    }
    EditorSmallLabel(280, MenuText(36));
    EditorSmallLabel(300, MenuText(37));
    if (EditorButton(320, MenuText(9)) && LeftClick())
        return 1;

    if (g_Input.keyDown[VK_SPACE]) {
        // Clearing the key makes one press count once, not again on the next pass.
        g_Input.keyDown[VK_SPACE] = 0;
        if (g_Level.generatorCount < LEVEL_GENERATORS)
            g_EditorPlacing = 1;
    }
    if (g_Input.keyDown[VK_DELETE]) {
        g_Input.keyDown[VK_DELETE] = 0;
        const int count = g_Level.generatorCount;
        if (count > 0 && g_EditorGenerator >= 0 && g_EditorGenerator < count) {
            // Closes the gap while keeping the order: deleting index 1 of 4 moves 2 to 1 and 3 to
            // 2, and the count becomes 3. The selection then points at the generator that
            // followed, or is pulled back if the last one went.
            for (int i = g_EditorGenerator; i < count - 1; i++)
                g_Level.generators[i] = g_Level.generators[i + 1];
            g_Level.generatorCount = count - 1;
            EditorLimitGenerator();
        }
    }
    EditorLimitGenerator();
    return 0;
}

// Placing runs in two steps over several passes. In state 1 a click inside the field adds a
// generator; in state 2 the held button aims it, and letting go ends the placing.
void PlaceGenerators(const EditorPointer& p)
{
    if (g_EditorPlacing == 1) {
        if (g_Input.leftButton != 1)
            return;
        const bool inside = 0.0f < p.x && p.x < 1.0f && 0.0f < p.y && p.y < 4.0f;
        // A click outside the field, or with the list full, cancels the placing. It is consumed so
        // that PaletteClick, later in this pass, does not also pick a brick with it.
        if (!inside || g_Level.generatorCount >= LEVEL_GENERATORS) {
            g_Input.leftButton = 0;
            g_EditorPlacing = 0;
            return;
        }
        EnemyGenerator& g = g_Level.generators[g_Level.generatorCount];
        // Added at the old count, which is also its index, with no direction until the next pass
        // starts aiming.
        g = EnemyGenerator { p.x, p.y, 0.0f, 0.0f, g_EditorEnemyType };
        g_EditorGenerator = g_Level.generatorCount;
        g_Level.generatorCount++;
        g_EditorPlacing = 2;
        return;
    }
    // The generator being aimed can vanish meanwhile, for instance when a new level sets the count
    // to 0; aiming then stops before the array is read.
    if (g_EditorGenerator < 0 || g_EditorGenerator >= g_Level.generatorCount) {
        g_EditorPlacing = 0;
        return;
    }
    EnemyGenerator& g = g_Level.generators[g_EditorGenerator];
    // The direction is the plain offset to the pointer, not scaled to a unit length: a generator
    // at (0.5, 1.0) with the pointer at (0.7, 1.3) gets (0.2, 0.3).
    g.dirX = p.x - g.x;
    g.dirY = p.y - g.y;
    if (g_Input.leftButton != 1) {
        g.enemyType = g_EditorEnemyType;
        g_EditorPlacing = 0;
        // When the generator aimed is the last one, this steps past the end and the limit brings
        // it back, so it stays selected.
        g_EditorGenerator++;
        EditorLimitGenerator();
    }
}

// g_EditorClickHold tells single from double clicks. At 0 a press paints; above 0 it counts down
// while the button is held, and painting repeats at 0; below 0 it counts up after a release, and a
// press in that time is the second of a double click.
void Paint()
{
    const EditorPointer p = EditorPointerPosition();
    if (g_EditorPlacing != 0) {
        PlaceGenerators(p);
        return;
    }
    const int type = g_EditorBrick >= 0 && g_EditorBrick < BRICK_TYPE_LIST_SIZE ? g_BrickTypeList[g_EditorBrick] : -1;
    if (g_Input.leftButton == 1) {
        if (g_EditorClickHold < 0) {
            // The second press of a double click: an unbreakable brick of the selected type.
            RemoveBrickAt(g_Level.cells, p.column, p.row);
            PlaceBrick(g_Level.cells, p.column, p.row, type, EDITOR_HARD_BRICK_VALUE);
            // Both are cleared so that a button still held is not taken for a new press, which
            // would paint an ordinary brick of value 1 here.
            g_Input.leftButton = 0;
            g_EditorClickHold = 0;
        } else if (g_EditorClickHold == 0) {
            PlaceBrick(g_Level.cells, p.column, p.row, type, 1);
            g_EditorClickHold = EDITOR_DOUBLE_CLICK_FRAMES;
            g_PlaceBrickHeld = 1;
        } else {
            g_EditorClickHold--;
        }
        return;
    }
    // Releasing during the countdown opens the double-click window. If EDITOR_DOUBLE_CLICK_FRAMES
    // were 10, this sets -9, and nine more passes without a press bring it to 0.
    if (g_EditorClickHold > 0)
        g_EditorClickHold = 1 - EDITOR_DOUBLE_CLICK_FRAMES;
    else if (g_EditorClickHold < 0)
        g_EditorClickHold++;
    g_PlaceBrickHeld = 0;
    // The right button is not consumed, so dragging with it held erases one brick after another.
    if (g_Input.rightButton == 1)
        RemoveBrickAt(g_Level.cells, p.column, p.row);
}

void PaletteClick()
{
    if (g_Input.leftButton != 1)
        return;
    const EditorPointer p = EditorPointerPosition();
    // Must match the rectangle in DrawEditorPalette. Adding g_Scroll keeps the palette still on
    // the screen while the level moves.
    const float top = 0.6f * EDITOR_VIEW_DEPTH + g_Scroll;
    const float height = 16.0f / 30.0f;
    if (!(-0.475f < p.x && p.x < -0.075f && top < p.y && p.y < top + height))
        return;
    g_Input.leftButton = 0;
    // Turns the point into 0..1 across the picture: p.x = -0.275 gives 0.2 / 0.4 = 0.5, the
    // middle.
    const float u = (p.x + 0.475f) / 0.4f;
    const float v = (p.y - top) / height;
    int type = FindBrickTypeAtTexturePoint(u, v);
    if (type < 0)
        type = 0;
    // The selection is an index into the list, not a type, so the type is looked up; one that is
    // not listed leaves the selection unchanged.
    for (int i = 0; i < BRICK_TYPE_LIST_SIZE && g_BrickTypeList[i] != -1; i++) {
        if (g_BrickTypeList[i] == type) {
            g_EditorBrick = i;
            break;
        }
    }
}

} // namespace

// Uses the view last set on g_Layer2D, so within a pass it must follow SetupView or it would
// answer for the old scroll. The cell may lie outside the grid, as over the panel, where the
// column is negative. For x = 0.51 the column is floor(20.4) = 20.
EditorPointer EditorPointerPosition()
{
    EditorPointer p;
    p.x = (float)g_Input.mouseX;
    p.y = (float)g_Input.mouseY;
    g_Layer2D.ScreenToLayer(&p.x, &p.y);
    // By floor, not truncation: truncation turns -0.9 into 0, so a click up to a cell left of the
    // field (or above it) would paint column 0 (or row 0).
    p.column = (int)std::floor(p.x * GRID_COLUMNS);
    p.row = (int)std::floor(p.y * 30.0f);
    return p;
}

int LevelEditorScreen()
{
    // 1.
    g_BrickShinePhase += 0.05f;
    if (g_BrickShinePhase > 10.0f)
        g_BrickShinePhase = 0.0f;
    g_EditorSpinAngle += 0.1f;
    if (++g_SceneFrameCounter > 50)
        g_SceneFrameCounter = 0;
    g_Layer2D.tilt = 0;
    g_PlayFlatDisplay = 1;
    // 2.
    if (g_Input.keyDown[VK_UP])
        g_Scroll -= 0.01f;
    if (g_Input.keyDown[VK_DOWN])
        g_Scroll += 0.01f;
    // A wheel turn starts a glide at full speed instead of adding to a running one. Losing 3% each
    // pass, it covers about 0.01 / 0.03 = 0.33 level units in all, some ten rows.
    if (g_Input.wheel != 0) {
        g_EditorScrollSpeed = g_Input.wheel < 0 ? -0.01f : 0.01f;
        g_Input.wheel = 0;
    }
    g_Scroll += g_EditorScrollSpeed;
    g_EditorScrollSpeed *= 0.97f;
    // -0.05 is the top edge of the frame that DrawEditorField draws around the field.
    if (g_Scroll < -0.05f)
        g_Scroll = -0.05f;
    if (g_Scroll > 2.45f)
        g_Scroll = 2.45f;
    // 3.
    g_ViewDepth = EDITOR_VIEW_DEPTH;
    g_Layer2D.SetVirtualSize(EDITOR_VIEW_DEPTH, EDITOR_VIEW_DEPTH);
    g_Layer2D.SetupView(-0.5f, g_Scroll);
    // 4 to 7.
    DrawEditorField();
    if (g_ShadowMap != nullptr)
        ResetShadowDirtyArea();
    DrawEditorBricks();
    // 8 to 10.
    if (Panel() == 1)
        return 1;
    DrawEditorBrickPreview();
    // 11.
    const bool boxOpen = g_EditorOpenDialog || g_EditorSaveDialog || g_EditorOverwritePrompt;
    // The flag is read after Panel, so a box opened by this pass's click already blocks painting,
    // and it is kept for PaletteClick below.
    if (!boxOpen)
        Paint();
    // 12.
    DrawEditorGenerators();
    // 13.
    DrawEditorPalette();
    if (!boxOpen)
        PaletteClick();
    // 14.
    EditorUploadWholeShadow();
    // 15 to 17.
    if (g_EditorOpenDialog)
        EditorOpenBox();
    else if (g_EditorSaveDialog)
        EditorSaveBox();
    else if (g_EditorOverwritePrompt)
        EditorOverwritePrompt();
    return 0;
}

void LevelEditorState()
{
    // Leaving unloads the resources, so this runs again on each entry and starts from an empty
    // level.
    if (!EditorResourcesLoaded())
        LoadEditorResources();
    g_Layer2D.tilt = 0;
    g_RenderContext.SetState(4, 1);
    g_RenderContext.SetState(4, 5);
    // The depth test goes off before the background is drawn: the frame starts with it on (the
    // pointer leaves it so), and a background writing depth would hide the generators and boss.
    g_RenderContext.SetState(1, 0);
    g_RenderContext.BindTexture(MENU_BACKGROUND_TEXTURE);
    g_RenderContext.DrawQuad2D(0.0f, 0.0f, (float)g_RenderContext.width, (float)g_RenderContext.height, 0.0f, 0.0f,
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    g_RenderContext.SetState(1, 0);
    if (LevelEditorScreen() == 1)
        LeaveLevelEditor();
    g_RenderContext.FlushQuadBatch();
}
