// Window classes and windows over SDL.
#include "platform/window_internal.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <memory>
#include <vector>

static const int CLASS_CAPACITY = 8;
// Room for 63 characters and the terminator; a longer name is stored cut.
static const int CLASS_NAME_CAPACITY = 64;

// Holds its own copy of the name, so the caller's string need not outlive the registration.
struct RegisteredClass {
    char name[CLASS_NAME_CAPACITY];
    WNDCLASSA description;
};

static RegisteredClass s_Classes[CLASS_CAPACITY];
static int s_ClassCount = 0;
// The desktop has no SDL window and no procedure and is not in s_Windows; the last value is
// isDesktop, which the functions below test to treat it apart.
static HWND__ s_Desktop = { nullptr, nullptr, 0, 0, false, true };
static HWND__* s_MainWindow = nullptr;
// Every window made, kept until the program ends: a destroyed window stays valid for a drawing
// context still bound to it, and a program (or test) that opens a window again must not lose the
// earlier one. Never destroyed, so no other object's destructor at exit sees a freed window.
static std::vector<std::unique_ptr<HWND__>>* const s_Windows = new std::vector<std::unique_ptr<HWND__>>;
// The two sizes are either both positive or both 0, so testing the width alone tells whether an
// override is set.
static int s_DesktopOverrideWidth = 0;
static int s_DesktopOverrideHeight = 0;
static int s_VideoState = 0; // 0 not tried, 1 ready, -1 failed

// Tries SDL only on the first call and remembers the outcome, so a failure is reported once and
// later callers get 0 at once. The hang-up handler is installed only after SDL has started.
int EnsureVideo()
{
    if (s_VideoState == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            s_VideoState = 1;
            CatchHangUp();
        } else {
            fprintf(stderr, "video: cannot start SDL video: %s\n", SDL_GetError());
            s_VideoState = -1;
        }
    }
    return s_VideoState == 1 ? 1 : 0;
}

HWND__* MainPlatformWindow() { return s_MainWindow; }

// A destroyed window still yields its SDL window, because a drawing context may be bound to it;
// callers that need a live window test destroyed themselves.
SDL_Window* SdlWindowOf(HWND window)
{
    if (window == nullptr || window->isDesktop) {
        return nullptr;
    }
    return window->sdlWindow;
}

static const RegisteredClass* FindClass(LPCSTR name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < s_ClassCount; i++) {
        // Class names match without regard to case, so names differing only in case count as
        // duplicates at registration.
        if (strcasecmp(s_Classes[i].name, name) == 0) {
            return &s_Classes[i];
        }
    }
    return nullptr;
}

WORD RegisterClassA(const WNDCLASSA* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr
        || s_ClassCount >= CLASS_CAPACITY || FindClass(windowClass->lpszClassName) != nullptr) {
        return 0;
    }
    RegisteredClass& entry = s_Classes[s_ClassCount++];
    snprintf(entry.name, sizeof(entry.name), "%s", windowClass->lpszClassName);
    entry.description = *windowClass;
    // The copied description still points at the caller's string, so it is turned to the entry's
    // own copy.
    entry.description.lpszClassName = entry.name;
    // The count has already grown, so the first class gets 0xC001; 0 stays free to mean failure.
    return (WORD)(0xC000 + s_ClassCount);
}

