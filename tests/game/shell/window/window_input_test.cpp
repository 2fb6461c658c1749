/*
 * Drives the main window with made-up SDL events and with messages sent straight to it, then
 * checks what reaches global state such as g_Input. Queued events are taken one at a time by
 * PumpOneMessage, which returns 0 for a quit and 1 otherwise, so the number and order of pumps in
 * a test matter. SendMessageA skips the queue and acts at once. The start-up tests open the window
 * themselves, while the others get a 1920x1080 one from a fixture.
 */
#include "game/shell/window/main_window.h"
#include "game/shell/window/window_input.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "shell_fixtures.h"

namespace {

// Each test works in a folder of its own (tests run in parallel in one working folder).
void EnterFolder(const char* name)
{
    // The result is not checked, because the folder may be left from an earlier run; only the
    // chdir has to succeed. The name is relative, so a second call in the same process nests its
    // folder in the first.
    mkdir(name, 0755);
    ASSERT_EQ(chdir(name), 0);
}

void WriteFile(const char* path, const char* text)
{
    FILE* file = fopen(path, "wb");
    // A failed ASSERT leaves only this helper, and the calling test goes on without the file.
    ASSERT_NE(file, nullptr);
    fputs(text, file);
    fclose(file);
}

// Only the scancode is filled in and the keysym's sym stays 0, so the key is told by its position
// and not by its layout character.
void PushKey(SDL_Scancode scancode, bool down, bool repeat = false)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

void PushButton(Uint8 button, bool down, int x = 0, int y = 0)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void PushWheel(int y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    SDL_PushEvent(&event);
}

// Gives each test its own folder, a zeroed g_Input and an open window. The desktop size must be
// set before the window opens, since the screen centre (960, 540) that tests compare with follows
// from it.
class ShellWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string folder = std::string("win_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        EnterFolder(folder.c_str());
        SetDesktopSizeOverride(1920, 1080);
        memset(&g_Input, 0, sizeof(g_Input));
        ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
        // Drops what opening the window may have queued, so that the first PumpOneMessage of a
        // test takes the first event that the test pushed.
        ClearMessageQueue();
    }
};

TEST(ShellEntry, WindowCoversTheDesktopAndTitleComesFromTheIniFile)
{
    EnterFolder("entry_ini");
    mkdir("data", 0755);
    WriteFile("data/gamename.ini", "[Name]\r\nWindowName=Brick Test\r\n");
    SetDesktopSizeOverride(1280, 1024);
    // Planted before the window opens to show that opening it clears the key table; otherwise a
    // stale Escape would still read as held.
    g_Input.keyDown[VK_ESCAPE] = 1;
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    EXPECT_STREQ(g_WindowTitle, "Brick Test");
    EXPECT_EQ(g_Screen.desktopWidth, 1280);
    EXPECT_EQ(g_Screen.desktopHeight, 1024);
    EXPECT_EQ(g_Screen.centreX, 640);
    EXPECT_EQ(g_Screen.centreY, 512);
    EXPECT_EQ(g_Screen.aspectFactor, 1.0f);
    EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0);
    RECT client;
    ASSERT_TRUE(GetClientRect(g_MainWindow, &client));
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 1024);
    EXPECT_EQ(PendingMessageCount(), 0);
}

// A close asked for before the window opened (a termination signal) is taken by the start-up
// pump and kept for the game; a quit of code 0 taken there, as F12's would be, is dropped.
TEST(ShellEntry, StartUpPumpKeepsACloseAndDropsAQuit)
{
    EnterFolder("entry_quit");
    SetDesktopSizeOverride(640, 480);
    // The window is not open yet, so the event queue has to be started here before anything can be
    // pushed.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    for (const bool closed : { false, true }) {
        SCOPED_TRACE(closed ? "closed" : "quit");
        ClearMessageQueue();
        g_QuitRequested = 0;
        if (closed) {
            PushShellClose();
        } else {
            PostQuitMessage(0);
        }
        ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
        EXPECT_EQ(g_QuitRequested, closed ? 1 : 0);
        // Taking the close also destroys the window, so OpenMainWindow returns 1 while
        // g_MainWindow no longer names a live window. After the dropped quit the window stays.
        EXPECT_EQ(IsWindow(g_MainWindow), closed ? FALSE : TRUE);
        EXPECT_EQ(PendingMessageCount(), 0) << "the quit was taken";
    }
    // The flag is global and the closed round leaves it at 1, which later tests in the same
    // process would otherwise see.
    g_QuitRequested = 0;
}

