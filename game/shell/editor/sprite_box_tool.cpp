/*
 * Draws boxes over a 256 x 256 picture and moves them between a work table, three sheet tables and
 * sprite script files. SpriteBoxToolScreen runs one frame: it draws the picture and boxes, then
 * gives the input to the list box or to Zones, reading the name field first while text is typed.
 * Zones tries the sheet selector, the sheet buttons and the left column, and leaves the rest to
 * PictureArea, which edits the work box at g_SpriteWorkIndex. PasteBox copies that box into the
 * selected sheet's table in memory; the script writers are what put tables on disk.
 */
#include "game/shell/editor/sprite_box_tool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/level/game_resources.h"
#include "game/level/game_textures.h"
#include "game/shell/editor/file_list.h"
#include "game/shell/editor/text_entry.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"

SpriteBox g_SpriteWorkBoxes[SPRITE_WORK_BOXES];
int g_SpriteWorkIndex = 0;
SpriteBox g_SheetBricks[SHEET_BRICK_BOXES];
SpriteBox g_SheetBalls[SHEET_BALL_BOXES];
SpriteBox g_SheetPaddle[SHEET_PADDLE_BOXES];
int g_SpriteSheet = SHEET_NONE;
int g_SpriteBrickIndex = 0;
// Indexed by sheet number. SHEET_NONE and SHEET_FIFTH have no name of their own here: the first
// shows no picture and the second shows g_SpritePicture.
char g_SheetPictures[5][SPRITE_PICTURE_SIZE];
char g_SpritePicture[SPRITE_PICTURE_SIZE];
char g_SpriteScriptName[128];
char g_SpriteComment[128];
int g_SpriteGridStep = 8;
int g_SpriteSnap = 0;
int g_SpriteSecondDisplay = 0;
// 2 stands for a drag begun with the right button, so PictureArea knows which button's release
// ends it.
int g_SpriteDragging = 0;
int g_SpriteDragCorner = 0;