// Looks up the class, starts video if needed, then makes the SDL window hidden and records it. The
// newest window becomes the one that receives SDL's events. The window procedure is not called
// from here, so no WM_CREATE arrives.
HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
    HWND, HMENU, HINSTANCE, LPVOID)
{
    const RegisteredClass* const windowClass = FindClass(className);
    if (windowClass == nullptr) {
        fprintf(stderr, "CreateWindowExA: window class \"%s\" is not registered\n", className ? className : "");
        return nullptr;
    }
    if (!EnsureVideo()) {
        return nullptr;
    }
    // If either size is unusable both are replaced, so the window never mixes a given side with a
    // default one.
    if (width <= 0 || height <= 0) {
        width = 640;
        height = 480;
    }
    // The surface is made ready for an OpenGL context with depth and stencil, which the
    // Direct3D device draws through.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // SDL reads these attributes while it creates an OpenGL window, so they must be set before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    if (style & WS_POPUP) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    SDL_Window* sdlWindow = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
    if (sdlWindow == nullptr) {
        // A second try without OpenGL, so that a system lacking a suitable surface still gets a
        // window.
        sdlWindow = SDL_CreateWindow(title ? title : "", x, y, width, height, flags & ~(Uint32)SDL_WINDOW_OPENGL);
    }
    if (sdlWindow == nullptr) {
        fprintf(stderr, "CreateWindowExA: cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    // The list owns the record. Growing the list moves only the owning pointers, so handles given
    // out earlier stay valid.
    s_Windows->push_back(std::unique_ptr<HWND__>(
        new HWND__{ sdlWindow, windowClass->description.lpfnWndProc, width, height, false, false }));
    HWND__* const window = s_Windows->back().get();
    s_MainWindow = window;
    if (style & WS_VISIBLE) {
        SDL_ShowWindow(sdlWindow);
    }
    return window;
}

// The result is the earlier visibility, not success: FALSE comes back for a window that was hidden
// as well as for a bad or destroyed handle.
BOOL ShowWindow(HWND window, int showCommand)
{
    SDL_Window* const sdlWindow = SdlWindowOf(window);
    if (sdlWindow == nullptr || window->destroyed) {
        return FALSE;
    }
    const BOOL wasVisible = (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    if (showCommand == SW_HIDE) {
        SDL_HideWindow(sdlWindow);
    } else {
        SDL_ShowWindow(sdlWindow);
        if (showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINIMIZED) {
            SDL_MinimizeWindow(sdlWindow);
        } else if (showCommand == SW_MAXIMIZE) {
            SDL_MaximizeWindow(sdlWindow);
        }
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window) { return SdlWindowOf(window) != nullptr ? TRUE : FALSE; }

BOOL IsWindow(HWND window)
{
    return window != nullptr && (window->isDesktop || !window->destroyed) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND window)
{
    if (SdlWindowOf(window) == nullptr || window->destroyed) {
        return FALSE;
    }
    if (window->procedure != nullptr) {
        // The procedure runs before the window is marked, so while handling WM_DESTROY it can
        // still ask for the client size, and IsWindow is still true.
        window->procedure(window, WM_DESTROY, 0, 0);
    }
    // The SDL window stays allocated (hidden) so that a drawing context bound to it stays
    // valid while the program winds down.
    window->destroyed = true;
    SDL_HideWindow(window->sdlWindow);
    return TRUE;
}

HWND GetDesktopWindow() { return &s_Desktop; }

void SetDesktopSizeOverride(int width, int height)
{
    // Unless both sizes are positive both become 0, which hands the desktop back to the display.
    s_DesktopOverrideWidth = width > 0 && height > 0 ? width : 0;
    s_DesktopOverrideHeight = width > 0 && height > 0 ? height : 0;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (window == nullptr || rect == nullptr) {
        return FALSE;
    }
    rect->left = 0;
    rect->top = 0;
    if (window->isDesktop) {
        int width = s_DesktopOverrideWidth;
        int height = s_DesktopOverrideHeight;
        SDL_DisplayMode mode;
        // With an override set the first test fails, so video is not started just to learn the
        // desktop size.
        if (width == 0 && EnsureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            width = mode.w;
            height = mode.h;
        }
        if (width == 0) {
            fprintf(stderr, "GetClientRect: desktop size unknown, using 1024 x 768\n");
            width = 1024;
            height = 768;
        }
        rect->right = width;
        rect->bottom = height;
        return TRUE;
    }
    if (window->destroyed) {
        return FALSE;
    }
    // The sizes from creation are only starting values; SDL replaces them with the current ones,
    // so a resized window is reported correctly.
    int width = window->width;
    int height = window->height;
    SDL_GetWindowSize(window->sdlWindow, &width, &height);
    rect->right = width;
    rect->bottom = height;
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE) {
        // The window's own procedure is entered again from here, this time with WM_DESTROY.
        DestroyWindow(window);
    }
    return 0;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == nullptr || window->isDesktop || window->destroyed || window->procedure == nullptr) {
        return 0;
    }
    return window->procedure(window, message, wParam, lParam);
}

HGDIOBJ GetStockObject(int object)
{
    // Stock objects are only handed back to RegisterClassA, which ignores the background; a
    // distinct non-null value per object is enough.
    if (object < 0 || object > 20) {
        return nullptr;
    }
    // The offset keeps object 0, WHITE_BRUSH, from becoming null; BLACK_BRUSH gives 0x1004. The
    // value is only a token and must not be dereferenced.
    return (HGDIOBJ)(intptr_t)(0x1000 + object);
}
