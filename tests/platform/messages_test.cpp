/*
 * Drives the window message queue from its input end and checks what comes out. The tests push SDL
 * events, post messages, warp the cursor or raise signals, then take the messages one at a time
 * and compare kind, parameters, order and number. The queue belongs to the whole process, so the
 * fixture makes and shows a window and then empties the queue before each of its tests, and a test
 * that runs several rounds empties it between them. Messages reach the window procedure through a
 * dispatch or the closing of a window, and the procedure logs what it gets. The signal test also
 * reads Linux's /proc to know what another thread is doing.
 */
#include "platform/cursor.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <SDL2/SDL.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Each message the window procedure got, in order of arrival, nested ones included. SetUp clears
// it last, so the messages of the window's creation and showing don't count in a test.
std::vector<MSG> g_Seen;

// Logs first and handles afterwards, so a message sent from within the handling of another stands
// after it in the log. The exit code 3 set at WM_DESTROY has to agree with the wParam that the
// close test expects of WM_QUIT.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_Seen.push_back({ window, message, wParam, lParam, 0, { 0, 0 } });
    if (message == WM_DESTROY) {
        PostQuitMessage(3);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class Messages : public ::testing::Test {
protected:
    HWND window = nullptr;

    void SetUp() override
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "TEST";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "TEST", "test", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        // Making and showing the window may queue messages of their own; the tests count from an
        // empty queue.
        ClearMessageQueue();
        g_Seen.clear();
    }

    // A pushed event does not change SDL's own keyboard state, so a modifier that should count as
    // held must be given in mod. SDL_PushEvent copies the event, so a local one will do.
    static void PushKey(SDL_Scancode scancode, bool down, bool repeat = false, Uint16 mod = KMOD_NONE)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }

    static void PushMotion(int x, int y)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }

    static void PushButton(Uint8 button, bool down, int x, int y)
    {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }

    static void PushWheel(int y)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = y;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&event);
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. On
    // an empty queue the test is marked failed and the caller gets a zeroed message, so its loop
    // still runs to the end.
    static MSG Take()
    {
        MSG message = {};
        EXPECT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
        return message;
    }
};

TEST_F(Messages, KeysBecomeKeyMessagesWithVirtualKeyCodes)
{
    struct Case {
        SDL_Scancode scancode;
        bool down;
        bool repeat;
        Uint16 mod;
        UINT message;
        WPARAM code;
    };
    // F10 and Alt give the WM_SYS kinds even with no modifier, and X does so because Alt is held.
    // The right Shift comes out as the common VK_SHIFT. The B repeat has no B key-down waiting, so
    // it stays a message of its own and rows and messages match one to one.
    const Case cases[] = {
        { SDL_SCANCODE_A, true, false, KMOD_NONE, WM_KEYDOWN, 'A' },
        { SDL_SCANCODE_B, true, true, KMOD_NONE, WM_KEYDOWN, 'B' }, // a repeat whose key-down was taken
        { SDL_SCANCODE_A, false, false, KMOD_NONE, WM_KEYUP, 'A' },
        { SDL_SCANCODE_KP_5, true, false, KMOD_NONE, WM_KEYDOWN, VK_NUMPAD5 },
        { SDL_SCANCODE_RSHIFT, true, false, KMOD_RSHIFT, WM_KEYDOWN, VK_SHIFT },
        { SDL_SCANCODE_F12, true, false, KMOD_NONE, WM_KEYDOWN, VK_F12 },
        { SDL_SCANCODE_LALT, true, false, KMOD_NONE, WM_SYSKEYDOWN, VK_MENU },
        { SDL_SCANCODE_F10, true, false, KMOD_NONE, WM_SYSKEYDOWN, VK_F10 },
        { SDL_SCANCODE_X, true, false, KMOD_LALT, WM_SYSKEYDOWN, 'X' },
        { SDL_SCANCODE_F10, false, false, KMOD_NONE, WM_SYSKEYUP, VK_F10 },
    };
    // All events go in before the first message is taken, so the second loop checks their order as
    // well.
    for (const Case& c : cases) {
        PushKey(c.scancode, c.down, c.repeat, c.mod);
    }
    for (const Case& c : cases) {
        const MSG message = Take();
        EXPECT_EQ(message.message, c.message) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(message.wParam, c.code) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(message.hwnd, window);
        // Bit 30 of lParam says whether the key was down before the message: 0 for the fresh A, 1
        // for the B repeat and 1 for A's key-up.
        const bool previouslyDown = (message.lParam >> 30) & 1;
        EXPECT_EQ(previouslyDown, c.repeat || !c.down) << SDL_GetScancodeName(c.scancode);
    }
    EXPECT_EQ(PendingMessageCount(), 0);
}

