// Pictures, font strips, sound effects and music modules of the generated data folder, each
// read by the loader the game uses, through the file names as the game spells them.
#include <algorithm>
#include <cstring>
#include <set>

#include "data_support.h"
#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "foundation/jpeg2000.h"
#include "foundation/png_reader.h"
#include "screens2d/image_font.h"
#include "sound/module_player.h"
#include "sound/music_module.h"
#include "sound/music_player.h"
#include "sound/sound_device.h"
#include "sound/sound_effect.h"

namespace {

// Contents told apart as strings: a set of byte vectors orders them with a memcmp that GCC 12 at -O3
// says reads past any object, which cannot be; the warning comes from the set's own code, where no
// pragma at one of our lines reaches it.
using DistinctContents = std::set<std::string>;

std::string ContentsOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct PictureCase {
    std::string spelled;
    int width, height;
    int colourType;  // 2 RGB, 6 RGBA
};

std::vector<PictureCase> Pictures()
{
    std::vector<PictureCase> list = {
        {"data/gfx/divers/reflet.png", 64, 64, 2},      {"data/gfx/divers/fireball.png", 64, 64, 2},
        {"data/gfx/divers/fire.png", 64, 64, 2},        {"data/gfx/divers/fumee.png", 64, 64, 2},
        {"data/gfx/divers/halo.png", 128, 128, 2},      {"data/gfx/divers/thunder.png", 128, 128, 2},
        {"data/gfx/divers/fireball2.png", 64, 64, 2},   {"data/gfx/divers/barre.png", 256, 256, 2},
        {"data/gfx/divers/debris.png", 256, 256, 2},    {"data/gfx/divers/PHONG.PNG", 256, 256, 2},
        {"data/gfx/divers/BORDS_NIVEAU0.PNG", 256, 256, 2}, {"data/gfx/divers/bords_niveau1.png", 256, 256, 2},
        {"data/gfx/divers/clouds.png", 256, 256, 2},    {"data/gfx/fontes/200.png", 128, 64, 6},
        {"data/gfx/fontes/500.png", 128, 64, 6},        {"data/gfx/logo.png", 1024, 256, 6},
        {"data/gfx/cadres.png", 256, 256, 6},           {"data/gfx/keyboard_on.png", 1024, 320, 6},
        {"data/gfx/keyboard_off.png", 1024, 320, 6},    {"data/gfx/divers/mouse.png", 32, 32, 2},
        {"data/gfx/divers/dialog1.png", 256, 256, 2},   {"data/gfx/divers/dialog2.png", 256, 256, 2},
        {"data/gfx/divers/up.png", 64, 64, 2},          {"data/gfx/logo/titlemap.png", 256, 256, 6},
        {"data/gfx/fontes/logo.png", 256, 256, 2},      {"data/gfx/fontes/chrome.png", 256, 256, 2},
        {"data/gfx/logo/belcor.png", 256, 256, 2},      {"data/gfx/logo/particule.png", 64, 64, 2},
        {"data/gfx/logo/sol.png", 256, 256, 2},         {"data/gfx/logo/env.png", 256, 256, 2},
        {"data/gfx/logo/env1.png", 256, 256, 2},        {"data/gfx/logo/env2.png", 256, 256, 2},
        {"data/gfx/logo/light.png", 256, 256, 2},       {"data/gfx/logo/thunder.png", 256, 256, 6},
        {"data/gfx/sprites/raquette.png", 256, 256, 2}, {"data/gfx/sprites/balles.png", 256, 256, 6},
        {"data/gfx/presentation/slide1.png", 1280, 1024, 2},
    };
    for (int i = 1; i <= 18; i++) {
        list.push_back({"data/gfx/bonus/bonus" + std::to_string(i) + ".png", 64, 64, 2});
        list.push_back({"data/gfx/iconesbonus/bonus" + std::to_string(i) + ".png", 64, 64, 2});
    }
    for (int i = 1; i <= 13; i++)
        list.push_back({"data/gfx/malus/malus" + std::to_string(i) + ".png", 64, 64, 2});
    for (int i = 1; i <= 5; i++)
        list.push_back({"data/gfx/gems/gems" + std::to_string(i) + ".png", 64, 64, 2});
    for (int i = 2; i <= 5; i++)
        list.push_back({"data/gfx/mult/multx" + std::to_string(i) + ".png", 128, 128, 2});
    // Brick images as the main script names them: set prefix, theme 1..4, wear 0..4.
    for (const char* set : {"plat", "relief"})
        for (int theme = 1; theme <= 4; theme++)
            for (int wear = 0; wear < 5; wear++)
                list.push_back({std::string("data/gfx/briques/") + set + std::to_string(theme) + "_" +
                                    std::to_string(wear) + ".png",
                                256, 256, 2});
    return list;
}

TEST(DataPictures, EveryPictureLoadsAtItsSizeAndColourType)
{
    DistinctContents faces;
    ExpectQuiet([&] {
        for (const PictureCase& c : Pictures()) {
            SCOPED_TRACE(c.spelled);
            const std::string path = Resolve(c.spelled);
            ASSERT_NE(path, "");
            const std::vector<uint8_t> bytes = ReadBytes(path);
            ASSERT_GT(bytes.size(), 33u);
            EXPECT_EQ(bytes[25], c.colourType);  // IHDR colour type
            Image image{};
            LoadPngFile(path.c_str(), &image, 0);
            ASSERT_NE(image.pixels, nullptr);
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            EXPECT_EQ(image.hasAlpha != 0, c.colourType == 6);
            faces.insert(std::string(image.pixels, image.pixels + (size_t)image.width * image.height * 4));
            free(image.pixels);
        }
    });
    EXPECT_EQ(faces.size(), Pictures().size()) << "two pictures are alike";
}

// Pictures read by base name (PNG first, then JPEG 2000) and the compositions' JPEG 2000 picture.
TEST(DataPictures, BaseNameAndJpeg2000PicturesLoad)
{
    const struct {
        const char* folder;
        const char* name;  // base name, or a .jp2 file read directly
        int width, height;
    } cases[] = {{"data/gfx", "background-game", 512, 512},     {"data/gfx", "keyboard_on", 1024, 320},
                 {"data/gfx/presentation", "slide1", 1280, 1024}, {"data/gfx/logo", "thunder", 256, 256},
                 {"data/pres", "terrain.jp2", 512, 384}};
    ExpectQuiet([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string folder = Resolve(c.folder);
            ASSERT_NE(folder, "");
            const std::string path = folder + "/" + c.name;
            Image image{};
            if (strstr(c.name, ".jp2"))
                LoadJpeg2000Image(path.c_str(), &image, 0);
            else
                LoadImageByBaseName(path.c_str(), &image, 0);
            ASSERT_NE(image.pixels, nullptr);
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            free(image.pixels);
        }
    });
    // The game background exists only as JPEG 2000, so that path of the loader runs.
    EXPECT_EQ(Resolve("data/gfx/background-game.png"), "");
    EXPECT_NE(Resolve("data/gfx/background-game.jp2"), "");
}

