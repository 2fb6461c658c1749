/*
 * Gives each test a real game running on a generated data folder and plays it through its own
 * window. SetUp writes the data first and then starts the game, since start-up runs on those
 * files. Clicks move the cursor, let waiting messages drain, then post a button press and run one
 * main-loop pass, so tests can count passes exactly. Results come back through game globals,
 * through the texts seen by a font observer, or through a screenshot read back from disk.
 */
#include "screen_fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/image.h"
#include "foundation/png_writer.h"
#include "game/level/game_config.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "shell_fixtures.h"

void WritePlainPng(const char* path, int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    // The empty neighbour file is written first so that the picture's folders exist when
    // SavePngFile runs.
    WriteTextFile(std::string(path) + ".keep", "");
    Image image = {};
    image.width = width;
    image.height = height;
    image.hasAlpha = 1;
    image.pixels = static_cast<uint8_t*>(malloc((size_t)width * height * 4));
    for (int i = 0; i < width * height; i++) {
        uint8_t* p = image.pixels + (size_t)i * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
    SavePngFile(path, &image, 0);
    free(image.pixels);
}

namespace {

// A tetrahedron in the simple mesh layout.
void WriteTinyMesh(const char* path)
{
    // The file is 146 bytes: 6 tag characters, three 4-byte integers, 4 vertices of five floats
    // and 4 faces of three indices. The two 4s written below must agree with the row counts of p
    // and faces.
    std::vector<uint8_t> bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++)
            bytes.push_back((uint8_t)(v >> (8 * i)));
    };
    auto f32 = [&](float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        u32(v);
    };
    for (char c : std::string("3Dv1.0"))
        bytes.push_back((uint8_t)c);
    u32(1);
    u32(4);
    u32(4);
    const float p[4][3] = { { 0, 0.05f, 0 }, { -0.05f, -0.05f, 0.05f }, { 0.05f, -0.05f, 0.05f }, { 0, -0.05f, -0.05f } };
    for (const auto& v : p) {
        f32(v[0]), f32(v[1]), f32(v[2]), f32(0), f32(0);
    }
    const uint32_t faces[4][3] = { { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 1 }, { 1, 3, 2 } };
    for (const auto& f : faces) {
        u32(f[0]), u32(f[1]), u32(f[2]);
    }
    // Building the string from a range keeps the zero bytes, which a C string would end at.
    WriteTextFile(path, std::string(bytes.begin(), bytes.end()));
}

} // namespace

std::string ScreenMenuTexts(const std::string& prefix)
{
    std::string text;
    for (int i = 0; i < 96; i++)
        text += i == 58 ? "\"Player\"\n" : "\"" + prefix + " " + std::to_string(i) + "\"\n";
    return text + "\"" + prefix + " credits\"\n\"*" + prefix + " team\"\n\"" + prefix + " thanks\"\n\"END\"\n";
}

bool ScreenCapture::Load(const std::string& path)
{
    bytes = ReadTextFile(path);
    if (bytes.size() < 18)
        return false;
    // Both sizes are stored low byte first. The casts stop a byte above 127 from being
    // sign-extended: 960 is stored as 192 and 3, giving 192 + 3 * 256.
    width = (uint8_t)bytes[12] | (uint8_t)bytes[13] << 8;
    height = (uint8_t)bytes[14] | (uint8_t)bytes[15] << 8;
    // Only an exact length passes, so a truncated capture fails: 960 x 540 needs 18 + 1555200
    // bytes.
    return bytes.size() == 18u + (size_t)width * height * 3;
}

void ScreenCapture::Pixel(int x, int y, int* r, int* g, int* b) const
{
    // Rows are stored bottom first and colours as blue, green, red. In a picture 540 high, y = 539
    // is the row right after the 18-byte header. The caller keeps x and y inside a loaded picture.
    const size_t at = 18 + ((size_t)(height - 1 - y) * width + x) * 3;
    *b = (uint8_t)bytes[at], *g = (uint8_t)bytes[at + 1], *r = (uint8_t)bytes[at + 2];
}

int ScreenCapture::CountColour(int x0, int y0, int x1, int y1, int channel) const
{
    int count = 0;
    // The right and bottom edges are excluded, so adjoining rectangles count no pixel twice.
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            int c[3];
            Pixel(x, y, &c[0], &c[1], &c[2]);
            if (c[channel] > 180 && c[(channel + 1) % 3] < 80 && c[(channel + 2) % 3] < 80)
                count++;
        }
    }
    return count;
}