// The low 16 bits of a key message's lParam hold its repeat count.
static int RepeatCount(const MSG& message) { return (int)(message.lParam & 0xFFFF); }

// A key held on a slow frame: its repeats, with the mouse moving meanwhile, fold into the
// key-down still waiting, so the click after them comes out a few messages later.
TEST_F(Messages, HeldKeyRepeatsFoldIntoTheWaitingKeyDownAndAClickFollowsClosely)
{
    PushKey(SDL_SCANCODE_DOWN, true);
    // Moves are pushed at i = 0, 100, ... 500, six in all. The repeats between them fold into the
    // key-down ahead, which leaves the moves next to each other, so they collapse into the last
    // one, at x = 500.
    for (int i = 0; i < 600; i++) {
        PushKey(SDL_SCANCODE_DOWN, true, true);
        if (i % 100 == 0) {
            PushMotion(i, 50);
        }
    }
    PushKey(SDL_SCANCODE_DOWN, false);
    PushButton(SDL_BUTTON_LEFT, true, 200, 100);

    std::vector<MSG> taken;
    // Six takes are enough for the four messages expected. If folding fails, the loop ends early
    // and the assertion below reports how many messages are still in the way.
    for (int n = 0; n < 6 && PendingMessageCount() > 0; n++) {
        taken.push_back(Take());
        if (taken.back().message == WM_LBUTTONDOWN) {
            break;
        }
    }
    ASSERT_EQ(taken.back().message, (UINT)WM_LBUTTONDOWN)
        << "the click is behind " << PendingMessageCount() << " messages";
    EXPECT_EQ(taken.size(), 4u) << "key-down, one move, key-up, click";
    EXPECT_EQ(taken[0].message, (UINT)WM_KEYDOWN);
    EXPECT_EQ(taken[0].wParam, (WPARAM)VK_DOWN);
    // The first press and its 600 repeats: 1 + 600 = 601.
    EXPECT_EQ(RepeatCount(taken[0]), 601);
    EXPECT_EQ((taken[0].lParam >> 30) & 1, 0) << "the key-down of a fresh press stays one";
    EXPECT_EQ(taken[1].message, (UINT)WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(taken[1].lParam), 500);
    EXPECT_EQ(taken[2].message, (UINT)WM_KEYUP);
    EXPECT_EQ(RepeatCount(taken[2]), 1);
}

