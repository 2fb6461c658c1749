// What a player sees, checked on the pictures of the tour of the game (ruvex_screens, run on the
// generated data set before these tests) and on the places the tour projected from the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "data_fonts.h"
#include "foundation/image.h"
#include "foundation/png_reader.h"
#include "picture_measures.h"
#include "platform/gcc_false_positives.h"
#include "shot_files.h"

namespace {

const std::string SCREENS = RUVEX_SCREENS_DIR;
const std::string DATA = RUVEX_DATA_DIR;

struct PlayShot {
    const char* name;
    int stage;
};
const PlayShot PLAY_SHOTS[] = { { "play_normal", 1 }, { "play_bonus", 5 }, { "play_boss", 3 }, { "play_ray", 8 },
    { "play_turret", 16 } };
const char* const HELP_SHOTS[] = { "help_top", "help_scrolled", "help_end" };
const char* const MENU_SHOTS[] = { "main_menu_fr", "main_menu_en", "options", "high_scores", "credits",
    "new_game_keyboard", "quit_box", "game_over" };

const DataFonts& Fonts()
{
    static const DataFonts fonts(DATA);
    return fonts;
}

// The shot, or a failure saying why it cannot be read.
Shot Read(const std::string& name)
{
    std::string problem;
    Shot shot = ReadShot(SCREENS, name, &problem);
    if (shot.picture.Empty())
        ADD_FAILURE() << problem;
    return shot;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

TEST(Tour, EveryStepTheGameShouldTakeWasTaken)
{
    for (const std::string& step : ReadLines(SCREENS + "/missed.txt"))
        ADD_FAILURE() << "the tour did not reach " << step;
}

// A picture with reference frames is the frame they were drawn against: the same moment drawn
// once more as shown, after every hidden part came back, gives the saved picture pixel for pixel,
// so a reference differs from the picture only by what it hides.
TEST(Tour, PicturesAreTheFramesTheirReferencesWereDrawnAgainst)
{
    std::vector<std::string> names = { "editor" };
    for (const PlayShot& play : PLAY_SHOTS)
        names.push_back(play.name);
    for (const std::string& name : names) {
        const Shot shot = Read(name);
        if (shot.picture.Empty())
            continue;
        const Picture frozen = shot.Reference("frozen");
        ASSERT_EQ(frozen.width, shot.picture.width) << name << ": no frame drawn again as shown";
        ASSERT_EQ(frozen.height, shot.picture.height) << name;
        int differing = 0;
        PixelBox where { frozen.width, frozen.height, 0, 0 };
        for (int y = 0; y < frozen.height; y++) {
            for (int x = 0; x < frozen.width; x++) {
                if (std::equal(frozen.At(x, y), frozen.At(x, y) + 3, shot.picture.At(x, y)))
                    continue;
                differing++;
                where.x0 = std::min(where.x0, x), where.x1 = std::max(where.x1, x + 1);
                where.y0 = std::min(where.y0, y), where.y1 = std::max(where.y1, y + 1);
            }
        }
        EXPECT_EQ(differing, 0) << name << ": pixels that its frozen moment draws otherwise, within "
                                << Describe(where);
    }
}

// Each of the paddle's five parts covers the place the paddle's position and width give it, lit,
// in its texture's colours.
TEST(Paddle, PartsCoverTheirPlaceInTheirTexturesColours)
{
    for (const PlayShot& play : PLAY_SHOTS) {
        const char* name = play.name;
        const Shot shot = Read(name);
        if (shot.picture.Empty())
            continue;
        const Picture& shown = shot.picture;
        const Picture hidden = shot.Reference("without_paddle");
        ASSERT_FALSE(hidden.Empty()) << name << ": no reference frames";
        const std::vector<TourBox> parts = shot.facts.BoxesOf("paddle_part");
        EXPECT_EQ(parts.size(), 5u) << name;
        for (const TourBox& part : parts) {
            const PixelBox core = ShrinkBox(ClipBox(shown, part.x0, part.y0, part.x1, part.y1), 0.2f);
            SCOPED_TRACE(std::string(name) + ", part at " + Describe(core) + " textured by " + part.name);
            ASSERT_FALSE(core.Empty());
            EXPECT_GE(ChangedShare(shown, hidden, core), 0.6) << "the paddle covers its place";
            const Colour paddle = MeanOfChanged(shown, shown, hidden, core);
            // The environment map's sheen lies over the texture: the hue and saturation stay near.
            double nearest = 1e9;
            for (size_t from = 0; from <= part.name.size();) {
                const size_t bar = std::min(part.name.find('|', from), part.name.size());
                const Colour texture = MeanColourOfFile(DATA + "/" + part.name.substr(from + 5, bar - from - 5));
                nearest = std::min(nearest, ChromaDistance(paddle, texture));
                from = bar + 1;
            }
            EXPECT_LT(nearest, 0.25) << "its colours are its texture's";
            EXPECT_GT(paddle.r + paddle.g + paddle.b, 120) << "it is lit, not a shadow";
        }
    }
}

// A falling capsule is drawn about its place: at most three bricks (two cells each) wide and high.
TEST(Capsules, AFallingCapsuleIsAFewBricksWide)
{
    const Shot shot = Read("play_normal");
    if (shot.picture.Empty())
        return;
    const Picture& shown = shot.picture;
    const Picture hidden = shot.Reference("without_capsules");
    ASSERT_FALSE(hidden.Empty());
    const std::vector<TourBox> capsules = shot.facts.BoxesOf("capsule");
    ASSERT_FALSE(capsules.empty()) << "the tour lets two capsules fall on stage 1";
    for (const TourBox& capsule : capsules) {
        const float brick = capsule.x1 - capsule.x0;
        const PixelBox window = ClipBox(shown, capsule.x0 - 4 * brick, capsule.y0 - 4 * brick, capsule.x1 + 4 * brick,
            capsule.y1 + 4 * brick);
        const PixelBox drawn = SolidChange(shown, hidden, window);
        SCOPED_TRACE("capsule " + capsule.name + " placed at " + Describe(ClipBox(shown, capsule.x0, capsule.y0,
            capsule.x1, capsule.y1)) + ", drawn at " + Describe(drawn) + ", a brick " + std::to_string((int)brick) +
            " pixels wide");
        ASSERT_FALSE(drawn.Empty()) << "the capsule is drawn";
        EXPECT_LE(drawn.Width(), 3 * brick);
        EXPECT_LE(drawn.Height(), 3 * brick);
        EXPECT_TRUE(drawn.x0 > window.x0 && drawn.y0 > window.y0 && drawn.x1 < window.x1 && drawn.y1 < window.y1)
            << "it reaches out of a window of four bricks about its place";
    }
}

// On the boss stage the boss is in view and its body covers the middle of its place.
TEST(Boss, TheBossCoversItsPlaceOnTheBossStage)
{
    const Shot shot = Read("play_boss");
    if (shot.picture.Empty())
        return;
    const std::vector<TourBox> boss = shot.facts.BoxesOf("boss");
    ASSERT_EQ(boss.size(), 1u) << "the boss is in play on stage 3";
    const TourBox& b = boss[0];
    const PixelBox place = ClipBox(shot.picture, b.x0, b.y0, b.x1, b.y1);
    SCOPED_TRACE("boss placed at " + Describe(place));
    EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= shot.picture.width && b.y1 <= shot.picture.height)
        << "the boss is on the screen: placed at " << b.x0 << ", " << b.y0 << " to " << b.x1 << ", " << b.y1;
    const Picture hidden = shot.Reference("without_boss");
    ASSERT_FALSE(hidden.Empty());
    EXPECT_GE(ChangedShare(shot.picture, hidden, ShrinkBox(place, 0.25f)), 0.5) << "its body covers its middle";
}

// The level editor shows, where each enemy generator lies, the model of its enemy (not a cross of
// thin lines), and the boss the level names at its place.
TEST(Editor, EnemiesAndTheBossShowWhereTheLevelPutsThem)
{
    const Shot shot = Read("editor");
    if (shot.picture.Empty())
        return;
    const Picture& shown = shot.picture;
    const Picture withoutGenerators = shot.Reference("without_generators"), withoutBoss = shot.Reference("without_boss");
    ASSERT_FALSE(withoutGenerators.Empty() || withoutBoss.Empty());
    int inView = 0;
    for (const TourBox& generator : shot.facts.BoxesOf("generator")) {
        const float w = generator.x1 - generator.x0;
        if (generator.x0 < 0 || generator.y0 < 0 || generator.x1 > shown.width || generator.y1 > shown.height)
            continue;
        inView++;
        const PixelBox window = ClipBox(shown, generator.x0 - w / 2, generator.y0 - w / 2, generator.x1 + w / 2,
            generator.y1 + w / 2);
        const PixelBox drawn = SolidChange(shown, withoutGenerators, window);
        EXPECT_GE(drawn.Width(), w / 4) << "enemy " << generator.name << " placed at "
                                        << Describe(ClipBox(shown, generator.x0, generator.y0, generator.x1, generator.y1))
                                        << ", drawn at " << Describe(drawn);
    }
    EXPECT_GT(inView, 0) << "the level's generators lie in the editor's view";
    const std::vector<TourBox> boss = shot.facts.BoxesOf("boss");
    ASSERT_EQ(boss.size(), 1u) << "the level's boss is loaded in the editor";
    const PixelBox place = ClipBox(shown, boss[0].x0, boss[0].y0, boss[0].x1, boss[0].y1);
    EXPECT_GE(ChangedShare(shown, withoutBoss, ShrinkBox(place, 0.25f)), 0.3) << "the boss placed at " << Describe(place);
}

// The presentation page shows each text of its composition where the composition's layout puts it.
TEST(Presentation, PageHoldsItsTextsWhereItsLayoutPutsThem)
{
    const Shot shot = Read("presentation");
    if (shot.picture.Empty())
        return;
    const std::vector<TourBox> texts = shot.facts.BoxesOf("layout_text");
    ASSERT_GE(texts.size(), 2u) << "the page's composition has a title and a line";
    for (const TourBox& text : texts) {
        const PixelBox box = ClipBox(shot.picture, text.x0, text.y0, text.x1, text.y1);
        EXPECT_GE(ContrastShare(shot.picture, box), 0.08) << Quoted(text.name) << " at " << Describe(box);
    }
}

// Every line the help screen writes in full shows its ink: no model hides it.
TEST(Help, EveryLineShowsWhereTheScreenWritesIt)
{
    for (const char* name : HELP_SHOTS) {
        const Shot shot = Read(name);
        int lines = 0;
        for (const TourText& text : shot.facts.texts) {
            const PixelBox box = InkBox(shot.picture, text, Fonts());
            if (text.alpha < 0.95f || box.Empty() || text.y < 0 || text.y + text.height > shot.picture.height ||
                text.text.find_first_not_of(' ') == std::string::npos)
                continue;
            lines++;
            EXPECT_GE(TextPixelShare(shot.picture, text, Fonts()), 0.02)
                << name << ": " << Quoted(text.text) << " at " << Describe(box);
        }
        EXPECT_GE(lines, 5) << name;
    }
}

// The help opens on its heading, the text's first title ("**"), in either language: at the top of
// the scroll it is clear of the top edge's fade and its ink shows.
TEST(Help, TheHeadingShowsAtTheTop)
{
    const struct {
        const char* helpFile;
        const char* shot;
    } languages[] = { { "aide0.txt", "help_top_fr" }, { "aide1.txt", "help_top" } };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.shot);
        const std::vector<std::string> lines = ReadLines(DATA + "/" + language.helpFile);
        const auto title = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("**", 0) == 0;
        });
        ASSERT_NE(title, lines.end()) << "the help has a title line";
        const std::string heading = title->substr(2);
        const Shot top = Read(language.shot);
        const TourText* drawn = nullptr;
        for (const TourText& text : top.facts.texts) {
            if (text.text == heading && drawn == nullptr)
                drawn = &text;
        }
        ASSERT_NE(drawn, nullptr) << Quoted(heading) << " is drawn at the top";
        EXPECT_GE(drawn->alpha, 0.5f) << Quoted(heading) << " at the top edge's fade";
        EXPECT_GE(TextPixelShare(top.picture, *drawn, Fonts()), 0.02)
            << Quoted(heading) << " at " << Describe(InkBox(top.picture, *drawn, Fonts()));
    }
}

