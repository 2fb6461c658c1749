// The level editor's state (state 7): bricks painted into the 40 x 120 grid of g_Level, up to 32
// enemy generators with a direction, the boss, the backdrop and the personal folder; its
// resources, the empty level, and level files opened in the player's three personal folders.
#pragma once

// Rows the dialog lists show: the open box ten, the save box nine (the name field below).
constexpr int EDITOR_OPEN_ROWS = 10;
constexpr int EDITOR_SAVE_ROWS = 9;
constexpr int EDITOR_PATH_SIZE = 1280;
constexpr float EDITOR_VIEW_DEPTH = 1.55f;
constexpr int EDITOR_DOUBLE_CLICK_FRAMES = 8;
constexpr int EDITOR_HARD_BRICK_VALUE = 20000;
// The shell's plain white texture: what the editor draws in flat colours (lines, the text
// cursor) is drawn through it, so a picture bound by an earlier draw does not tint them.
constexpr int EDITOR_WHITE_TEXTURE = 1010;

extern float g_EditorScrollSpeed;
// Index into g_BrickTypeList of the type painted.
extern int g_EditorBrick;
// Personal folder 0, 1 or 2.
extern int g_EditorFolder;
extern int g_EditorGenerator;
extern int g_EditorEnemyType;
extern int g_EditorBoss;
// 0; 1 after Space (the next click places a generator); 2 while its direction is dragged.
extern int g_EditorPlacing;
// The double-click counter: 8 after a placement counting down while the button is held, then
// -7 counting up to 0 after the release.
extern int g_EditorClickHold;
extern int g_EditorOpenDialog;
extern int g_EditorSaveDialog;
extern int g_EditorOverwritePrompt;
extern int g_EditorListFirst;
// The editor's backdrop tile map: 16 columns of 51 entries (48 rows are shown).
constexpr int EDITOR_TILE_COLUMNS = 16;
constexpr int EDITOR_TILE_ROWS = 51;
// The file the overwrite prompt asks about.
extern char g_EditorSavePath[EDITOR_PATH_SIZE];

// Resources and an empty level for the editor (on entry), and their release (on exit).
void LoadEditorResources();
void UnloadEditorResources();
bool EditorResourcesLoaded();
// Escape outside a box: release the resources and go back to the main menu.
void LeaveLevelEditor();

// The level emptied: cells, generators, enemy type and selection; the shadow cleared.
void EditorNewLevel();
// Opens `name` of the current personal folder (after a click in the open box). A name that is
// unsafe or does not open changes nothing; a damaged file gives one line on stderr and an
// empty level. Returns 1 when the level was read.
int EditorOpenLevel(const char* name);
// The backdrop number a file name gives: `prefix` followed by a number 1..299; otherwise
// `current`.
int EditorBackdropFromName(const char* name, const char* prefix, int current);
// The path of a name in the current personal folder with ".niv" added; false when the name is
// unsafe or the path does not fit.
bool EditorLevelPath(const char* name, char* out, int size);

// The dialog box's layout, shared by the boxes and the screen that opens them.
struct EditorBox {
    float x, y; // top-left corner in screen pixels
    float s;    // g_UiScaleX
    float X(float a) const { return x + a * s; }
    float Y(float b) const { return y + b * s; }
};
EditorBox EditorDialogBox();

// The colour set of the bricks: the backdrop number modulo 4.
int EditorColourSet();
// The shadow map whole into texture 7.
void EditorUploadWholeShadow();
// The boss `number` (0 for none) in place of the current one.
void EditorChangeBoss(int number);
// Keeps the generator selection within the generators.
void EditorLimitGenerator();
