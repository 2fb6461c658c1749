// The play HUD as the data set's fonts and texts draw it: the inked boxes of its texts, from the
// stage title blinking over the level code to both settled in their corners, never overlap.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data_support.h"
#include "screen_boxes.h"
#include "foundation/image.h"
#include "foundation/png_reader.h"
#include "game/level/game_state.h"
#include "game/level/level_code.h"
#include "game/level/menu_texts.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/play/play_camera.h"
#include "game/play/play_frame_state.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_state.h"
#include "screens2d/image_font.h"
#include "screens2d/layer2d.h"

namespace {

// Where each glyph of a font strip holds ink: columns and rows within the glyph.
struct GlyphInk {
    int left = -1, right = -1, top = -1, bottom = -1;  // -1: no ink
};

// The game's six fonts loaded from the data set without a device, with the ink of every glyph.
class DataHud : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const ImageFontSource& source : g_ImageFontSources) {
            const std::string path = Resolve(source.path);
            Image image{};
            LoadPngFile(path.c_str(), &image, 0);
            ASSERT_NE(image.pixels, nullptr) << source.path;
            source.font->SetContext(nullptr);
            source.font->Load(path.c_str(), source.characters, source.firstSlot);
            std::vector<GlyphInk>& ink = s_Ink[source.font];
            ink.assign(IMAGE_FONT_MAX_CHARACTERS, GlyphInk{});
            for (int i = 0; i < (int)strlen(source.characters); i++) {
                const ImageFontGlyph& g = source.font->glyphs[i];
                GlyphInk& k = ink[i];
                for (int y = 0; y < image.height; y++)
                    for (int x = 0; x < g.width; x++) {
                        // Faint edge pixels and the loader's one-alpha markers are not ink.
                        if (image.pixels[((size_t)y * image.width + g.sourceX + x) * 4 + 3] < 64)
                            continue;
                        k.left = k.left < 0 ? x : std::min(k.left, x);
                        k.right = std::max(k.right, x);
                        k.top = k.top < 0 ? y : std::min(k.top, y);
                        k.bottom = std::max(k.bottom, y);
                    }
            }
            free(image.pixels);
        }
    }

    static void TearDownTestSuite()
    {
        for (const ImageFontSource& source : g_ImageFontSources)
            source.font->Release();
        s_Ink.clear();
    }

    // The play state the layout reads and the title's glide writes, put back after the test.
    struct Saved {
        Paddle paddle = g_Paddle;
        CLayer2D layer = g_Layer2D;
        float scroll = g_Scroll, span = g_ViewSpan, depth = g_ViewDepth, ux = g_UiScaleX, uy = g_UiScaleY;
        ScreenMetrics screen = g_Screen;
        int boss = g_Level.bossNumber, lives = g_Lives, set = g_CodeLevelSet, stage = g_ShownStage, score = g_Score;
        float timer = g_StageTitleTimer, blink = g_StageTitleBlink;
        float title[3] = {g_StageTitleX, g_StageTitleY, g_StageTitleScale};
        float code[3] = {g_LevelCodeX, g_LevelCodeY, g_LevelCodeScale};
        std::string stageTitle = g_StageTitle;
        // The tables a game started by an earlier test reads.
        std::vector<std::string> menuTexts =
            std::vector<std::string>(g_MenuTexts, g_MenuTexts + g_MenuTextCount);
    };

    void SetUp() override { m_Saved = Saved(); }

    void TearDown() override
    {
        const Saved& s = m_Saved;
        UseMenuTexts(s.menuTexts);
        g_Paddle = s.paddle, g_Layer2D = s.layer;
        g_Scroll = s.scroll, g_ViewSpan = s.span, g_ViewDepth = s.depth, g_UiScaleX = s.ux, g_UiScaleY = s.uy;
        g_Screen = s.screen;
        g_Level.bossNumber = s.boss, g_Lives = s.lives, g_CodeLevelSet = s.set, g_ShownStage = s.stage;
        g_Score = s.score;
        g_StageTitleTimer = s.timer, g_StageTitleBlink = s.blink;
        g_StageTitleX = s.title[0], g_StageTitleY = s.title[1], g_StageTitleScale = s.title[2];
        g_LevelCodeX = s.code[0], g_LevelCodeY = s.code[1], g_LevelCodeScale = s.code[2];
        snprintf(g_StageTitle, sizeof g_StageTitle, "%s", s.stageTitle.c_str());
    }

    Saved m_Saved;

    // The inked box of a text drawn with its top-left corner at (x, y), as CImageFont::DrawText
    // lays its glyphs out.
    static ScreenBox InkBox(CImageFont* font, const char* text, float x, float y, float scale)
    {
        ScreenBox box{0, 0, 0, 0, true};
        float pen = x;
        for (const char* c = text; *c; c++) {
            if (*c == ' ') {
                pen += (float)font->spaceWidth * scale;
                continue;
            }
            const int index = font->GetGlyphIndex((unsigned char)*c);
            const GlyphInk& k = s_Ink[font][index];
            if (k.left >= 0) {
                const ScreenBox glyph{pen + k.left * scale, y + k.top * scale, pen + (k.right + 1) * scale,
                    y + (k.bottom + 1) * scale, false};
                box = box.empty ? glyph
                                : ScreenBox{std::min(box.x0, glyph.x0), std::min(box.y0, glyph.y0),
                                      std::max(box.x1, glyph.x1), std::max(box.y1, glyph.y1), false};
            }
            pen += ((float)font->glyphs[index].width + (float)font->spacing) * scale;
        }
        return box;
    }

    static void UseMenuTexts(const std::vector<std::string>& entries)
    {
        for (int i = 0; i < g_MenuTextCount; i++) {
            free(g_MenuTexts[i]);
            g_MenuTexts[i] = nullptr;
        }
        g_MenuTextCount = 0;
        for (const std::string& e : entries) {
            g_MenuTexts[g_MenuTextCount] = (char*)calloc(MENU_TEXT_SIZE, 1);
            strncpy(g_MenuTexts[g_MenuTextCount++], e.c_str(), MENU_TEXT_SIZE - 1);
        }
    }

    static inline std::map<CImageFont*, std::vector<GlyphInk>> s_Ink;
};