TEST(ShellEntry, MissingIniFileGivesTheDefaultTitleAndOddDesktopHalvesRoundDown)
{
    EnterFolder("entry_default");
    SetDesktopSizeOverride(1025, 769);
    // The window settles through all fifty rounds of a millisecond, quiet or not, so what the
    // desktop sends the new window in that time is taken before the game starts.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_STREQ(g_WindowTitle, "3D Ruvex");
    // Integer halves: 1025 / 2 is 512 and 769 / 2 is 384.
    EXPECT_EQ(g_Screen.centreX, 512);
    EXPECT_EQ(g_Screen.centreY, 384);
}

TEST_F(ShellWindow, KeysSetTheKeyTableLastKeyAndTyping)
{
    struct Case {
        SDL_Scancode scancode;
        bool down;
        bool repeat;
        int lastKey;
        int keyTyped;
        int code;
        int keyDown;
    };
    // The rows run in order on one g_Input, so a row can show what an earlier one left. Releasing
    // A keeps lastKey at 'A', and left Alt keeps the VK_RETURN of the row before it. Keypad 5
    // gives '5' as lastKey but marks VK_NUMPAD5 in the key table.
    const Case cases[] = {
        { SDL_SCANCODE_A, true, false, 'A', 1, 'A', 1 },
        { SDL_SCANCODE_A, true, true, 'A', 1, 'A', 1 },
        { SDL_SCANCODE_A, false, false, 'A', 1, 'A', 0 },
        { SDL_SCANCODE_KP_5, true, false, '5', 1, VK_NUMPAD5, 1 },
        { SDL_SCANCODE_F5, true, false, VK_F5, 0, VK_F5, 1 },
        { SDL_SCANCODE_F24, true, false, VK_F24, 1, VK_F24, 1 },
        { SDL_SCANCODE_KP_MULTIPLY, true, false, VK_MULTIPLY, 0, VK_MULTIPLY, 1 },
        { SDL_SCANCODE_LSHIFT, true, false, VK_SHIFT, 1, VK_SHIFT, 1 },
        { SDL_SCANCODE_RETURN, true, false, VK_RETURN, 1, VK_RETURN, 1 },
        { SDL_SCANCODE_LALT, true, false, VK_RETURN, 1, VK_MENU, 0 },
    };
    for (const Case& c : cases) {
        // Cleared before each row, because a key that is not typing leaves the flag alone and
        // would otherwise show the 1 of an earlier row.
        g_Input.keyTyped = 0;
        PushKey(c.scancode, c.down, c.repeat);
        EXPECT_EQ(PumpOneMessage(), 1);
        EXPECT_EQ(g_Input.lastKey, c.lastKey) << SDL_GetScancodeName(c.scancode);
        // The keyTyped column counts only for presses other than left Alt. For a release and for
        // left Alt the flag has to stay 0, whatever the row holds.
        EXPECT_EQ(g_Input.keyTyped, c.down && c.scancode != SDL_SCANCODE_LALT ? c.keyTyped : 0)
            << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(g_Input.keyDown[c.code], c.keyDown) << SDL_GetScancodeName(c.scancode);
    }
    // The side-specific Shift and Control codes are never typing and stop there.
    g_Input.keyTyped = 0;
    // Sent directly, since a pushed left Shift arrives as plain VK_SHIFT, as the table above
    // shows, and would not reach the side-specific codes.
    SendMessageA(g_MainWindow, WM_KEYDOWN, VK_LCONTROL, 0);
    EXPECT_EQ(g_Input.lastKey, VK_LCONTROL);
    EXPECT_EQ(g_Input.keyTyped, 0);
    EXPECT_EQ(g_Input.keyDown[VK_LCONTROL], 1);
    // Codes past the key table change only lastKey.
    SendMessageA(g_MainWindow, WM_KEYDOWN, 4000, 0);
    SendMessageA(g_MainWindow, WM_KEYUP, 4000, 0);
    EXPECT_EQ(g_Input.lastKey, 4000);
}