// The title band is drawn over the top quarter of the screen, and the high-score screen's panel
// covers the screen from a fifth of its height down: the band's lettering keeps to its upper
// four fifths.
TEST(DataPictures, TitleBandLetteringClearsTheHighScorePanel)
{
    Image image{};
    LoadPngFile(Resolve("data/gfx/logo.png").c_str(), &image, 0);
    ASSERT_NE(image.pixels, nullptr);
    int lowest = -1;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            if (image.pixels[((size_t)y * image.width + x) * 4 + 3] != 0)
                lowest = y;
    free(image.pixels);
    EXPECT_GT(lowest, image.height / 2) << "the band holds a title and a subtitle";
    EXPECT_LT(lowest + 1, image.height * 4 / 5);
}

TEST(DataFonts, StripsCutIntoOneGlyphPerCharacterWithinTheirPages)
{
    ExpectQuiet([] {
        for (const FontCase& font : Fonts()) {
            SCOPED_TRACE(font.spelled);
            Image image{};
            LoadPngFile(Resolve(font.spelled).c_str(), &image, 0);
            ASSERT_NE(image.pixels, nullptr);
            ASSERT_TRUE(image.hasAlpha);
            EXPECT_LE(image.height, 256);
            std::vector<std::pair<int, int>> runs;  // visible runs: source x, width
            int lastInked = -1;                     // the last column of more than alpha 1
            for (int x = 0; x < image.width; x++) {
                bool visible = false;
                for (int y = 0; y < image.height; y++) {
                    const uint8_t alpha = image.pixels[((size_t)y * image.width + x) * 4 + 3];
                    visible |= alpha != 0;
                    lastInked = alpha > 1 ? x : lastInked;
                }
                if (visible && (runs.empty() || runs.back().first + runs.back().second != x))
                    runs.push_back({x, 0});
                if (visible)
                    runs.back().second++;
            }
            // One run per character, then the space's: faint columns the loader packs nowhere.
            ASSERT_EQ(runs.size(), font.chars.size() + 1);
            EXPECT_LT(lastInked, runs.back().first) << "the space's run shows nothing";
            const std::pair<int, int> space = runs.back();
            runs.pop_back();
            for (const auto& run : runs)
                EXPECT_LT(run.second, 256);
            EXPECT_LE(PackedPages(runs, image.height), font.maxPages);

            // The font loader's own cut and pack agree: one glyph per run, within the pages.
            CImageFont loaded;
            loaded.characters = strdup(font.chars.c_str());
            const std::vector<ImageFontPage> pages = CutAndPackImageFont(&loaded, image.pixels, image.width,
                image.height, true, IMAGE_FONT_MAX_PAGES);
            free(image.pixels);
            EXPECT_LE((int)pages.size(), font.maxPages);
            for (size_t i = 0; i < runs.size() && i < font.chars.size(); i++) {
                EXPECT_EQ(loaded.glyphs[i].sourceX, runs[i].first) << i;
                EXPECT_EQ(loaded.glyphs[i].width, runs[i].second) << i;
            }
            EXPECT_EQ(loaded.spaceWidth, space.second);
        }
    });
}