// In each of the six fonts two words stand further apart than two letters of a word, whichever
// letters or digits end the one and begin the other: the gap between the inked columns of two
// glyphs, as the loader lays them out, with the space between them and without.
TEST_F(DataHud, EveryFontsSpaceIsWiderThanTheGapsBetweenItsLetters)
{
    for (const ImageFontSource& source : g_ImageFontSources) {
        const CImageFont& font = *source.font;
        int rightMost = 0, rightLeast = 1 << 20, leftMost = 0, leftLeast = 1 << 20;
        for (const char* c = source.characters; *c; c++) {
            if (!isalnum((unsigned char)*c))
                continue;
            const int index = font.GetGlyphIndex((unsigned char)*c);
            const GlyphInk& ink = s_Ink[source.font][index];
            ASSERT_GE(ink.left, 0) << source.path << ": " << *c << " has ink";
            const int right = font.glyphs[index].width - 1 - ink.right;
            rightMost = std::max(rightMost, right), rightLeast = std::min(rightLeast, right);
            leftMost = std::max(leftMost, ink.left), leftLeast = std::min(leftLeast, ink.left);
        }
        const int widestLetterGap = rightMost + font.spacing + leftMost;
        const int narrowestWordGap = rightLeast + font.spacing + font.spaceWidth + leftLeast;
        EXPECT_GT(narrowestWordGap, widestLetterGap) << source.path << ": a space of " << font.spaceWidth;
    }
}

