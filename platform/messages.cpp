// The message queue and the conversion of SDL events into messages.
#include "platform/messages.h"

#include <csignal>
#include <cstdio>
#include <deque>

#include "platform/clock.h"
#include "platform/input_queue.h"
#include "platform/key_table.h"
#include "platform/window_internal.h"

static const int HTCLIENT = 1;
static const DWORD KEY_REPEAT_COUNT = 0xFFFFu;
static const DWORD KEY_PREVIOUSLY_DOWN = 1u << 30;
static const DWORD KEY_RELEASED = 1u << 31;

static std::deque<MSG> s_Queue;
static bool s_QuitPosted = false;
static int s_QuitCode = 0;
static bool s_CloseQueued = false;
static POINT s_Cursor = { 0, 0 };
static bool s_WarpExpected = false;
static POINT s_WarpTarget = { 0, 0 };
static WPARAM s_ButtonFlags = 0;

POINT TrackedCursorPosition() { return s_Cursor; }

void SetTrackedCursorPosition(int x, int y) { s_Cursor = { x, y }; }

void ExpectWarpMotion(int x, int y)
{
    s_WarpExpected = true;
    s_WarpTarget = { x, y };
}

static MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG made;
    made.hwnd = window;
    made.message = message;
    made.wParam = wParam;
    made.lParam = lParam;
    made.time = GetTickCount();
    made.pt = s_Cursor;
    return made;
}

void QueueMouseMove(int x, int y)
{
    HWND__* const window = MainPlatformWindow();
    if (window == nullptr || window->destroyed) {
        return;
    }
    const LPARAM position = MAKELPARAM(x, y);
    if (!s_Queue.empty() && s_Queue.back().message == WM_MOUSEMOVE && s_Queue.back().hwnd == window) {
        s_Queue.back().lParam = position;
        s_Queue.back().wParam = s_ButtonFlags;
        s_Queue.back().pt = s_Cursor;
        return;
    }
    s_Queue.push_back(MakeMessage(window, WM_MOUSEMOVE, s_ButtonFlags, position));
}

static bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// A key's repeat adds to the repeat count of its key-down still waiting in the queue, as the
// system does, instead of queuing a message of its own: the game takes one message a frame, so
// on a slow frame a held key's repeats would otherwise pile up ahead of every later click or
// key. Only the latest queued message about that key takes the repeat, and only when it is a
// key-down of the same kind (a repeat after Alt went down is a new WM_SYSKEYDOWN).
static bool FoldKeyRepeat(HWND window, UINT message, WPARAM virtualKey)
{
    for (auto it = s_Queue.rbegin(); it != s_Queue.rend(); ++it) {
        if (it->hwnd != window || !IsKeyMessage(it->message) || it->wParam != virtualKey) {
            continue;
        }
        if (it->message != message) {
            return false;
        }
        const DWORD flags = (DWORD)it->lParam;
        const DWORD count = flags & KEY_REPEAT_COUNT;
        if (count < KEY_REPEAT_COUNT) {
            it->lParam = (LPARAM)((flags & ~KEY_REPEAT_COUNT) | (count + 1));
        }
        return true;
    }
    return false;
}

static void QueueKey(HWND window, const SDL_KeyboardEvent& key)
{
    const int virtualKey = VirtualKeyFromScancode(key.keysym.scancode);
    if (virtualKey == 0) {
        return;
    }
    const bool down = key.type == SDL_KEYDOWN;
    const bool system = virtualKey == VK_MENU || virtualKey == VK_F10 || (key.keysym.mod & KMOD_ALT) != 0;
    UINT message;
    if (system) {
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    } else {
        message = down ? WM_KEYDOWN : WM_KEYUP;
    }
    if (down && key.repeat && FoldKeyRepeat(window, message, (WPARAM)virtualKey)) {
        return;
    }
    DWORD flags = 1; // repeat count
    if (!down) {
        flags |= KEY_PREVIOUSLY_DOWN | KEY_RELEASED;
    } else if (key.repeat) {
        flags |= KEY_PREVIOUSLY_DOWN;
    }
    s_Queue.push_back(MakeMessage(window, message, (WPARAM)virtualKey, (LPARAM)flags));
}