// The words of a line stand apart as a player reads them: on the picture, every gap between two
// words is wider than every gap between the letters of a word, on the menus, the tables, the quit
// box, the help's menu lines and the stage titles of play. (A gap is a run of columns without the
// text's ink; it lies between words when a space's advance is centred in it. The main font's
// strokes, one or two pixels thin, fade below what counts as ink as they are scaled down, so its
// lines are left to the data set's own check of the fonts.)
TEST(Texts, WordsStandFurtherApartThanTheLettersOfAWord)
{
    std::vector<std::string> names(std::begin(MENU_SHOTS), std::end(MENU_SHOTS));
    names.insert(names.end(), std::begin(HELP_SHOTS), std::end(HELP_SHOTS));
    for (const PlayShot& play : PLAY_SHOTS)
        names.push_back(play.name);
    int lines = 0;
    for (const std::string& name : names) {
        const Shot shot = Read(name);
        for (const TourText& text : shot.facts.texts) {
            // The line itself, not the faint dark copies under it nor a frame kept for its texts.
            const size_t first = text.text.find_first_not_of(' '), last = text.text.find_last_not_of(' ');
            if (text.set != "shot" || text.font == 0 || !Fonts().Loaded(text.font) || text.alpha < 0.95f ||
                text.r + text.g + text.b < 1.5f || first == std::string::npos ||
                text.text.substr(first, last - first + 1).find(' ') == std::string::npos)
                continue;
            lines++;
            const std::vector<std::pair<int, int>> gaps = InkGaps(shot.picture, text, Fonts());
            const std::vector<std::pair<float, float>> spaces = Fonts().SpaceSpans(text);
            std::vector<bool> betweenWords(gaps.size(), false);
            std::string touching;
            for (size_t i = first; i <= last; i++) {
                if (text.text[i] != ' ')
                    continue;
                const size_t k = (size_t)std::count(text.text.begin(), text.text.begin() + (long)i, ' ');
                const float middle = (spaces[k].first + spaces[k].second) / 2;
                bool held = false;
                for (size_t g = 0; g < gaps.size(); g++) {
                    if (gaps[g].first <= middle && middle <= gaps[g].first + gaps[g].second)
                        betweenWords[g] = held = true;
                }
                if (!held) {
                    touching += ' ';
                    touching += std::to_string(i);
                }
            }
            int narrowestWordGap = 1 << 20, widestLetterGap = 0;
            for (size_t g = 0; g < gaps.size(); g++) {
                if (betweenWords[g])
                    narrowestWordGap = std::min(narrowestWordGap, gaps[g].second);
                else
                    widestLetterGap = std::max(widestLetterGap, gaps[g].second);
            }
            const std::string where =
                name + ": " + Quoted(text.text) + " at " + Describe(InkBox(shot.picture, text, Fonts()));
            EXPECT_EQ(touching, "") << where << ": no gap at the spaces at characters" << touching;
            if (touching.empty()) {
                EXPECT_GT(narrowestWordGap, widestLetterGap)
                    << where << ": words " << narrowestWordGap << " px apart, letters up to " << widestLetterGap;
            }
        }
    }
    EXPECT_GE(lines, 20) << "lines of two words and more";
}

