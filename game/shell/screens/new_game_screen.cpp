/*
 * Runs the new-game screen: picks the level set, edits the player name and level code, and starts
 * play. NewGameScreen draws the items, then sends input one of two ways: with no entry open a
 * click goes to ActOnItem, otherwise clicks on the drawn keyboard and typed keys go to the open
 * field. A Field points at the globals of one entry, so name and code share the editing functions.
 * The two active flags also drive the layout, since the frame, the keyboard and the items below
 * the open field move with them. A refused code replaces the whole screen with a message until the
 * next click.
 */
#include "game/shell/screens/new_game_screen.h"

#include <cstdio>
#include <cstring>

#include "game/level/game_config.h"
#include "game/level/game_resources.h"
#include "game/level/game_state.h"
#include "game/level/level_code.h"
#include "game/level/level_sequence.h"
#include "game/level/main_script.h"
#include "game/level/menu_frame.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/window/shell_state.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"

// At most one of the two entry flags is set by this screen: ActOnItem clears the other when it
// opens an entry.
int g_NameEntryActive = 0;
int g_CodeEntryActive = 0;
// A cursor is the index at which the next character is written.
int g_NameCursor = 0;
int g_CodeCursor = 0;
int g_BadCodeShown = 0;

namespace {

const int KEYBOARD_OFF_TEXTURE = 1611;
const int KEYBOARD_ON_TEXTURE = 1610;
// Ten keys a row plus the terminator. In TakeOnScreenKey '*' erases, '=' closes the entry and '#'
// has no effect.
const char KEY_ROWS[4][11] = { "ABCDEFG123", "HIJKLMN456", "OPQRSTU789", "VWXYZ *0#=" };

// The values double as row numbers and NewGameItemY compares them, so their order is the order on
// the screen.
enum Item { ITEM_START, ITEM_SET, ITEM_NAME, ITEM_CODE, ITEM_BACK, ITEM_COUNT };

// One entry field: its text, its cursor and whether the blank is taken.
struct Field {
    char* text;
    int* cursor;
    int* active;
    bool takesBlank;
};

// The pointers lead to the globals themselves, so edits through a Field, even a const one, change
// the name or code directly.
Field NameField()
{
    return Field { g_PlayerName, &g_NameCursor, &g_NameEntryActive, true };
}

Field CodeField()
{
    return Field { g_LevelCodeInput, &g_CodeCursor, &g_CodeEntryActive, false };
}

bool Appendable(char c, bool takesBlank)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c == ' ' && takesBlank);
}

char Raised(int c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : (char)c;
}

// The cursor follows the text: a name read from config2.txt may be longer than eight.
void SyncCursor(const Field& field)
{
    const int length = (int)strlen(field.text);
    if (*field.cursor > length || *field.cursor < 0)
        *field.cursor = length;
}

void Append(const Field& field, char c)
{
    SyncCursor(field);
    // The limit holds for the code as well as the name. At cursor 7 the character goes to index 7
    // and the terminator to index 8, so a text buffer needs at least nine bytes; at 8 the key is
    // dropped without a click sound.
    if (*field.cursor >= NAME_ENTRY_LIMIT)
        return;
    field.text[(*field.cursor)++] = c;
    field.text[*field.cursor] = 0;
    PlayMenuClick();
}

void RemoveLast(const Field& field)
{
    SyncCursor(field);
    if (*field.cursor > 0)
        field.text[--(*field.cursor)] = 0;
}

void TakeOnScreenKey(const Field& field, char c)
{
    if (c == '*')
        RemoveLast(field);
    else if (c == '=')
        *field.active = 0;
    else if (Appendable(c, field.takesBlank))
        Append(field, c);
}

// Letters are raised to capitals first, so 'c' is stored as 'C'. Key 13 (Enter) closes the entry
// and key 8 (Backspace) erases. Blanks are refused here for both fields, so a name gets one only
// from the on-screen key.
void TakeTypedKey(const Field& field, int key)
{
    const char c = Raised(key);
    if (key == 13)
        *field.active = 0;
    else if (key == 8)
        RemoveLast(field);
    else if (Appendable(c, false))
        Append(field, c);
}