// The game's font table names the same files and characters as the checks above.
TEST(DataFonts, GameFontTableMatchesTheStrips)
{
    ASSERT_EQ(std::size(g_ImageFontSources), Fonts().size());
    for (size_t i = 0; i < Fonts().size(); i++) {
        EXPECT_STREQ(g_ImageFontSources[i].path, Fonts()[i].spelled);
        EXPECT_EQ(std::string(g_ImageFontSources[i].characters), Fonts()[i].chars) << Fonts()[i].spelled;
    }
}

// The packing rule itself, on the cases where it is easy to get wrong.
TEST(DataFonts, PackingCountsRowsOfSlicesAndTheTrailingPage)
{
    std::vector<std::pair<int, int>> apart;
    for (int i = 0; i < 3; i++)
        apart.push_back({i * 100, 60});  // 0-59, 100-159 in one row; 200-259 reaches 256
    EXPECT_EQ(PackedPages(apart, 10), 1);
    std::vector<std::pair<int, int>> rows;
    for (int i = 0; i < 6; i++)
        rows.push_back({i * 300, 200});  // one glyph per row
    EXPECT_EQ(PackedPages(rows, 40), 2);  // six rows of 41 fill page 0, page 1 opens empty
    rows.pop_back();
    EXPECT_EQ(PackedPages(rows, 40), 1);
}

const char* const kSoundNames[] = {
    "MENU", "BALLE1", "BALLE2", "BALLE3", "BUIBUI", "MUR1", "MUR2", "MUR3", "Brique1", "Brique2", "Brique3",
    "Briques_ind1", "Briques_ind2", "Briques_ind3", "TIR", "TIRBUIBUI", "EXPLOSION", "CAPTURE", "BIGEXPLOSION",
    "REACTOR", "JINGLEDEBUTPARTIE", "JINGLERAQUETTE", "JINGLEGAMEOVER", "JINGLEGEM", "RAQUETTE", "ELECTRIC",
    "GIGABLITZ"};

TEST(DataSounds, EveryEffectIsAMonoWaveOfAShortLength)
{
    std::vector<std::string> names(std::begin(kSoundNames), std::end(kSoundNames));
    for (int i = 1; i <= 18; i++)
        names.push_back("BONUS" + std::to_string(i));
    for (int i = 1; i <= 7; i++)
        names.push_back("MALUS" + std::to_string(i));
    ASSERT_EQ(names.size(), 52u);
    DistinctContents distinct;
    std::set<int> depths;
    ExpectQuiet([&] {
        for (const std::string& name : names) {
            const std::string spelled = "data/sound/" + name + ".SND";
            SCOPED_TRACE(spelled);
            const std::string path = Resolve(spelled);
            ASSERT_NE(path, "");
            const std::vector<uint8_t> bytes = ReadBytes(path);
            ASSERT_GE(bytes.size(), 46u);
            EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");  // 44-byte header
            EXPECT_EQ(bytes[22], 1);  // mono
            depths.insert(bytes[34]);
            distinct.insert(ContentsOf(bytes));
            int16_t* samples = DecodeWaveFile(path.c_str(), 0);
            ASSERT_NE(samples, nullptr);
            const double seconds = g_ResampledCount / 44100.0;
            EXPECT_GE(seconds, 0.05);
            EXPECT_LE(seconds, 2.0);
            free(samples);
        }
    });
    EXPECT_EQ(distinct.size(), names.size());
    EXPECT_EQ(depths, (std::set<int>{8, 16}));
}