TEST_F(ShellWindow, F12PostsAQuitThatThePumpReturns)
{
    PushKey(SDL_SCANCODE_F12, true);
    EXPECT_EQ(PumpOneMessage(), 1);
    EXPECT_EQ(g_Input.keyDown[VK_F12], 1);
    EXPECT_EQ(g_Input.keyTyped, 0);
    // The key message only posts the quit, so the first pump still returns 1 and the second one
    // meets the quit and returns 0. The quit is used up by that, and the third pump finds nothing.
    EXPECT_EQ(PumpOneMessage(), 0);
    EXPECT_EQ(PumpOneMessage(), 1) << "an empty queue pumps as 1";
}

TEST_F(ShellWindow, WheelIsSeenOnlyUntilTheNextMessage)
{
    PushWheel(1);
    PushWheel(-1);
    // Any message that is not a wheel step will do here: handling it puts wheel back to 0. A
    // reader must therefore look at wheel after each pump, or the step is lost.
    PushButton(SDL_BUTTON_LEFT, true);
    PumpOneMessage();
    // The sign is turned round on the way: SDL's +1 is read as -1, and its -1 as 1.
    EXPECT_EQ(g_Input.wheel, -1) << "a step away from the user is -1";
    PumpOneMessage();
    EXPECT_EQ(g_Input.wheel, 1);
    PumpOneMessage();
    EXPECT_EQ(g_Input.wheel, 0);
    EXPECT_EQ(g_Input.leftButton, 1);
}

// Each button message puts the pointer at its own place, where the press or release was made,
// however far the pointer has gone since.
TEST_F(ShellWindow, ButtonsAndMovesFollowTheMouse)
{
    QueueMouseMotion(300, 200);
    struct Step {
        Uint8 button;
        bool down;
        int x, y, left, right;
    };
    const Step steps[] = { { SDL_BUTTON_LEFT, true, 310, 205, 1, 0 }, { SDL_BUTTON_RIGHT, true, 320, 210, 1, 1 },
        { SDL_BUTTON_LEFT, false, 330, 215, 0, 1 }, { SDL_BUTTON_RIGHT, false, 340, 220, 0, 0 } };
    // All four are queued before the first pump, so the positions checked below can only come from
    // the messages themselves and not from where the pointer is by then.
    for (const Step& step : steps)
        PushButton(step.button, step.down, step.x, step.y);
    PumpOneMessage();
    EXPECT_EQ(g_Input.mouseX, 300);
    EXPECT_EQ(g_Input.mouseY, 200);
    EXPECT_EQ(g_Input.cursorPos.x, 300);
    for (const Step& step : steps) {
        PumpOneMessage();
        EXPECT_EQ(g_Input.leftButton, step.left);
        EXPECT_EQ(g_Input.rightButton, step.right);
        EXPECT_EQ(g_Input.mouseX, step.x);
        EXPECT_EQ(g_Input.mouseY, step.y);
        EXPECT_EQ(g_Input.cursorPos.x, step.x);
    }
}

TEST_F(ShellWindow, CapturedMouseIsPutBackAtTheCentreAndReadsItThere)
{
    // Captured, a move reads the whole movement since the last recentring, that of the moves
    // still queued included, and a press moves nothing: neither is a place on the screen.
    g_Input.captureMouse = 1;
    QueueMouseMotion(1000, 600);
    PushButton(SDL_BUTTON_LEFT, true, 1000, 600);
    QueueMouseMotion(1010, 620);
    EXPECT_EQ(PumpOneMessage(), 1);
    // The first pump already reads the second move's place, 1010, 620, and not its own 1000, 600.
    // It then puts the cursor at 960, 540, so cursorPos and mouseX differ until the recentring
    // move is pumped.
    EXPECT_EQ(g_Input.mouseX, 1010);
    EXPECT_EQ(g_Input.mouseY, 620);
    EXPECT_EQ(g_Input.cursorPos.x, 960);
    EXPECT_EQ(g_Input.cursorPos.y, 540);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 960);
    EXPECT_EQ(cursor.y, 540);
    EXPECT_EQ(PumpOneMessage(), 1);
    EXPECT_EQ(g_Input.leftButton, 1);
    EXPECT_EQ(g_Input.mouseX, 1010);
    EXPECT_EQ(g_Input.mouseY, 620);
    // The move to the centre comes as the next message, so the next frame reads no offset.
    EXPECT_EQ(PumpOneMessage(), 1);
    EXPECT_EQ(g_Input.mouseX, 960);
    EXPECT_EQ(g_Input.mouseY, 540);
    // Three pumps empty the queue: the move, the press and the move to the centre. The second
    // queued move was absorbed by the first and gets no pump of its own, so its distance is not
    // counted twice.
    EXPECT_EQ(PendingMessageCount(), 0);

    g_Input.captureMouse = 0;
    QueueMouseMotion(10, 20);
    PumpOneMessage();
    GetCursorPos(&cursor);
    // With capture off the cursor stays where the mouse put it.
    EXPECT_EQ(cursor.x, 10);
    EXPECT_EQ(g_Input.mouseX, 10);
}