const char* SetName()
{
    return g_LevelSetIndex == 0 ? MenuText(71) : MenuText(63);
}

// Every game, whatever set was chosen, plays the levels of the main script's first folder.
void SetLevelFolder()
{
    const char* folder = g_MainScript.levelFolders[0];
    // A null folder is replaced by an empty text, because passing null to %s is undefined.
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/%s/", folder ? folder : "");
}

void Start()
{
    // An empty code means a plain start with the set chosen on the screen.
    if (g_LevelCodeInput[0] != 0) {
        if (!CheckLevelCode()) {
            // A refused code is erased and the function returns before any play state changes, so
            // the player stays on this screen and a later start is a plain one unless a new code
            // is typed.
            g_BadCodeShown = 1;
            g_LevelCodeInput[0] = 0;
            g_CodeCursor = 0;
            return;
        }
        g_StartFromCode = 1;
        // g_CodeSet is read only after CheckLevelCode has accepted the code; the set it names
        // overrides the one chosen on the screen.
        g_LevelSetIndex = g_CodeSet;
        // The screen is not drawn again before play, so the copy the play screen encodes into
        // its own level codes would still name the set shown before the code was typed.
        g_CodeLevelSet = g_CodeSet;
    }
    g_Stage = 1;
    g_GameState = GAME_STATE_PLAYING;
    g_NewGameRequested = 1;
    g_InGameQuitBox = 0;
    PlayMenuClick();
    // NewGameScreen keeps the set's name in g_LevelFolder while it is shown. This call comes after
    // that write in the same frame, so the real path is what remains.
    SetLevelFolder();
}

void ActOnItem(int item)
{
    switch (item) {
    case ITEM_START:
        Start();
        break;
    case ITEM_SET:
        g_LevelSetIndex = g_LevelSetIndex == 0 ? 1 : 0;
        PlayMenuClick();
        break;
    case ITEM_NAME:
        // Opening an entry discards the old text at once, even if nothing is typed afterwards.
        g_NameEntryActive = 1;
        g_CodeEntryActive = 0;
        g_PlayerName[0] = 0;
        g_NameCursor = 0;
        // A key typed before the entry opened (Enter on another screen) is not typed into it.
        g_Input.keyTyped = 0;
        PlayMenuClick();
        break;
    case ITEM_CODE:
        g_CodeEntryActive = 1;
        g_NameEntryActive = 0;
        g_CodeCursor = 0;
        g_LevelCodeInput[0] = 0;
        g_Input.keyTyped = 0;
        PlayMenuClick();
        break;
    case ITEM_BACK:
        g_GameState = GAME_STATE_MAIN_MENU;
        PlayMenuClick();
        break;
    // A click beside all items arrives as -1 and does nothing.
    default:
        break;
    }
}

// A name or code item: left edge where the text without cursor would be centred, so the
// blinking cursor does not move it. The value is cut so that the item stays inside the frame,
// with room on both sides for the cursor that sticks out on the right: a name read from
// config2.txt may be long.
int DrawEntryItem(int line, const char* fullValue, bool active, float y)
{
    // The room is in font units at scale 1. With a screen width of 1000, an edge of 20 and scale
    // 1, the frame leaves 560; a label of 100, a blank of 10 and two underscores of 10 each reduce
    // that to 430 for the value.
    const float room = (NewGameFrame().width * (float)g_RenderContext.width - 2 * MENU_FRAME_EDGE) / g_UiScaleX -
        (float)(g_FontMenu0.GetTextWidth(MenuText(line)) + g_FontMenu0.spaceWidth + 2 * g_FontMenu0.GetTextWidth("_"));
    char value[PLAYER_NAME_SIZE];
    snprintf(value, sizeof value, "%.*s", g_FontMenu0.FittingLength(fullValue, room), fullValue);
    char text[MENU_TEXT_SIZE + PLAYER_NAME_SIZE + 8];
    snprintf(text, sizeof text, "%s %s", MenuText(line), value);
    const float left =
        (float)(g_RenderContext.width / 2) - g_FontMenu0.GetTextWidth(text) * g_UiScaleX / 2.0f;
    // The counter runs from 0 to 100, so the underscore shows from 50 on. It is added after the
    // left edge was computed, which is what keeps the text still.
    if (active && g_BlinkCounter > 49)
        snprintf(text, sizeof text, "%s %s_", MenuText(line), value);
    return DrawMenuItemAt(text, left, y);
}