// No two of the texts cover each other's ink (copies of one text, as a menu item's shadows, are
// not compared).
void ExpectNoTwoOverlap(const Shot& shot, const std::vector<TourText>& texts, const std::string& where)
{
    for (size_t i = 0; i < texts.size(); i++) {
        for (size_t j = i + 1; j < texts.size(); j++) {
            if (texts[i].text == texts[j].text)
                continue;
            const PixelBox a = InkBox(shot.picture, texts[i], Fonts());
            const PixelBox b = InkBox(shot.picture, texts[j], Fonts());
            const bool overlap = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(overlap) << where << ": " << Quoted(texts[i].text) << " at " << Describe(a) << " and "
                                  << Quoted(texts[j].text) << " at " << Describe(b);
        }
    }
}

// No two texts of play's screen cover each other: neither in a frame of a level's first second
// (its title showing), nor in the frame of play that is pictured, nor in the picture drawn paused.
// The faint trail of a title is left out.
TEST(Hud, NoTwoTextsOfPlayOverlap)
{
    for (const PlayShot& play : PLAY_SHOTS) {
        const char* name = play.name;
        const Shot shot = Read(name);
        for (const char* set : { "start", "shown", "shot" }) {
            std::vector<TourText> texts;
            for (const TourText& text : shot.facts.texts) {
                if (text.set == set && text.alpha >= 0.95f && text.text.find_first_not_of(' ') != std::string::npos)
                    texts.push_back(text);
            }
            EXPECT_FALSE(texts.empty()) << name << ", " << set;
            ExpectNoTwoOverlap(shot, texts, std::string(name) + ", " + set);
        }
    }
}