// The white title and the level code while they blink in the middle and once they have settled
// in the top corners, and the HUD's labels: pairwise apart and on the screen, at the sizes players
// use. (While they glide to opposite corners the two cross for a few frames.) As they blink the
// code stands below the title with a band of background between them, a tenth of the code's
// height at least: boxes that merely touch read as one block.
TEST_F(DataHud, TextsNeverOverlapFromTheTitleToTheSettledCorners)
{
    const struct {
        int width, height;
    } screens[] = {{1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}, {2560, 1440}};
    for (const char* table : {"data/textes0.txt", "data/textes1.txt"}) {
        UseMenuTexts(MenuTexts(table));
        for (const auto& screen : screens) {
            for (int boss : {0, 3}) {
                for (int stage : {1, 12}) {
                    SCOPED_TRACE(std::string(table) + " " + std::to_string(screen.width) + "x" +
                                 std::to_string(screen.height) + " boss " + std::to_string(boss) + " stage " +
                                 std::to_string(stage));
                    SetUiScales(screen.width, screen.height);
                    g_Level.bossNumber = boss;
                    g_Paddle.x = 0.5f, g_Paddle.y = 3.8f, g_Paddle.shownWidth = 1.0f;
                    g_Scroll = 2.9f;
                    const PlayCameraView view = UpdatePlayCamera(false, 1.0f, screen.width, screen.height);
                    g_Layer2D.SetupView(view.originX, view.viewTop);
                    g_Lives = 3, g_CodeLevelSet = 0, g_ShownStage = stage, g_Score = 123456;
                    snprintf(g_StageTitle, sizeof g_StageTitle, "%s %d!", MenuText(27), stage);
                    HudText labels[HUD_LABEL_COUNT];
                    const int labelCount = HudLabels(labels);
                    ASSERT_EQ(labelCount, boss ? 5 : 4);
                    std::vector<std::pair<std::string, ScreenBox>> fixed;
                    for (int i = 0; i < labelCount; i++) {
                        const HudText& t = labels[i];
                        fixed.push_back({t.text, InkBox(t.font, t.text, t.x, t.y, t.scale)});
                    }
                    // As a level starts: 6 s of title, then the code blinks on for 25 s.
                    g_StageTitleTimer = 6.0f * 60, g_StageTitleBlink = 25.0f * 60;
                    const float titleWidth = (float)g_FontBig.GetTextWidth(g_StageTitle);
                    int failures = 0;
                    for (int frame = 0; frame < 2000 && failures == 0; frame++) {
                        const TitleFrame f = TakeTitleFrame(screen.width, screen.height, titleWidth);
                        // 6 s of title, then about 7 s of glide.
                        if (frame < 360 || frame >= 360 + 400) {
                            std::vector<std::pair<std::string, ScreenBox>> shown = fixed;
                            const ScreenBox title = InkBox(&g_FontBig, g_StageTitle,
                                f.titleX - titleWidth * f.titleScale / 2.0f, f.titleY, f.titleScale);
                            if (f.titleShown)
                                shown.push_back({g_StageTitle, title});
                            if (f.codeShown) {
                                const char* code = BuildLevelCode();
                                const float codeWidth = (float)g_FontBig.GetTextWidth(code);
                                const ScreenBox box = InkBox(&g_FontBig, code,
                                    f.codeX - codeWidth * f.codeScale / 2.0f, f.codeY, f.codeScale);
                                shown.push_back({code, box});
                                if (f.titleShown && f.blinking && box.y0 - title.y1 < 0.1f * (box.y1 - box.y0)) {
                                    failures++;
                                    ADD_FAILURE() << "frame " << frame << ": " << DescribeBox(code, box)
                                                  << " stands too close below " << DescribeBox(g_StageTitle, title);
                                }
                            }
                            failures += CountClashes(shown,
                                ScreenBox{0, 0, (float)screen.width, (float)screen.height, false},
                                "frame " + std::to_string(frame));
                        }
                        if (g_StageTitleTimer > 0.0f) g_StageTitleTimer -= 1.0f;
                        g_StageTitleBlink -= 1.0f;
                        if (g_StageTitleBlink < 50.0f) g_StageTitleBlink += 100.0f;
                    }
                }
            }
        }
    }
}

}  // namespace