// The whole keyboard is drawn from the "off" picture, then the one key under the mouse is drawn
// over it from the same place in the "on" picture.
void DrawKeyboard(const KeyboardRect& keyboard)
{
    g_RenderContext.BindTexture(KEYBOARD_OFF_TEXTURE);
    g_RenderContext.SetState(6, 1);
    g_RenderContext.DrawQuad2D((float)keyboard.x0, (float)keyboard.y0, (float)keyboard.width,
        (float)keyboard.height, 0, 0, 1, 1, 1, 1, 1);
    g_RenderContext.SetState(6, 0);
    int column, row;
    if (!KeyboardKeyAt(keyboard, g_Input.mouseX, g_Input.mouseY, &column, &row))
        return;
    const int cellWidth = keyboard.width / 10, cellHeight = keyboard.height / 4;
    g_RenderContext.BindTexture(KEYBOARD_ON_TEXTURE);
    g_RenderContext.SetState(6, 1);
    // The texture holds ten by four keys: column 3, row 2 takes u 0.3 to 0.4 and v 0.5 to 0.75.
    g_RenderContext.DrawQuad2D((float)KeyCellLeft(keyboard, column), (float)KeyCellTop(keyboard, row),
        (float)cellWidth, (float)cellHeight, column / 10.0f, row / 4.0f, column / 10.0f + 0.1f, row / 4.0f + 0.25f,
        1, 1, 1);
    g_RenderContext.SetState(6, 0);
}

} // namespace

KeyboardRect NewGameKeyboardRect()
{
    const int W = g_RenderContext.width, H = g_RenderContext.height;
    const float r = MenuRowHeight();
    const int width = W / 3;
    // The keyboard sits one row below the open item: with a height of 900 and a row of 30, its top
    // is at 540 for the name and 570 for the code.
    const int rowsAbove = g_CodeEntryActive ? 4 : 3;
    return KeyboardRect { W / 2 - W / 6, (int)((float)(H / 2) + rowsAbove * r), width,
        (int)(width * g_KeyboardAspect) };
}

// The outputs are written only when a key is found. The strict tests leave gaps between keys: with
// cells 40 wide, the first key covers x0 + 1 to x0 + 38.
bool KeyboardKeyAt(const KeyboardRect& keyboard, int mouseX, int mouseY, int* column, int* row)
{
    if (!(mouseX > keyboard.x0 && mouseX < keyboard.x0 + keyboard.width && mouseY > keyboard.y0 &&
            mouseY < keyboard.y0 + keyboard.height))
        return false;
    const int cellWidth = keyboard.width / 10, cellHeight = keyboard.height / 4;
    for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 10; i++) {
            const int x0 = KeyCellLeft(keyboard, i), y0 = KeyCellTop(keyboard, j);
            if (mouseX > x0 && mouseX < x0 + cellWidth - 1 && mouseY > y0 && mouseY < y0 + cellHeight - 1) {
                *column = i;
                *row = j;
                return true;
            }
        }
    }
    return false;
}

// Multiplying before dividing keeps rounding from adding up: for width 333, column 9 starts at
// 299, not at 9 x 33 = 297.
int KeyCellLeft(const KeyboardRect& keyboard, int column)
{
    return keyboard.x0 + column * keyboard.width / 10;
}

int KeyCellTop(const KeyboardRect& keyboard, int row)
{
    return keyboard.y0 + row * keyboard.height / 4;
}

char KeyboardCharacter(int column, int row)
{
    // The 0 for a position off the keyboard is ignored by TakeOnScreenKey.
    if (column < 0 || column > 9 || row < 0 || row > 3)
        return 0;
    return KEY_ROWS[row][column];
}