TEST_F(ShellWindow, RecentreCursorMovesTheCursorToTheCentre)
{
    QueueMouseMotion(5, 5);
    PumpOneMessage();
    RecentreCursor();
    // cursorPos changes at once, but mouseX and mouseY follow only when the move that this causes
    // has been pumped.
    EXPECT_EQ(g_Input.cursorPos.x, 960);
    EXPECT_EQ(g_Input.cursorPos.y, 540);
    PumpOneMessage();
    EXPECT_EQ(g_Input.mouseX, 960);
    EXPECT_EQ(g_Input.mouseY, 540);
}

TEST_F(ShellWindow, WindowMessagesWithoutInputEffects)
{
    // A leftover step, to show that a message with no input meaning of its own still clears the
    // wheel.
    g_Input.wheel = 1;
    EXPECT_EQ(SendMessageA(g_MainWindow, WM_ACTIVATE, WA_INACTIVE, 0), 0);
    EXPECT_EQ(g_Input.wheel, 0);
    EXPECT_EQ(SendMessageA(g_MainWindow, WM_ACTIVATEAPP, FALSE, 0), 0);
    // In Win32 a nonzero answer to WM_SETCURSOR means that the cursor is dealt with and default
    // handling stops.
    EXPECT_EQ(SendMessageA(g_MainWindow, WM_SETCURSOR, 0, 0), 1);
    // Typing is noted from WM_KEYDOWN, so a character message must not raise keyTyped a second
    // time.
    EXPECT_EQ(SendMessageA(g_MainWindow, WM_CHAR, 'a', 0), 0);
    EXPECT_EQ(g_Input.keyTyped, 0);
}

TEST_F(ShellWindow, ClosingTheWindowEndsThePumpWithQuitZero)
{
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The pump that takes the close destroys the window and still returns 1; the quit comes with
    // the next pump as 0.
    EXPECT_EQ(PumpOneMessage(), 1);
    EXPECT_FALSE(IsWindow(g_MainWindow));
    EXPECT_EQ(PumpOneMessage(), 0);
}

TEST_F(ShellWindow, RemovableMediaNotices)
{
    // In the unit mask bit 0 is drive A, so bit 3 is drive D. A notice counts only for a volume
    // with the media flag: the network copy differs in that flag alone, and the port is no volume
    // at all.
    DEV_BROADCAST_VOLUME volume = { sizeof(DEV_BROADCAST_VOLUME), DBT_DEVTYP_VOLUME, 0, 1u << 3, DBTF_MEDIA };
    DEV_BROADCAST_VOLUME network = volume;
    network.dbcv_flags = DBTF_NET;
    DEV_BROADCAST_HDR port = { sizeof(DEV_BROADCAST_HDR), 3, 0 };
    // The folder may hold this file from an earlier run, and the first arrival below would then
    // clear the notice too early.
    unlink("data/aide0.txt");

    SendMessageA(g_MainWindow, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, (LPARAM)&network);
    SendMessageA(g_MainWindow, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, (LPARAM)&port);
    // A notice with no device data behind it has to be ignored, not read through a null pointer.
    SendMessageA(g_MainWindow, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
    EXPECT_EQ(g_Input.mediaRemoved, 0);
    SendMessageA(g_MainWindow, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, (LPARAM)&volume);
    EXPECT_EQ(g_Input.mediaRemoved, 1);
    // A volume without the game's data keeps the notice up.
    SendMessageA(g_MainWindow, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, (LPARAM)&volume);
    EXPECT_EQ(g_Input.mediaRemoved, 1);
    mkdir("data", 0755);
    WriteFile("data/aide0.txt", "help\n");
    SendMessageA(g_MainWindow, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, (LPARAM)&network);
    // The data file is there now, but a network arrival is passed over, so the notice goes only
    // with the media arrival that follows.
    EXPECT_EQ(g_Input.mediaRemoved, 1);
    SendMessageA(g_MainWindow, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, (LPARAM)&volume);
    EXPECT_EQ(g_Input.mediaRemoved, 0);
}

} // namespace