// The help page's lines, faded ones too (near the top and bottom edges), and its back item never
// cover each other; at the end of the scroll the text's last line shows above the back item.
TEST(Help, NoTwoTextsOverlapAndTheLastLineShowsAtTheEnd)
{
    for (const char* name : HELP_SHOTS) {
        const Shot shot = Read(name);
        std::vector<TourText> texts;
        for (const TourText& text : shot.facts.texts) {
            // The texts that show: not blank, not fully faded, not a menu item's dark shadows.
            if (text.alpha >= 0.1f && text.r + text.g + text.b >= 1.5f &&
                text.text.find_first_not_of(' ') != std::string::npos)
                texts.push_back(text);
        }
        EXPECT_GE(texts.size(), 5u) << name;
        ExpectNoTwoOverlap(shot, texts, name);
    }
    // The tour reads the help in English: its last line, a title ("**").
    std::vector<std::string> lines = ReadLines(DATA + "/aide1.txt");
    while (!lines.empty() && (lines.back().empty() || lines.back().rfind("END", 0) == 0))
        lines.pop_back();
    ASSERT_FALSE(lines.empty());
    const std::string last = lines.back().substr(lines.back().find_first_not_of('*'));
    const Shot end = Read("help_end");
    bool shown = false;
    for (const TourText& text : end.facts.texts)
        shown |= text.text == last && text.alpha >= 0.1f;
    EXPECT_TRUE(shown) << "the help's end shows its last line " << Quoted(last);
}