MenuFrameBox NewGameFrame()
{
    const bool entry = g_NameEntryActive || g_CodeEntryActive;
    return MenuFrameBox { 0.2f, 0.45f, 0.6f, entry ? 0.45f : 0.25f };
}

float NewGameItemY(int item)
{
    const float H2 = (float)(g_RenderContext.height / 2);
    const float r = MenuRowHeight();
    const bool entry = g_NameEntryActive || g_CodeEntryActive;
    // Items down to the open field keep their normal rows; only those after it move below the
    // keyboard.
    if (!entry || item <= (g_CodeEntryActive ? ITEM_CODE : ITEM_NAME))
        return H2 + item * r;
    const KeyboardRect keyboard = NewGameKeyboardRect();
    const float below = (float)(keyboard.y0 + keyboard.height) + r;
    // With the name open, code and back both follow the keyboard: if it ends at 700 and a row is
    // 30, they are at 730 and 760. With the code open only back is left, at the first of these
    // places.
    if (g_NameEntryActive)
        return item == ITEM_CODE ? below : below + r;
    return below;
}

void NewGameScreen()
{
    const int H = g_RenderContext.height;
    // While the message is up nothing else is drawn or handled, and the click that dismisses it
    // reaches no item.
    if (g_BadCodeShown == 1) {
        DrawMenuLabel(MenuText(83), (float)(H / 2));
        if (g_Input.leftButton == 1) {
            g_Input.leftButton = 0;
            g_BadCodeShown = 0;
        }
        return;
    }
    // Counted once per drawn frame, so the blink rate follows the frame rate.
    if (++g_BlinkCounter > 100)
        g_BlinkCounter = 0;
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "%s", SetName());

    const bool entry = g_NameEntryActive || g_CodeEntryActive;
    DrawMenuFrame(NewGameFrame());
    int hovered = -1;
    if (DrawMenuItem(MenuText(10), NewGameItemY(ITEM_START)))
        hovered = ITEM_START;
    char text[MENU_TEXT_SIZE * 2 + 8];
    snprintf(text, sizeof text, "%s %s", MenuText(11), SetName());
    if (DrawMenuItem(text, NewGameItemY(ITEM_SET)))
        hovered = ITEM_SET;
    if (DrawEntryItem(12, g_PlayerName, g_NameEntryActive != 0, NewGameItemY(ITEM_NAME)))
        hovered = ITEM_NAME;
    if (DrawEntryItem(82, g_LevelCodeInput, g_CodeEntryActive != 0, NewGameItemY(ITEM_CODE)))
        hovered = ITEM_CODE;
    if (DrawMenuItem(MenuText(9), NewGameItemY(ITEM_BACK)))
        hovered = ITEM_BACK;
    const KeyboardRect keyboard = NewGameKeyboardRect();
    if (entry)
        DrawKeyboard(keyboard);

    // Copied before the click is handled, so a set switched in this frame arrives with the next
    // one, still ahead of any later click on start.
    g_CodeLevelSet = g_LevelSetIndex;

    // Items react to clicks only while no entry is open; during an entry they still light up under
    // the mouse, but clicks go to the keyboard alone.
    if (!entry) {
        if (g_Input.leftButton == 1) {
            g_Input.leftButton = 0;
            ActOnItem(hovered);
        }
        return;
    }
    // Chosen once per frame, so a key typed in the same frame as a click on '=' still goes to this
    // field.
    const Field field = g_NameEntryActive ? NameField() : CodeField();
    if (g_Input.leftButton == 1) {
        g_Input.leftButton = 0;
        int column, row;
        if (KeyboardKeyAt(keyboard, g_Input.mouseX, g_Input.mouseY, &column, &row))
            TakeOnScreenKey(field, KeyboardCharacter(column, row));
    }
    if (g_Input.keyTyped == 1) {
        g_Input.keyTyped = 0;
        TakeTypedKey(field, g_Input.lastKey);
    }
}