static void QueueButton(HWND window, const SDL_MouseButtonEvent& button)
{
    static const struct {
        Uint8 button;
        WPARAM flag;
        UINT down;
        UINT up;
    } BUTTONS[] = {
        { SDL_BUTTON_LEFT, MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP },
        { SDL_BUTTON_RIGHT, MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP },
        { SDL_BUTTON_MIDDLE, MK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP },
    };
    if (button.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    s_Cursor = { button.x, button.y };
    for (const auto& entry : BUTTONS) {
        if (entry.button != button.button) {
            continue;
        }
        const bool down = button.type == SDL_MOUSEBUTTONDOWN;
        if (down) {
            s_ButtonFlags |= entry.flag;
        } else {
            s_ButtonFlags &= ~entry.flag;
        }
        s_Queue.push_back(MakeMessage(window, down ? entry.down : entry.up, s_ButtonFlags, MAKELPARAM(button.x, button.y)));
    }
}

static void QueueWheel(HWND window, const SDL_MouseWheelEvent& wheel)
{
    if (wheel.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    int steps = wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        steps = -steps;
    }
    if (steps == 0) {
        return;
    }
    // Positive deltas are steps away from the user, 120 per step.
    const int delta = steps * WHEEL_DELTA;
    const WPARAM wParam = MAKEWPARAM(s_ButtonFlags, (WORD)(short)delta);
    s_Queue.push_back(MakeMessage(window, WM_MOUSEWHEEL, wParam, MAKELPARAM(s_Cursor.x, s_Cursor.y)));
}

static void QueueClose(HWND window)
{
    if (!s_CloseQueued) {
        s_CloseQueued = true;
        s_Queue.push_back(MakeMessage(window, WM_CLOSE, 0, 0));
    }
}

// A hang-up (the terminal the game was started from closed) asks the window to close, as SDL
// hands in an interrupt or a termination: the game then ends through its quit and saves. Without
// it the signal's default action ended the process without its exit saves.
static volatile sig_atomic_t s_HangUp = 0;

static void OnHangUp(int)
{
    s_HangUp = 1;
}

// A closing signal restarts the system call it arrives in: without it a blocking call in flight
// on any thread (a socket call of the score submitter, a file read) failed with EINTR because the
// player closed the game. SDL installs its interrupt and termination handlers with the default
// action's flags, which have no restart: they get it here, their handler kept.
static void RestartCallsAfter(int signal)
{
    struct sigaction current = {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN
        || (current.sa_flags & SA_RESTART) != 0) {
        return;
    }
    current.sa_flags |= SA_RESTART;
    sigaction(signal, &current, nullptr);
}

void CatchHangUp()
{
    RestartCallsAfter(SIGINT);
    RestartCallsAfter(SIGTERM);
    // A hang-up ignored by whoever started the game (nohup) stays ignored, and a handler of the
    // program's own stays.
    struct sigaction current = {};
    if (sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = OnHangUp;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

static void ConvertEvent(HWND__* window, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        QueueClose(window);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            QueueClose(window);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED
            || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Activation is sent straight to the window procedure, as the system does.
            const BOOL active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            SendMessageA(window, WM_ACTIVATEAPP, (WPARAM)active, 0);
            SendMessageA(window, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        QueueKey(window, event.key);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            break;
        }
        if (s_WarpExpected && event.motion.x == s_WarpTarget.x && event.motion.y == s_WarpTarget.y) {
            s_WarpExpected = false;
            break;
        }
        s_Cursor = { event.motion.x, event.motion.y };
        QueueMouseMove(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        QueueButton(window, event.button);
        break;
    case SDL_MOUSEWHEEL:
        QueueWheel(window, event.wheel);
        break;
    default:
        break;
    }
}

// Converts every SDL event waiting into messages for the main window.
static void ConvertPendingEvents()
{
    HWND__* const window = MainPlatformWindow();
    if (window == nullptr || window->destroyed || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    if (s_HangUp) {
        s_HangUp = 0;
        QueueClose(window);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ConvertEvent(window, event);
    }
}

static bool Matches(const MSG& message, HWND window, UINT minimum, UINT maximum)
{
    if (window != nullptr && message.hwnd != window) {
        return false;
    }
    if (minimum == 0 && maximum == 0) {
        return true;
    }
    return message.message >= minimum && message.message <= maximum;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT minimum, UINT maximum, UINT removal)
{
    ConvertPendingEvents();
    for (auto it = s_Queue.begin(); it != s_Queue.end(); ++it) {
        if (!Matches(*it, window, minimum, maximum)) {
            continue;
        }
        const MSG found = *it;
        if (removal & PM_REMOVE) {
            s_Queue.erase(it);
            if (found.message == WM_CLOSE) {
                s_CloseQueued = false;
            }
        }
        if (message != nullptr) {
            *message = found;
        }
        return TRUE;
    }
    const bool quitQualifies = (minimum == 0 && maximum == 0) || (WM_QUIT >= minimum && WM_QUIT <= maximum);
    if (s_QuitPosted && quitQualifies) {
        if (message != nullptr) {
            *message = MakeMessage(nullptr, WM_QUIT, (WPARAM)s_QuitCode, 0);
        }
        if (removal & PM_REMOVE) {
            s_QuitPosted = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT minimum, UINT maximum)
{
    MSG taken;
    for (;;) {
        if (PeekMessageA(&taken, window, minimum, maximum, PM_REMOVE)) {
            break;
        }
        HWND__* const main = MainPlatformWindow();
        if (main == nullptr || main->destroyed || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            fprintf(stderr, "GetMessageA: no message can arrive (no window)\n");
            return -1;
        }
        SDL_WaitEventTimeout(nullptr, 10);
    }
    if (message != nullptr) {
        *message = taken;
    }
    return taken.message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* message)
{
    if (message == nullptr || message->hwnd == nullptr) {
        return 0;
    }
    // The system asks the window for its cursor before each mouse move or click.
    const UINT kind = message->message;
    if (kind >= WM_MOUSEMOVE && kind <= WM_MBUTTONUP) {
        SendMessageA(message->hwnd, WM_SETCURSOR, (WPARAM)message->hwnd, MAKELPARAM(HTCLIENT, kind));
    }
    return SendMessageA(message->hwnd, kind, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    s_Queue.push_back(MakeMessage(window, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    s_QuitPosted = true;
    s_QuitCode = exitCode;
}

void ClearMessageQueue()
{
    ConvertPendingEvents();
    // Events that found no window to become messages for would reach the next window opened.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    s_Queue.clear();
    s_QuitPosted = false;
    s_QuitCode = 0;
    s_CloseQueued = false;
}

void QueueHeldKeyPresses(int scancode, int count)
{
    // Each a press of its own: repeats would fold into the first key-down, and the callers want
    // as many key-downs as a held key gives a game that takes each repeat as it comes.
    for (int i = 0; i < count; i++) {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        SDL_PushEvent(&event);
    }
}

void QueueMouseMotion(int x, int y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

int PendingMessageCount()
{
    ConvertPendingEvents();
    return (int)s_Queue.size() + (s_QuitPosted ? 1 : 0);
}
