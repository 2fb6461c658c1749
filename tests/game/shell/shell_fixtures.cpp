/*
 * Sets up what the shell tests run on: files in the working folder, a window with a device, a
 * clock, input and a child process with fewer rights. Most paths are relative, so a test enters
 * its folder first and writes its files there. Input takes two ways: the Push functions queue SDL
 * events that wait until the program reads its queue, while SendButtonAtPointer calls the window
 * procedure at once. The working folder, g_Input, g_RenderContext and the clock source belong to
 * the whole process and carry over from one test to the next.
 */
#include "shell_fixtures.h"
#include "save_kinds.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <cstring>

#include "foundation/image.h"
#include "foundation/png_writer.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/window_input.h"
#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"

#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/special_files.h"

void WriteTextFile(const std::string& path, const std::string& text)
{
    // Makes a folder for each prefix that ends before a slash: "data/gfx/a.png" gives "data", then
    // "data/gfx". Results are ignored since a folder may exist already; a real failure shows when
    // the file is opened.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    FILE* file = fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this function, and the calling test goes on unless it checks for
    // itself.
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

std::string ReadTextFile(const std::string& path)
{
    // A file that is absent or unreadable gives a text of its own, so a comparison fails with a
    // clear message and is not mistaken for an empty file.
    return access(path.c_str(), R_OK) == 0 ? ReadWholeFile(path) : "<missing>";
}

std::string MenuTextFile(const std::string& prefix, int count)
{
    std::string text;
    // Entries count from zero, so "Player" is the 59th line of the file; a count of 58 or less has
    // no such line.
    for (int i = 0; i < count; i++)
        text += i == 58 ? "\"Player\"\n" : "\"" + prefix + " " + std::to_string(i) + "\"\n";
    return text + "\"END\"\n";
}

void WriteMainScript()
{
    WriteTextFile("data/scripts/scriptprincipal.txt",
        "FONDS\n{\n\tNBRE=2\n\tFICHIER=\"data/scripts/fonds/fond\"\n}\nDOSSIERS\n{\n\tDOSSIER1=\"niveaux\"\n}\n");
    // This path starts with the FICHIER value of the script above, and the level's folder is its
    // DOSSIER1, so they have to change together.
    WriteTextFile("data/scripts/fonds/fond12.txt", "FOND\n{\n\tNBRE=1\n\tTEXTURE:0\n\t{\n\t\tFICHIER=\"data/t.png\"\n\t}\n}\n");
    WriteTextFile("data/niveaux/niveau1.niv", "");
}

void EnterNewFolder(const std::string& name)
{
    // An existing folder is accepted and entered with whatever files it still holds; only a
    // failing chdir fails the test.
    mkdir(name.c_str(), 0755);
    ASSERT_EQ(chdir(name.c_str()), 0);
}

namespace {
// The counter is not reset when a new step is chosen, so this clock never runs backwards between
// tests. The step is added before the value is returned: from zero, a step of 17000 reads 17000,
// then 34000, 17 ms apart.
long long s_SteppingCounter = 0;
long long s_SteppingStep = 0;
int64_t ReadSteppingClock(void*)
{
    s_SteppingCounter += s_SteppingStep;
    return s_SteppingCounter;
}
} // namespace

void UseSteppingClock(long long countsPerRead)
{
    s_SteppingStep = countsPerRead;
    const ClockSource source{ ReadSteppingClock, 1000000, nullptr };
    SetClockSource(&source);
}

void ResetShellInput()
{
    // The whole record is cleared first; done later, this would wipe the pointer's place again.
    g_Input = InputState {};
    GetCursorPos(&g_Input.cursorPos);
    g_Input.mouseX = g_Input.cursorPos.x;
    g_Input.mouseY = g_Input.cursorPos.y;
}

void SendButtonAtPointer(UINT message)
{
    // The place is packed as x in the low 16 bits and y in the high 16, so (100, 50) travels as
    // 0x00320064.
    WindowProc(nullptr, message, 0, MAKELPARAM(g_Input.mouseX, g_Input.mouseY));
}

void OpenShellDevice(int width, int height)
{
    // Set on every call, ahead of the early return. That return skips all the settings further
    // down, so a render state changed by an earlier test stays changed.
    SetDesktopSizeOverride(width, height);
    // A test that asks again keeps the device it has: on the main window, at this size.
    if (g_RenderContext.device != nullptr && g_RenderContext.width == width && g_RenderContext.height == height
        && g_MainWindow != nullptr && IsWindow(g_MainWindow) && g_RenderContext.window == g_MainWindow)
        return;
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    g_RenderContext.window = g_MainWindow;
    g_RenderContext.stencilEnabled = 0;
    // Render-target textures as start-up asks for them (the end title's bloom draws into them).
    g_RenderContext.SetState(8, 42);
    g_RenderContext.SetRenderTargetBaseSize(128);
    ASSERT_EQ(g_RenderContext.InitDevice(width, height, 0), 1);
    g_RenderContext.SetState(27, 0); // screen quads drawn at once, as start-up leaves them
    g_RenderContext.SetFullViewport();
}

void PushShellKey(int scancode, bool release)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = (SDL_Scancode)scancode;
    event.key.state = SDL_PRESSED;
    // SDL copies the event into its queue, so the same struct can be altered and pushed again for
    // the release. Only the scancode is filled in; the key symbol stays zero.
    SDL_PushEvent(&event);
    if (release) {
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        SDL_PushEvent(&event);
    }
}