// A repeat folds only into the latest queued message about its key, and only when that is a
// key-down of the same kind still waiting.
TEST_F(Messages, RepeatsFoldOnlyIntoTheirKeysWaitingKeyDown)
{
    struct Key {
        SDL_Scancode scancode;
        bool down;
        bool repeat;
        Uint16 mod;
    };
    struct Out {
        UINT message;
        WPARAM code;
        int count;
    };
    struct Case {
        const char* name;
        std::vector<Key> keys;
        bool takeFirst; // the first key-down is taken before the rest come
        std::vector<Out> out;
    };
    const Key aDown = { SDL_SCANCODE_A, true, false, KMOD_NONE };
    const Key aRepeat = { SDL_SCANCODE_A, true, true, KMOD_NONE };
    const Key aUp = { SDL_SCANCODE_A, false, false, KMOD_NONE };
    const Key bDown = { SDL_SCANCODE_B, true, false, KMOD_NONE };
    const Key bRepeat = { SDL_SCANCODE_B, true, true, KMOD_NONE };
    const Key altDown = { SDL_SCANCODE_LALT, true, false, KMOD_LALT };
    // The modifier turns this repeat into a WM_SYSKEYDOWN, another kind than the WM_KEYDOWN that
    // aDown left waiting, so the two can't fold.
    const Key aRepeatWithAlt = { SDL_SCANCODE_A, true, true, KMOD_LALT };
    // In the first row both repeats pass over B's key-down and join A's: 1 + 2 = 3, and A keeps
    // its place ahead of B. With the key-down already taken, the first repeat becomes a new
    // message and the second folds into that, giving 2. After a release the latest message about A
    // is its key-up, so the repeat stands alone with a count of 1.
    const Case cases[] = {
        { "another key between", { aDown, bDown, aRepeat, aRepeat }, false,
            { { WM_KEYDOWN, 'A', 3 }, { WM_KEYDOWN, 'B', 1 } } },
        { "another key's repeat", { aDown, bRepeat, bRepeat }, false,
            { { WM_KEYDOWN, 'A', 1 }, { WM_KEYDOWN, 'B', 2 } } },
        { "key-down already taken", { aDown, aRepeat, aRepeat }, true, { { WM_KEYDOWN, 'A', 2 } } },
        { "released between", { aDown, aUp, aRepeat }, false,
            { { WM_KEYDOWN, 'A', 1 }, { WM_KEYUP, 'A', 1 }, { WM_KEYDOWN, 'A', 1 } } },
        { "fresh presses stay apart", { aDown, aDown }, false, { { WM_KEYDOWN, 'A', 1 }, { WM_KEYDOWN, 'A', 1 } } },
        { "Alt went down", { aDown, altDown, aRepeatWithAlt, aRepeatWithAlt }, false,
            { { WM_KEYDOWN, 'A', 1 }, { WM_SYSKEYDOWN, VK_MENU, 1 }, { WM_SYSKEYDOWN, 'A', 2 } } },
    };
    for (const Case& c : cases) {
        ClearMessageQueue();
        size_t first = 0;
        // The message taken here is not put in `taken`, so the row's `out` lists only what comes
        // after it.
        if (c.takeFirst) {
            PushKey(c.keys[0].scancode, c.keys[0].down, c.keys[0].repeat, c.keys[0].mod);
            Take();
            first = 1;
        }
        for (size_t i = first; i < c.keys.size(); i++) {
            PushKey(c.keys[i].scancode, c.keys[i].down, c.keys[i].repeat, c.keys[i].mod);
        }
        std::vector<MSG> taken;
        while (PendingMessageCount() > 0) {
            taken.push_back(Take());
        }
        EXPECT_EQ(taken.size(), c.out.size()) << c.name;
        // Bounded by both sizes, since the failed size check above does not stop the test.
        for (size_t i = 0; i < taken.size() && i < c.out.size(); i++) {
            EXPECT_EQ(taken[i].message, c.out[i].message) << c.name;
            EXPECT_EQ(taken[i].wParam, c.out[i].code) << c.name;
            EXPECT_EQ(RepeatCount(taken[i]), c.out[i].count) << c.name;
        }
    }
}

// The tools pass start-up's screens with one Escape key-down each: the presses they queue stay
// apart however many come at once.
TEST_F(Messages, QueuedHeldKeyPressesAreOneKeyDownEach)
{
    QueueHeldKeyPresses(SDL_SCANCODE_ESCAPE, 40);
    ASSERT_EQ(PendingMessageCount(), 40);
    for (int i = 0; i < 40; i++) {
        const MSG message = Take();
        EXPECT_EQ(message.message, (UINT)WM_KEYDOWN);
        EXPECT_EQ(message.wParam, (WPARAM)VK_ESCAPE);
    }
}

// A button event is a barrier: moves collapse on either side of it but not across it, so five
// moves come out as two. PushWheel sets no position, so the wheel messages must carry that of the
// last move, (90, 100). The two wheel events stay separate.
TEST_F(Messages, RunOfMouseMovesCollapsesButButtonsKeepTheirOrder)
{
    PushMotion(10, 20);
    PushMotion(30, 40);
    PushMotion(50, 60);
    PushButton(SDL_BUTTON_LEFT, true, 50, 60);
    PushMotion(70, 80);
    PushMotion(90, 100);
    PushButton(SDL_BUTTON_LEFT, false, 90, 100);
    PushButton(SDL_BUTTON_RIGHT, true, 90, 100);
    PushWheel(1);
    PushWheel(-2);

    struct Expected {
        UINT message;
        int x;
        int y;
    };
    const Expected expected[] = {
        { WM_MOUSEMOVE, 50, 60 },
        { WM_LBUTTONDOWN, 50, 60 },
        { WM_MOUSEMOVE, 90, 100 },
        { WM_LBUTTONUP, 90, 100 },
        { WM_RBUTTONDOWN, 90, 100 },
        { WM_MOUSEWHEEL, 90, 100 },
        { WM_MOUSEWHEEL, 90, 100 },
    };
    std::vector<MSG> taken;
    for (const Expected& e : expected) {
        const MSG message = Take();
        taken.push_back(message);
        EXPECT_EQ(message.message, e.message);
        EXPECT_EQ(GET_X_LPARAM(message.lParam), e.x);
        EXPECT_EQ(GET_Y_LPARAM(message.lParam), e.y);
    }
    EXPECT_EQ(taken[1].wParam & MK_LBUTTON, (WPARAM)MK_LBUTTON);
    // The wheel's distance is the signed high word of wParam, one WHEEL_DELTA (120) a step, so -2
    // steps give -240.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(taken[5].wParam), WHEEL_DELTA);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(taken[6].wParam), -2 * WHEEL_DELTA);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 90);
    EXPECT_EQ(cursor.y, 100);
    EXPECT_EQ(PendingMessageCount(), 0);
}