// The white stage title of a set of texts: the big font's text that ends with the stage's number
// and '!' (its faint trail is left out); none when it was not drawn.
const TourText* StageTitle(const Shot& shot, const std::string& set, int stage)
{
    // GCC 12 (-O3) warns of an overlap in "text" + std::string that cannot occur (GCC bug 105329).
    RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wrestrict")
    const std::string end = " " + std::to_string(stage) + "!";
    RUVEX_GCC_FALSE_POSITIVE_END
    for (const TourText& text : shot.facts.texts) {
        if (text.set == set && text.font == 3 && text.alpha >= 0.95f && text.r + text.g + text.b >= 2.9f &&
            text.text.size() > end.size() && text.text.compare(text.text.size() - end.size(), end.size(), end) == 0)
            return &text;
    }
    return nullptr;
}

// Every stage shows its title: in the frame of its first second kept for the texts (the title
// blinks there), and in its picture, where its ink shows.
TEST(Hud, EveryStageShowsItsTitle)
{
    for (const PlayShot& play : PLAY_SHOTS) {
        const Shot shot = Read(play.name);
        if (shot.picture.Empty())
            continue;
        EXPECT_NE(StageTitle(shot, "start", play.stage), nullptr) << play.name << ": no title as the stage starts";
        const TourText* title = StageTitle(shot, "shot", play.stage);
        if (title == nullptr) {
            ADD_FAILURE() << play.name << ": no title in the picture";
            continue;
        }
        const Picture withoutTitle = shot.Reference("without_title");
        ASSERT_FALSE(withoutTitle.Empty()) << play.name;
        const PixelBox ink = InkBox(shot.picture, *title, Fonts());
        EXPECT_GE(ChangedShare(shot.picture, withoutTitle, ink), 0.1)
            << play.name << ": " << Quoted(title->text) << " at " << Describe(ink);
    }
}