namespace {

const char* const BALLS_SCRIPT = "data/scripts/ballesetmissiles.txt";
const char* const PADDLE_SCRIPT = "data/scripts/spriteraquette.txt";
const char* const BRICKS_SCRIPT = "data/scripts/briques.txt";
const char* const PICTURE_FOLDER = "data/gfx/divers/";

// The right column: each sheet's rows of entries start at y 10, 20 pixels apart, above its
// picture button (balls at 190, paddle at 230).
constexpr int SHEET_ROW_TOP = 10;
constexpr int SHEET_ROW_HEIGHT = 20;
constexpr int BALL_ROWS = 9;
constexpr int PADDLE_ROWS = 11;

// What the list box or the name field is doing.
enum ToolMode {
    MODE_NONE,
    MODE_PICTURES,
    MODE_SCRIPTS,
    MODE_SCRIPT_NAME,
    MODE_COMMENT,
};
// The two list modes stop Zones from running, while the two typing modes leave its buttons
// working.
int s_Mode = MODE_NONE;
int s_ListFirst = 0;

// Both ends are excluded, so a pixel shared by two neighbouring rows belongs to neither: with rows
// 10 to 30 and 30 to 50, y = 30 hits nothing.
bool In(int v, int low, int high)
{
    return low < v && v < high;
}

// Clearing the button hides the press from later tests in the same frame. Callers therefore test
// the mouse position first, so that a miss does not swallow a click meant for another zone.
bool LeftClick()
{
    if (g_Input.leftButton != 1)
        return false;
    g_Input.leftButton = 0;
    return true;
}

bool RightClick()
{
    if (g_Input.rightButton != 1)
        return false;
    g_Input.rightButton = 0;
    return true;
}

// An empty path leaves the texture slot as it is, so a sheet without a picture name keeps showing
// the previous picture.
void LoadPicture(const char* path)
{
    if (path[0] == 0)
        return;
    LoadTextureSquare(SPRITE_TOOL_TEXTURE, path, 256, 1, 1);
}

void ShowSheetPicture()
{
    // Freeing the slot makes the validity test in SpriteBoxToolScreen skip the picture quad.
    if (g_SpriteSheet == SHEET_NONE) {
        if (g_RenderContext.IsTextureValid(SPRITE_TOOL_TEXTURE))
            g_RenderContext.FreeTexture(SPRITE_TOOL_TEXTURE);
        return;
    }
    if (g_SpriteSheet == SHEET_FIFTH) {
        LoadPicture(g_SpritePicture);
        return;
    }
    LoadPicture(g_SheetPictures[g_SpriteSheet]);
}

// Gives null and a count of 0 for the sheets without a table, SHEET_NONE and SHEET_FIFTH; callers
// must test the pointer before using an entry.
SpriteBox* SheetTable(int* count)
{
    switch (g_SpriteSheet) {
    case SHEET_BRICKS:
        *count = SHEET_BRICK_BOXES;
        return g_SheetBricks;
    case SHEET_BALLS:
        *count = SHEET_BALL_BOXES;
        return g_SheetBalls;
    case SHEET_PADDLE:
        *count = SHEET_PADDLE_BOXES;
        return g_SheetPaddle;
    default:
        *count = 0;
        return nullptr;
    }
}

// -1 means the sheet has no picture button. The other values put the button directly below the
// sheet's rows: nine ball rows end at 10 + 9 * 20 = 190.
int PictureButtonY()
{
    return g_SpriteSheet == SHEET_BRICKS ? 50 : g_SpriteSheet == SHEET_BALLS ? 190 : g_SpriteSheet == SHEET_PADDLE ? 230 : -1;
}

void Label(int x, int y, const char* text, bool lit)
{
    g_FontFile.DrawTextUnscaled(x, y, text, 1.0f, lit ? 0.8f : 1.0f, lit ? 0.0f : 1.0f);
}

void Frame(float x0, float y0, float x1, float y1, float r, float g, float b)
{
    g_RenderContext.DrawLine2D(x0, y0, x1, y0, r, g, b);
    g_RenderContext.DrawLine2D(x1, y0, x1, y1, r, g, b);
    g_RenderContext.DrawLine2D(x1, y1, x0, y1, r, g, b);
    g_RenderContext.DrawLine2D(x0, y1, x0, y0, r, g, b);
}

// Box coordinates are picture pixels drawn at one screen pixel each, so x0 = 16 appears at screen
// x 216. Entries whose defined flag is not 1 are skipped.
void DrawBox(const SpriteBox& box, float r, float g, float b)
{
    if (box.defined != 1)
        return;
    Frame((float)(SPRITE_PICTURE_X + box.x0), (float)(SPRITE_PICTURE_Y + box.y0), (float)(SPRITE_PICTURE_X + box.x1),
        (float)(SPRITE_PICTURE_Y + box.y1), r, g, b);
}

// The list box of pictures or scripts; a chosen name acts and closes it.
void ListBox()
{
    const int bx = g_RenderContext.width / 2 - 128, by = g_RenderContext.height / 2 - 128;
    g_RenderContext.SetState(6, 1);
    g_RenderContext.BindTexture(2);
    g_RenderContext.DrawQuad2D((float)bx, (float)by, 256.0f, 256.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    g_RenderContext.SetState(6, 0);
    const int mx = g_Input.mouseX, my = g_Input.mouseY;
    int chosen = -1;
    for (int k = 0; k < 10; k++) {
        const int index = s_ListFirst + k;
        if (index >= g_FileCount)
            break;
        const int y = by + 65 + 15 * k;
        // The extra limit at by + 214 cuts the tenth row, which starts at by + 200, one pixel
        // short.
        const bool over = In(mx, bx, bx + 200) && my >= y && my < y + 15 && my < by + 214;
        Label(bx + 17, y, g_FileList[index], over);
        if (over && g_Input.leftButton == 1)
            chosen = index;
    }
    // The arrows are tested before the press is cleared below, and scrolling leaves the box open.
    if (g_Input.leftButton == 1 && In(mx, bx + 212, bx + 242)) {
        if (In(my, by + 66, by + 96))
            s_ListFirst = ScrollFileList(s_ListFirst, -1, 10, g_FileCount);
        else if (In(my, by + 208, by + 238))
            s_ListFirst = ScrollFileList(s_ListFirst, 1, 10, g_FileCount);
    }
    // The press is dropped wherever it landed, so a click beside the rows does nothing further
    // this frame.
    g_Input.leftButton = 0;
    if (g_Input.keyDown[VK_ESCAPE] == 1) {
        g_Input.keyDown[VK_ESCAPE] = 0;
        s_Mode = MODE_NONE;
        return;
    }
    if (chosen < 0)
        return;
    const char* name = g_FileList[chosen];
    if (s_Mode == MODE_PICTURES) {
        // A sheet with its own slot remembers the picture, and g_SpritePicture takes it too, so a
        // work script written next names the same picture.
        if (g_SpriteSheet != SHEET_NONE && g_SpriteSheet != SHEET_FIFTH)
            snprintf(g_SheetPictures[g_SpriteSheet], SPRITE_PICTURE_SIZE, "%s%s", PICTURE_FOLDER, name);
        snprintf(g_SpritePicture, sizeof g_SpritePicture, "%s%s", PICTURE_FOLDER, name);
        LoadPicture(g_SpritePicture);
    } else {
        char path[512];
        snprintf(path, sizeof path, "%s%s", SPRITE_SCRIPT_FOLDER, name);
        // The script fills the work table and g_SpritePicture together, which is why the picture
        // is loaded after the read.
        ReadSpriteScript(path, g_SpriteWorkBoxes, SPRITE_WORK_BOXES, g_SpritePicture, sizeof g_SpritePicture);
        LoadPicture(g_SpritePicture);
        ShownFileName(name, g_SpriteScriptName, sizeof g_SpriteScriptName);
    }
    s_Mode = MODE_NONE;
}

// Typing the script name or the comment; Enter ends it.
void NameField()
{
    EditorTextEntry();
    // Escape leaves the stored script name and comment untouched, because the typed text is copied
    // out further down.
    if (g_Input.keyDown[VK_ESCAPE] == 1) {
        g_Input.keyDown[VK_ESCAPE] = 0;
        s_Mode = MODE_NONE;
        return;
    }
    // EditorTextEntry sets the cursor to -1 when Enter accepts a name; other values mean typing
    // goes on.
    if (g_EditorNameCursor != -1)
        return;
    // A comment is just stored, to be used when a script is next written. A script name writes the
    // work table at once: typing BALL1 writes BALL1.txt in the script folder.
    if (s_Mode == MODE_COMMENT) {
        snprintf(g_SpriteComment, sizeof g_SpriteComment, "%s", g_EditorFileName);
    } else {
        snprintf(g_SpriteScriptName, sizeof g_SpriteScriptName, "%s", g_EditorFileName);
        char path[512];
        snprintf(path, sizeof path, "%s%s.txt", SPRITE_SCRIPT_FOLDER, g_SpriteScriptName);
        WriteSpriteScript(path);
    }
    s_Mode = MODE_NONE;
}

// Drops a key still waiting from before the click, which would otherwise become the first
// character.
void StartTyping(int mode)
{
    ResetEditorTextEntry();
    g_Input.keyTyped = 0;
    s_Mode = mode;
}

// The picture area: a left press starts a box, a right press takes its nearer corner.
void PictureArea()
{
    SpriteBox& box = g_SpriteWorkBoxes[g_SpriteWorkIndex];
    int px = 0, py = 0;
    SpritePicturePoint(&px, &py);
    if (g_SpriteDragging) {
        // Watches the button that began the drag; its release ends the drag and leaves the box at
        // the last point stored.
        const bool held = g_SpriteDragging == 2 ? g_Input.rightButton == 1 : g_Input.leftButton == 1;
        if (!held) {
            g_SpriteDragging = 0;
            return;
        }
        // Corner 1 moves x0, y0. Corners 0 and 2 both move x1, y1, since a new box is stretched
        // from its fixed first corner.
        if (g_SpriteDragCorner == 1) {
            box.x0 = px, box.y0 = py;
        } else {
            box.x1 = px, box.y1 = py;
        }
        return;
    }
    if (g_Input.leftButton == 1) {
        // Replaces whatever the current work box held with a box of no size at the pressed point;
        // later frames pull its second corner.
        box = SpriteBox { px, py, px, py, 1 };
        g_SpriteDragging = 1;
        g_SpriteDragCorner = 0;
    } else if (g_Input.rightButton == 1 && box.defined == 1) {
        // Squared distances are enough for a comparison. With corners (0, 0) and (100, 40) and a
        // press at (20, 10), d0 is 500 and d1 is 7300, so the first corner moves; a tie also takes
        // the first.
        const long d0 = (long)(px - box.x0) * (px - box.x0) + (long)(py - box.y0) * (py - box.y0);
        const long d1 = (long)(px - box.x1) * (px - box.x1) + (long)(py - box.y1) * (py - box.y1);
        g_SpriteDragging = 2;
        g_SpriteDragCorner = d0 <= d1 ? 1 : 2;
    }
}

// Order decides who gets the mouse: the branches are tried from the top, and a branch that takes
// the mouse keeps it from those below.
void Zones()
{
    const int mx = g_Input.mouseX, my = g_Input.mouseY;
    char text[600];
    // The sheets.
    static const char* const SHEETS[5] = { "BRIQUES", "-", "BALLES", "RAQUETTE", "AUTRE" };
    for (int s = 0; s < 5; s++) {
        const int top = 10 + 20 * s;
        const bool over = In(mx, 501, 699) && In(my, top, top + 20);
        Label(505, top, SHEETS[s], over || g_SpriteSheet == s);
        if (over && LeftClick()) {
            g_SpriteSheet = s;
            ShowSheetPicture();
        }
    }
    // A button that acted ends the frame's input here, before the left column and the picture area
    // are looked at.
    if (SheetButtons())
        return;
    snprintf(text, sizeof text, "BOX %d", g_SpriteWorkIndex);
    Label(15, 51, text, In(mx, 11, 119) && In(my, 51, 64));
    if (In(mx, 11, 119) && In(my, 51, 64)) {
        // The last box of the work table is as far as the index goes: one more would name a box
        // past the table, which the drag and the script writer would then write.
        if (LeftClick() && g_SpriteWorkIndex < SPRITE_WORK_BOXES - 1)
            g_SpriteWorkIndex++;
        if (RightClick() && g_SpriteWorkIndex > 0)
            g_SpriteWorkIndex--;
        return;
    }
    const bool left = In(mx, 11, 199);
    // While typing, the label shows the live text; the stored name returns when the mode ends.
    snprintf(text, sizeof text, "NOM %s", s_Mode == MODE_SCRIPT_NAME ? g_EditorFileName : g_SpriteScriptName);
    Label(15, 11, text, left && In(my, 11, 24));
    Label(15, 31, "SCRIPTS", left && In(my, 31, 44));
    snprintf(text, sizeof text, "# %s", s_Mode == MODE_COMMENT ? g_EditorFileName : g_SpriteComment);
    Label(15, 71, text, left && In(my, 71, 84));
    snprintf(text, sizeof text, "GRILLE %d", g_SpriteGridStep);
    Label(15, 91, text, left && In(my, 91, 104));
    Label(15, 111, g_SpriteSnap ? "ALIGNER OUI" : "ALIGNER NON", left && In(my, 111, 124));
    Label(15, 131, g_SpriteSecondDisplay ? "AFFICHAGE 2" : "AFFICHAGE 1", left && In(my, 131, 144));
    Label(15, 651, "LIRE", left && In(my, 651, 669));
    Label(15, 671, "ECRIRE", left && In(my, 671, 689));
    if (left && In(my, 651, 669) && LeftClick()) {
        ReadSheetScripts();
        // Reading the scripts can change the picture names, so the selected sheet's picture is
        // loaded again.
        ShowSheetPicture();
    } else if (left && In(my, 671, 689) && LeftClick()) {
        WriteSheetScripts();
    } else if (left && In(my, 11, 24) && LeftClick()) {
        StartTyping(MODE_SCRIPT_NAME);
    } else if (left && In(my, 31, 44) && LeftClick()) {
        ListScripts();
        // Back to the top, because the scroll position of an earlier list may lie past the end of
        // this one.
        s_ListFirst = 0;
        s_Mode = MODE_SCRIPTS;
    } else if (left && In(my, 71, 84) && LeftClick()) {
        StartTyping(MODE_COMMENT);
    } else if (left && In(my, 91, 104)) {
        // Left raises the step and right lowers it, keeping it between 8 and 64.
        if (LeftClick() && g_SpriteGridStep < 64)
            g_SpriteGridStep++;
        if (RightClick() && g_SpriteGridStep > 8)
            g_SpriteGridStep--;
    } else if (left && In(my, 111, 124) && LeftClick()) {
        g_SpriteSnap = !g_SpriteSnap;
    } else if (left && In(my, 131, 144) && LeftClick()) {
        g_SpriteSecondDisplay = !g_SpriteSecondDisplay;
    } else if (!(left && (In(my, 11, 144) || In(my, 651, 689))) && !SheetButtonsVisible() &&
        !(In(mx, 501, 699) && In(my, 10, 110))) {
        // Reached when the mouse is off the button areas, so pressing a button does not also start
        // a box. A box being dragged stays still while the mouse is over one of them.
        PictureArea();
    }
}

} // namespace

void ListPictures()
{
    ListFiles(PICTURE_FOLDER, "*.png");
}

void ListScripts()
{
    ListFiles(SPRITE_SCRIPT_FOLDER, "*.txt");
}

void ReadSheetScripts()
{
    ReadSpriteScript(BALLS_SCRIPT, g_SheetBalls, SHEET_BALL_BOXES, g_SheetPictures[SHEET_BALLS], SPRITE_PICTURE_SIZE);
    ReadSpriteScript(PADDLE_SCRIPT, g_SheetPaddle, SHEET_PADDLE_BOXES, g_SheetPictures[SHEET_PADDLE], SPRITE_PICTURE_SIZE);
    ReadSpriteScript(BRICKS_SCRIPT, g_SheetBricks, SHEET_BRICK_BOXES, g_SheetPictures[SHEET_BRICKS], SPRITE_PICTURE_SIZE);
}

int WriteSheetScripts()
{
    int written = WriteSpriteScriptFile(BALLS_SCRIPT, " # Script des balles,mur et missiles ",
        g_SheetPictures[SHEET_BALLS], g_SheetBalls, SHEET_BALL_BOXES);
    written += WriteSpriteScriptFile(BRICKS_SCRIPT, " # Script des briques (simples) ", g_SheetPictures[SHEET_BRICKS],
        g_SheetBricks, SHEET_BRICK_BOXES);
    return written;
}

// The comment becomes the script's first line: WALL gives " # WALL".
int WriteSpriteScript(const char* path)
{
    char firstLine[160];
    snprintf(firstLine, sizeof firstLine, " # %s", g_SpriteComment);
    return WriteSpriteScriptFile(path, firstLine, g_SpritePicture, g_SpriteWorkBoxes, SPRITE_WORK_BOXES);
}

// Relies on g_SpriteWorkIndex being inside the work table; SpriteBoxToolScreen resets a bad index
// before it handles input.
void CopyCurrentBox(SpriteBox* out)
{
    *out = g_SpriteWorkBoxes[g_SpriteWorkIndex];
}

// The line between two rows gives -1: y = 30 is in neither row 0 nor row 1, while 31 is row 1. The
// brick sheet has no rows here and also gives -1.
int SheetRowAt(int y)
{
    const int rows = g_SpriteSheet == SHEET_BALLS ? BALL_ROWS : g_SpriteSheet == SHEET_PADDLE ? PADDLE_ROWS : 0;
    for (int k = 0; k < rows; k++) {
        if (In(y, SHEET_ROW_TOP + SHEET_ROW_HEIGHT * k, SHEET_ROW_TOP + SHEET_ROW_HEIGHT * (k + 1)))
            return k;
    }
    return -1;
}

// For balls and paddle the target comes from the mouse row, so the reachable entries are 0 to 8
// and 0 to 10, although the tables are larger.
bool PasteBox()
{
    int count = 0;
    SpriteBox* table = SheetTable(&count);
    if (table == nullptr)
        return false;
    int entry = -1;
    if (g_SpriteSheet == SHEET_BRICKS)
        entry = g_SpriteBrickIndex;
    else if (In(g_Input.mouseX, 701, 899))
        entry = SheetRowAt(g_Input.mouseY);
    // The brick index goes up to 127 while the brick sheet holds 64 boxes: an entry past the
    // sheet's table would be written beyond it, so nothing is pasted there.
    if (entry < 0 || entry >= count)
        return false;
    CopyCurrentBox(&table[entry]);
    return true;
}

// Covers the whole button strip, including the gaps between rows, so a press in a gap does not
// start a box. The heights include the picture button: 190 + 20 = 210 for the balls.
bool SheetButtonsVisible()
{
    const int mx = g_Input.mouseX, my = g_Input.mouseY;
    if (!In(mx, 701, 899))
        return false;
    switch (g_SpriteSheet) {
    case SHEET_BRICKS:
        return In(my, 10, 70);
    case SHEET_BALLS:
        return In(my, 10, 210);
    case SHEET_PADDLE:
        return In(my, 10, 250);
    default:
        return false;
    }
}

int SheetButtons()
{
    const int mx = g_Input.mouseX, my = g_Input.mouseY;
    const bool column = In(mx, 701, 899);
    char text[64];
    if (g_SpriteSheet == SHEET_BRICKS) {
        snprintf(text, sizeof text, "BRIQUE %d", g_SpriteBrickIndex);
        Label(705, 10, text, column && In(my, 10, 30));
        Label(705, 31, "COLLER", column && In(my, 31, 49));
        // Returns 1 even without a click while the mouse is over the index, which ends Zones for
        // this frame.
        if (column && In(my, 10, 30)) {
            if (LeftClick() && g_SpriteBrickIndex < 127)
                g_SpriteBrickIndex++;
            if (RightClick() && g_SpriteBrickIndex > 0)
                g_SpriteBrickIndex--;
            return 1;
        }
        if (column && In(my, 31, 49) && LeftClick()) {
            PasteBox();
            return 1;
        }
    } else if (g_SpriteSheet == SHEET_BALLS || g_SpriteSheet == SHEET_PADDLE) {
        // Outside the column the row is -1, so no label lights up and the click is left for
        // others.
        const int row = column ? SheetRowAt(my) : -1;
        const int rows = g_SpriteSheet == SHEET_BALLS ? BALL_ROWS : PADDLE_ROWS;
        for (int k = 0; k < rows; k++) {
            snprintf(text, sizeof text, "COLLER %d", k);
            Label(705, SHEET_ROW_TOP + SHEET_ROW_HEIGHT * k, text, row == k);
        }
        if (row >= 0 && LeftClick()) {
            PasteBox();
            return 1;
        }
    }
    const int pictureY = PictureButtonY();
    if (pictureY < 0)
        return 0;
    Label(705, pictureY, "IMAGE", column && In(my, pictureY, pictureY + 20));
    if (column && In(my, pictureY, pictureY + 20) && LeftClick()) {
        ListPictures();
        s_ListFirst = 0;
        s_Mode = MODE_PICTURES;
        return 1;
    }
    return 0;
}

void SpritePicturePoint(int* x, int* y)
{
    int px = g_Input.mouseX - SPRITE_PICTURE_X;
    int py = g_Input.mouseY - SPRITE_PICTURE_Y;
    // Integer division rounds toward zero, so negative values are first moved down by the step
    // less one. With step 8, 13 becomes 8, and -3 becomes -10 / 8 * 8 = -8 instead of 0.
    if (g_SpriteSnap && g_SpriteGridStep > 0) {
        // Down to the grid line at or before the point, negative points included.
        px = (px >= 0 ? px : px - g_SpriteGridStep + 1) / g_SpriteGridStep * g_SpriteGridStep;
        py = (py >= 0 ? py : py - g_SpriteGridStep + 1) / g_SpriteGridStep * g_SpriteGridStep;
    }
    *x = px;
    *y = py;
}

void SpriteBoxToolScreen()
{
    // Other code can set this global, and the drawing and editing below index the work table with
    // it.
    if (g_SpriteWorkIndex < 0 || g_SpriteWorkIndex >= SPRITE_WORK_BOXES)
        g_SpriteWorkIndex = 0;
    // The picture and its boxes: the sheet's in green, the work table's in white, the current
    // box in yellow.
    if (g_RenderContext.IsTextureValid(SPRITE_TOOL_TEXTURE)) {
        g_RenderContext.BindTexture(SPRITE_TOOL_TEXTURE);
        g_RenderContext.DrawQuad2D((float)SPRITE_PICTURE_X, (float)SPRITE_PICTURE_Y, 256.0f, 256.0f, 0.0f, 0.0f, 1.0f,
            1.0f, 1.0f, 1.0f, 1.0f);
    }
    int count = 0;
    if (const SpriteBox* table = SheetTable(&count)) {
        for (int i = 0; i < count; i++)
            DrawBox(table[i], 0.0f, 1.0f, 0.0f);
    }
    if (g_SpriteSecondDisplay) {
        for (const SpriteBox& box : g_SpriteWorkBoxes)
            DrawBox(box, 1.0f, 1.0f, 1.0f);
    }
    // Drawn last, so the yellow outline stays on top of the green and white ones.
    DrawBox(g_SpriteWorkBoxes[g_SpriteWorkIndex], 1.0f, 1.0f, 0.0f);
    // An open list takes the whole frame: returning here keeps its clicks away from the zones
    // beneath it.
    if (s_Mode == MODE_PICTURES || s_Mode == MODE_SCRIPTS) {
        ListBox();
        return;
    }
    // Runs before Zones so that the labels show this frame's key, or the stored text once Enter
    // has ended the typing.
    if (s_Mode == MODE_SCRIPT_NAME || s_Mode == MODE_COMMENT)
        NameField();
    Zones();
}