void ShellScreenTest::WriteDataTree()
{
    EnterNewFolder("screens");
    WriteTextFile("data/textes0.txt", ScreenMenuTexts("Item"));
    WriteTextFile("data/textes1.txt", ScreenMenuTexts("Other"));
    if (helpLines.empty()) {
        for (int i = 0; i < 40; i++)
            helpLines += "Line " + std::to_string(i) + "\n";
    }
    WriteTextFile("data/aide0.txt", helpLines + "END\n");
    WriteTextFile("data/aide1.txt", "HILFE\nEND\n");
    WriteTextFile("data/scripts/languages.txt", "2\nEnglish\nFrench\n");
    WriteTextFile("repertoire.ini", "[Path]\nGamePath=userdata/\n");
    WriteMainScript();
    WriteMenuFontStrips();
    WritePlainPng("data/gfx/keyboard_off.png", 100, 50, 255, 0, 0);
    WritePlainPng("data/gfx/keyboard_on.png", 100, 50, 0, 255, 0);
    for (const char* name : { "data/3d/gems.3d", "data/3d/bonus.3d", "data/3d/malus.3d" })
        WriteTinyMesh(name);
    char path[64];
    // Eighteen bonus and thirteen malus pictures cover the help lines &00 to &17 and #00 to #12.
    for (int n = 1; n <= 18; n++) {
        snprintf(path, sizeof path, "data/gfx/bonus/bonus%d.png", n);
        WritePlainPng(path, 8, 8, 0, 0, 255);
    }
    for (int n = 1; n <= 13; n++) {
        snprintf(path, sizeof path, "data/gfx/malus/malus%d.png", n);
        WritePlainPng(path, 8, 8, 0, 0, 255);
    }
    for (int n = 1; n <= 5; n++) {
        snprintf(path, sizeof path, "data/gfx/gems/gems%d.png", n);
        // Gems are larger than the other pictures because the help screen refuses an 8 x 8 one as
        // too small.
        WritePlainPng(path, 64, 64, 0, 0, 255);
    }
}

void ShellScreenTest::StartGame()
{
    g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
    ResetShellInput(); // a restart within a test is a new run too
    SetDesktopSizeOverride(desktopWidth, desktopHeight);
    // A restart keeps the window: the program opens it once. A test is a run of its own, at the
    // size set above, whatever window an earlier test left.
    if (!windowOpened || !IsWindow(g_MainWindow)) {
        ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
        windowOpened = true;
    }
    // Start-up runs the timed intro: a clock that moves 10 s a read ends it in a few frames.
    UseSteppingClock(10000000);
    ASSERT_EQ(GameStartup(), 1);
    // The clock changes only after start-up, which needs the fast one to get through the intro.
    UseManualClock(1000000, 1);
    shutDown = false;
}

void ShellScreenTest::SetUp()
{
    WriteDataTree();
    StartGame();
}

void ShellScreenTest::TearDown()
{
    // A test that has already shut the game down sets shutDown, so it isn't shut down twice.
    if (!shutDown) {
        g_ExitCode = 1;
        GameShutdown();
    }
}

void ShellScreenTest::Pass()
{
    GameRunPass();
}

// The observer lambda captures nothing, so it collects its texts here.
static std::vector<DrawnText> g_DrawnTexts;

std::vector<DrawnText> ShellScreenTest::PassDrawingTexts()
{
    g_DrawnTexts.clear();
    g_ImageFontTextObserver = [](const ImageFontTextDraw& draw) {
        g_DrawnTexts.push_back(
            DrawnText { draw.font, draw.text, draw.x, draw.y, draw.width, draw.height, draw.r, draw.g, draw.b });
    };
    Pass();
    // No observer remains after the call, not even one a test had installed before it.
    g_ImageFontTextObserver = nullptr;
    return g_DrawnTexts;
}

void ShellScreenTest::Drain()
{
    MSG message;
    // PM_NOREMOVE only looks; the pass itself takes the message. An empty queue runs no pass, and
    // the limit ends the loop if passes keep producing messages.
    for (int n = 0; n < 10 && PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE); n++)
        Pass();
}

void ShellScreenTest::MoveTo(int x, int y)
{
    SetCursorPos(x, y);
    Drain();
    ASSERT_EQ(g_Input.mouseX, x);
    ASSERT_EQ(g_Input.mouseY, y);
}

void ShellScreenTest::PostAndPass(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Older messages go first, so the single pass below acts on the one posted here.
    Drain();
    PostMessageA(g_MainWindow, message, wParam, lParam);
    Pass();
}

void ShellScreenTest::ClickAt(int x, int y)
{
    MoveTo(x, y);
    PostAndPass(WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    // The release is only queued; a later pass or Drain takes it, so the caller sees the state
    // right after the press.
    PostMessageA(g_MainWindow, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void ShellScreenTest::RightClickAt(int x, int y)
{
    MoveTo(x, y);
    PostAndPass(WM_RBUTTONDOWN, 0, MAKELPARAM(x, y));
    PostMessageA(g_MainWindow, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
}

void ShellScreenTest::ItemCentre(const char* text, float centreX, float y, int* x, int* itemY)
{
    // The box is measured with the menu font and current scale, so the game must be started first.
    const MenuItemBox box =
        MenuItemLayout(centreX, g_FontMenu0.GetTextWidth(text), y, g_UiScaleX, g_FontMenu0.imageHeight);
    *x = (int)box.centreX;
    *itemY = (int)((box.top + box.bottom) / 2);
}

void ShellScreenTest::ClickItem(const char* text, float y)
{
    ClickItemCentredAt(text, (float)(g_RenderContext.width / 2), y);
}

void ShellScreenTest::ClickItemCentredAt(const char* text, float centreX, float y)
{
    int x, itemY;
    ItemCentre(text, centreX, y, &x, &itemY);
    ClickAt(x, itemY);
}

ScreenCapture ShellScreenTest::Capture()
{
    g_Input.keyDown[VK_F9] = 1;
    Pass();
    char name[64];
    // The number has to keep step with the files the game writes, so a test takes its captures
    // through this method.
    snprintf(name, sizeof name, "screenshot%04d.tga", captures++);
    ScreenCapture capture;
    EXPECT_TRUE(capture.Load(std::string(g_CapturesFolder) + name));
    return capture;
}