// Seconds the module plays before the song goes back to its start (0 when it never does
// within `limit` seconds).
double SecondsToLoop(int index, double limit)
{
    g_MusicFadeMode = -1;
    g_MusicVolumeCeiling = 1.0f;
    g_MusicGain = 1.0f;
    g_MusicRepeat = 1;
    g_CurrentMusicIndex = index;
    if (PrepareMusicRender() != 1)
        return -1;
    long frames = 0;
    int previous = 0;
    double seconds = 0;
    while (frames < limit * 44100) {
        RenderMusicChunk(STREAM_CHUNK_FRAMES);
        frames += STREAM_CHUNK_FRAMES;
        if (g_MusicOrder < previous) {
            seconds = frames / 44100.0;
            break;
        }
        previous = g_MusicOrder;
    }
    EndMusicRender();
    return seconds;
}

TEST(DataMusic, ModulesPlayHalfAMinuteToAMinuteAndAHalfBeforeTheyLoop)
{
    const struct {
        const char* spelled;
        int type;
    } modules[] = {{"data/music/MENU.ZIK", MUSIC_TYPE_XM},     {"data/music/GARDIEN.ZIK", MUSIC_TYPE_XM},
                   {"data/music/NIVEAU0.ZIK", MUSIC_TYPE_MOD}, {"data/music/NIVEAU1.ZIK", MUSIC_TYPE_MOD},
                   {"data/music/NIVEAU2.ZIK", MUSIC_TYPE_MOD}, {"data/music/NIVEAU3.ZIK", MUSIC_TYPE_MOD},
                   {"data/music/NIVEAU4.ZIK", MUSIC_TYPE_MOD}};
    DistinctContents distinct;
    ExpectQuiet([&] {
        // A game an earlier test started plays its music on the player's threads: they stop (and
        // free its modules) before this test renders through the same player.
        StopMusicPlayer();
        ResetMusicModules();
        for (const auto& m : modules) {
            SCOPED_TRACE(m.spelled);
            const std::string path = Resolve(m.spelled);
            ASSERT_NE(path, "");
            distinct.insert(ContentsOf(ReadBytes(path)));
            const int index = LoadMusicModule(path.c_str());
            ASSERT_GE(index, 0);
            const MusicModule* module = g_MusicModules[index];
            EXPECT_EQ(module->type, m.type);
            if (m.type == MUSIC_TYPE_MOD) {
                EXPECT_EQ(module->channels, 4);
            }
            std::set<int> notes, instruments;
            for (int o = 0; o < module->orderCount; o++) {
                const MusicPattern& p = module->patterns[module->orders[o]];
                EXPECT_EQ(p.rows, 64);
                for (int c = 0; c < module->channels; c++)
                    for (int r = 0; r < p.rows; r++) {
                        const MusicCell& cell = p.channels[c][r];
                        EXPECT_NE(cell.effect, 0xB);  // no jumps,
                        EXPECT_NE(cell.effect, 0xD);  // no breaks
                        if (cell.note >= 0)
                            notes.insert(cell.note);
                        if (cell.instrument)
                            instruments.insert(cell.instrument);
                    }
            }
            EXPECT_GE(notes.size(), 24u);
            EXPECT_GE(instruments.size(), 3u);
            if (m.type == MUSIC_TYPE_XM) {
                EXPECT_GE(module->defaultBpm, 9);
                for (int i = 1; i <= module->instrumentCount; i++) {
                    const XmInstrument& inst = module->instruments[i];
                    EXPECT_GT(inst.volumePointCount, 0);
                    for (int s = 0; s < inst.sampleCount; s++) {
                        EXPECT_TRUE(inst.samples[s].is16Bit);
                        EXPECT_LE(inst.samples[s].loopStart + inst.samples[s].loopLength, inst.samples[s].length);
                    }
                }
            } else {
                for (const MusicSample& s : module->samples)
                    EXPECT_LE(s.loopStart + s.loopLength, std::max(s.length, 0));
            }
            const double seconds = SecondsToLoop(index, 100);
            EXPECT_GE(seconds, 30.0);
            EXPECT_LE(seconds, 90.0);
        }
        for (int i = 0; i < g_MusicModuleCount; i++)
            FreeMusicModule(g_MusicModules[i]);
        g_MusicModuleCount = 0;
        g_CurrentMusicModule = nullptr;
    });
    EXPECT_EQ(distinct.size(), 7u);
}

}  // namespace