TEST_F(Messages, WarpQueuesOneMoveAtTheTargetAndNoneWhenAlreadyThere)
{
    // Puts the cursor at a known place other than the target, so that the first warp is a real
    // move; the message of this motion is taken out of the way.
    PushMotion(100, 100);
    Take();
    EXPECT_TRUE(SetCursorPos(320, 240));
    const MSG move = Take();
    EXPECT_EQ(move.message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(move.lParam), 320);
    EXPECT_EQ(GET_Y_LPARAM(move.lParam), 240);
    EXPECT_EQ(PendingMessageCount(), 0) << "the warp's own SDL motion must not come out again";
    SetCursorPos(320, 240);
    EXPECT_EQ(PendingMessageCount(), 0);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 320);
    EXPECT_EQ(cursor.y, 240);
}

TEST_F(Messages, DispatchSendsSetCursorBeforeMouseMessages)
{
    PushMotion(5, 6);
    const MSG move = Take();
    DispatchMessageA(&move);
    // One message was dispatched but the procedure saw two: WM_SETCURSOR is sent to it directly
    // during the dispatch and never has to be taken from the queue.
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[0].message, (UINT)WM_SETCURSOR);
    EXPECT_EQ(g_Seen[1].message, (UINT)WM_MOUSEMOVE);
}

TEST_F(Messages, CloseRequestDestroysTheWindowAndQuitComesLast)
{
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(PendingMessageCount(), 1);
    PostMessageA(window, WM_USER, 7, 0);
    MSG message;
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, (UINT)WM_CLOSE);
    // The procedure hands WM_CLOSE to DefWindowProcA, which destroys the window; the WM_DESTROY
    // this sends makes the procedure post the quit with code 3.
    DispatchMessageA(&message);
    EXPECT_FALSE(IsWindow(window));
    // Posted before the window was destroyed, and still delivered ahead of the quit.
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, (UINT)WM_USER);
    // GetMessageA returns 0 for WM_QUIT alone, which is how a message loop knows to end. The peek
    // below checks that the quit is given only once.
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, (UINT)WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

// A hang-up (the terminal closed) closes the window as SDL's quit does, so the game ends through
// its quit and saves; before, its default action ended the process without them.
TEST_F(Messages, AHangUpClosesTheWindow)
{
    struct sigaction current = {};
    // With no new action given, sigaction only reports the current one.
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &current), 0);
    if (current.sa_handler == SIG_IGN)
        GTEST_SKIP() << "started with hang-ups ignored, which the game keeps";
    // raise returns only after the handler has run in this thread, so the close can be looked for
    // at once.
    ASSERT_EQ(raise(SIGHUP), 0);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, (UINT)WM_CLOSE);
    EXPECT_EQ(PendingMessageCount(), 0) << "one close for one hang-up";
}

// The first line of a thread's /proc file that begins with key, or its first line for no key.
std::string ThreadLine(pid_t thread, const char* file, const char* key = "")
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 tests for a prefix, and an empty key matches the first line. If
        // the thread has ended, its file does not open, the loop never runs and the result is
        // empty.
        if (line.rfind(key, 0) == 0)
            return line;
    }
    return std::string();
}