void PushShellClose()
{
    SDL_Event close = {};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
}

void PushShellClick(int x, int y)
{
    // No motion event is queued, so the place of the click comes from the button events alone.
    SDL_Event event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

void WriteSolidPicture(const std::string& path, int width, int height, int r, int g, int b, int a)
{
    // Writing and removing an empty neighbour file is just a way to have WriteTextFile make the
    // folders.
    WriteTextFile(path + ".keep", "");
    remove((path + ".keep").c_str());
    Image image = {};
    image.width = width;
    image.height = height;
    image.hasAlpha = 1;
    image.pixels = static_cast<uint8_t*>(calloc((size_t)width * height, 4));
    for (int i = 0; i < width * height; i++) {
        image.pixels[i * 4] = (uint8_t)r;
        image.pixels[i * 4 + 1] = (uint8_t)g;
        image.pixels[i * 4 + 2] = (uint8_t)b;
        image.pixels[i * 4 + 3] = (uint8_t)a;
    }
    SavePngFile(path.c_str(), &image, 0);
    free(image.pixels);
}

void WriteFontStrip(const char* path, const char* characters, uint8_t r, uint8_t g, uint8_t b)
{
    // Seven columns a character, so "ABC" gives a strip of 21 x 24. The length is in bytes, which
    // means one byte for each character.
    const int count = (int)strlen(characters);
    const int width = count * 7, height = 24;
    Image image = {};
    image.width = width;
    image.height = height;
    image.hasAlpha = 1;
    image.pixels = static_cast<uint8_t*>(calloc((size_t)width * height, 4));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Columns 6, 13, 20 and so on keep their zeroed pixels, alpha included, and so part
            // the characters.
            if (x % 7 == 6)
                continue;
            uint8_t* p = image.pixels + ((size_t)y * width + x) * 4;
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    }
    SavePngFile(path, &image, 0);
    free(image.pixels);
}

void WriteMenuFontStrips()
{
    // WriteFontStrip makes no folders itself, so this one has to exist before the first strip is
    // saved.
    WriteTextFile("data/gfx/fontes/.keep", "");
    for (int i = 0; i < 6; i++) {
        const ImageFontSource& source = g_ImageFontSources[i];
        // A source without a character list gets the 26 capitals, a strip 182 pixels wide.
        const char* characters = source.characters ? source.characters : "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        const bool hover = source.font == &g_FontMenu1;
        WriteFontStrip(source.path, characters, hover ? 0 : 255, hover ? 255 : 0, 0);
    }
}

void AsPlayer(const std::function<void(const std::string& folder)>& checks,
    const std::function<void(const std::string& folder)>& asRoot)
{
    // A writable array, since mkdtemp puts the final name in place of the X's.
    char folder[] = "/tmp/ruvex-player-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const bool root = geteuid() == 0;
    const uid_t nobody = 65534;
    if (root) {
        ASSERT_EQ(chown(folder, nobody, nobody), 0);
    }
    // Text still buffered at the fork would be copied into the child and printed twice.
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Runs before the change of folder and rights, so relative paths here still start from the
        // test's own folder.
        if (asRoot)
            asRoot(folder);
        // The user id goes last: once root is given up, the groups can no longer be changed. Exit
        // code 2 marks a failed preparation, 1 a failed check.
        if (chdir(folder) != 0 ||
            (root && (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                         setresuid(nobody, nobody, nobody) != 0)))
            _exit(2);
        checks(folder);
        // _exit flushes no streams and runs no exit handlers, so the child's messages are flushed
        // by hand and the parent's clean-up is not run twice.
        fflush(stdout);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    ExpectChildPassed(child, "the checks as a player");
    // With an error code, a folder that can't be removed throws no exception and leaves the result
    // alone.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