// On the guardian stage the title glides to the top-left corner and settles right below the
// guardian's bar and its label, not over them.
TEST(Hud, TheGuardianStageTitleSettlesBelowTheBar)
{
    const Shot shot = Read("play_boss");
    if (shot.picture.Empty())
        return;
    const TourText* title = StageTitle(shot, "shot", 3);
    ASSERT_NE(title, nullptr) << "the title shows in the picture";
    const Picture withoutBar = shot.Reference("without_boss_bar"), withoutTitle = shot.Reference("without_title");
    ASSERT_FALSE(withoutBar.Empty() || withoutTitle.Empty());
    const float width = (float)shot.picture.width, height = (float)shot.picture.height;
    const PixelBox top = ClipBox(shot.picture, 0, 0, width, height * 0.2f);
    const PixelBox bar = SolidChange(shot.picture, withoutBar, top);
    const PixelBox drawn = SolidChange(shot.picture, withoutTitle, top);
    ASSERT_FALSE(bar.Empty()) << "the guardian's bar shows along the top";
    ASSERT_FALSE(drawn.Empty()) << "the title shows along the top";
    // The label stands on the bar.
    int above = bar.y1;
    for (const TourText& text : shot.facts.texts) {
        if (text.set == "shot" && text.font == 2 && text.y < bar.y1)
            above = std::max(above, InkBox(shot.picture, text, Fonts()).y1);
    }
    SCOPED_TRACE("the bar at " + Describe(bar) + ", its label down to " + std::to_string(above) + ", " +
        Quoted(title->text) + " placed at " + std::to_string(title->x) + ", " + std::to_string(title->y) +
        ", drawn at " + Describe(drawn));
    EXPECT_GE(drawn.y0, above) << "the title is drawn below the bar and its label";
    EXPECT_LE(title->y, above + 0.005f * height) << "the title has settled right below them";
    EXPECT_NEAR(title->x + title->width / 2, width * 150 / 1024, 0.005f * width)
        << "the title has settled in the corner it glides to";
}

// The game-complete screen draws its flyers, sparks, title and closing lines over a near-black
// blue backdrop: the picture's commonest colour is dark and blue, and next to none of it is white.
TEST(EndScreens, GameCompleteShowsANearBlackBlueBackdrop)
{
    const Shot shot = Read("game_complete");
    if (shot.picture.Empty())
        return;
    const Picture& p = shot.picture;
    std::map<uint32_t, int> counts;
    int white = 0;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            const uint8_t* c = p.At(x, y);
            counts[(uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2]]++;
            white += c[0] >= 235 && c[1] >= 235 && c[2] >= 235;
        }
    }
    const auto commonest = std::max_element(counts.begin(), counts.end(),
        [](const auto& a, const auto& b) { return a.second < b.second; });
    const int r = commonest->first >> 16, g = commonest->first >> 8 & 255, b = commonest->first & 255;
    const double whiteShare = (double)white / ((double)p.width * p.height);
    SCOPED_TRACE("commonest colour (" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) +
        "), white " + std::to_string(whiteShare * 100) + " %");
    EXPECT_TRUE(r + g + b < 60 && b >= r && b >= g) << "the backdrop is near-black blue";
    EXPECT_LT(whiteShare, 0.01) << "white shows where the backdrop should";
}

// Over the in-game quit box the pointer shows where the mouse is, as its picture.
TEST(QuitBox, PointerShowsOverTheBox)
{
    const Shot shot = Read("quit_box");
    if (shot.picture.Empty())
        return;
    ASSERT_EQ(shot.facts.points.size(), 1u);
    const int px = (int)shot.facts.points[0].second.first, py = (int)shot.facts.points[0].second.second;
    Image pointer = {};
    LoadPngFile((DATA + "/gfx/divers/mouse.png").c_str(), &pointer, 0);
    ASSERT_NE(pointer.pixels, nullptr);
    // The pointer is drawn 32 pixels square at the mouse: where its picture is not clear, the
    // screen shows its colour.
    int opaque = 0, matching = 0;
    for (int y = 0; y < pointer.height; y++) {
        for (int x = 0; x < pointer.width; x++) {
            const int sx = px + x * 32 / pointer.width, sy = py + y * 32 / pointer.height;
            const uint8_t* want = pointer.pixels + ((size_t)y * pointer.width + x) * 4;
            // The picture is keyed: black is clear.
            if (!shot.picture.Inside(sx, sy) || want[0] + want[1] + want[2] < 30 || (pointer.hasAlpha && want[3] < 200))
                continue;
            opaque++;
            const uint8_t* got = shot.picture.At(sx, sy);
            matching += std::abs(got[0] - want[0]) + std::abs(got[1] - want[1]) + std::abs(got[2] - want[2]) < 90;
        }
    }
    free(pointer.pixels);
    ASSERT_GT(opaque, 20);
    EXPECT_GE((double)matching / opaque, 0.7) << matching << " of " << opaque << " pointer pixels at " << px << ", "
                                               << py;
}

} // namespace