// Waits, for at most 20 s, until done says true; false when it never did.
template <typename Done>
bool WaitUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A closing signal that arrives during a blocking call on another thread (a socket call of the
// score submitter, a file read) lets the call go on: the read returns the byte written after the
// signal came. Without a restart it failed with EINTR, the hang-up's handler and SDL's alike.
TEST_F(Messages, AClosingSignalLetsABlockingCallGoOn)
{
    for (const int closing : { SIGHUP, SIGINT, SIGTERM }) {
        SCOPED_TRACE(strsignal(closing));
        struct sigaction current = {};
        ASSERT_EQ(sigaction(closing, nullptr, &current), 0);
        if (current.sa_handler == SIG_IGN)
            continue; // ignored by whoever started the tests, as the game keeps it
        ASSERT_NE(current.sa_handler, SIG_DFL) << "no handler: the signal would end the tests";
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // 0 means the reader has not started yet. It is atomic because this thread polls it
        // meanwhile; got and error are plain, as they are read only after the join.
        std::atomic<pid_t> readerId { 0 };
        ssize_t got = 0;
        int error = 0;
        std::thread reader([&] {
            // /proc names threads by their kernel id, which is not the pthread handle.
            readerId = (pid_t)syscall(SYS_gettid);
            char byte = 0;
            got = read(ends[0], &byte, 1);
            // errno belongs to each thread, so it has to be copied here in the reader.
            error = errno;
        });
        // The syscall file begins with the number of the call the thread is blocked in. The space
        // keeps a longer number with the same first digits from matching.
        const std::string inRead = std::to_string(SYS_read) + " ";
        // The signal must find the reader already blocked; one that came before the read began
        // would prove nothing about a restart.
        EXPECT_TRUE(WaitUntil([&] { return readerId != 0 && ThreadLine(readerId, "syscall").rfind(inRead, 0) == 0; }));
        ASSERT_EQ(pthread_kill(reader.native_handle(), closing), 0);
        // Handled once it is no longer pending for the thread (or the thread ended, the read failed).
        const unsigned long long bit = 1ull << (closing - 1);
        // SigPnd is a hexadecimal mask of the signals pending for this one thread, where signal n
        // is bit n - 1: SIGTERM, 15, is 0x4000. substr(7) drops the label, and stoull skips the
        // tab after it.
        EXPECT_TRUE(WaitUntil([&] {
            const std::string pending = ThreadLine(readerId, "status", "SigPnd:");
            return pending.empty() || (std::stoull(pending.substr(7), nullptr, 16) & bit) == 0;
        }));
        // Written only after the signal was handled, so a read that returns 1 has outlasted it.
        ASSERT_EQ(write(ends[1], "x", 1), 1);
        reader.join();
        close(ends[0]);
        close(ends[1]);
        EXPECT_EQ(got, 1) << strerror(error);
        ClearMessageQueue();
    }
}

// Input that arrives after the window closed, and the quit its closing posted, are gone once the
// queue is cleared: the next window starts with none of them.
TEST_F(Messages, ClearingAfterTheWindowClosedLeavesNothingForTheNextWindow)
{
    // Destroying the window runs the procedure's WM_DESTROY, which posts a quit; the key pushed
    // next then has no window to go to.
    DestroyWindow(window);
    PushKey(SDL_SCANCODE_A, true);
    ClearMessageQueue();
    HWND next = CreateWindowExA(0, "TEST", "next", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(next, nullptr);
    ShowWindow(next, SW_SHOWNORMAL);
    EXPECT_EQ(PendingMessageCount(), 0);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    DestroyWindow(next);
    // Destroying this window posted one more quit, which is dropped here.
    ClearMessageQueue();
}

TEST_F(Messages, PeekWithoutRemovalLeavesTheMessageAndFiltersApply)
{
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostMessageA(window, WM_KEYDOWN, 'Q', 0);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, (UINT)(WM_USER + 1));
    // The range WM_KEYDOWN to WM_KEYUP leaves out the older WM_USER + 1, so the key behind it is
    // taken first and one message remains.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
    EXPECT_EQ(message.wParam, (WPARAM)'Q');
    EXPECT_EQ(PendingMessageCount(), 1);
}

TEST(Desktop, OverrideSetsTheDesktopClientRectangle)
{
    SetDesktopSizeOverride(1920, 1080);
    RECT rect;
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &rect));
    EXPECT_EQ(rect.right, 1920);
    EXPECT_EQ(rect.bottom, 1080);
    // A size of 0 by 0 ends the override. The size reported after that depends on the machine, so
    // it is only checked to be above 0.
    SetDesktopSizeOverride(0, 0);
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &rect));
    EXPECT_GT(rect.right, 0);
}

} // namespace
