// A data file that cannot be read is said in one line that names it as it lies on the disk, with
// why, once: the loaders as the game calls them, each on a small fault of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "game/shell/program/main_script_check.h"
#include "game/shell/sequences/end_title.h"
#include "game/shell/window/text_tables.h"
#include "sound/music_module.h"
#include "sound/sound_effect.h"
#include "tests/common/special_files.h"

namespace {

// A failed ASSERT_NE returns from this helper alone, so the caller carries on with the test
// already marked as failed. The file's folder must exist beforehand, since fopen makes no folders.
void Write(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

void MakeDataFolders()
{
    // Parents stand before their children because mkdir makes one level at a time. Its result is
    // not looked at: a folder already there stays as it is.
    for (const char* folder : { "data", "data/scripts", "data/music", "data/sound", "data/gfx", "data/gfx/fontes" })
        mkdir(folder, 0755);
}

} // namespace

// The rows run in order in one working folder, and what a row writes stays there for the later
// ones, so each fault has a path of its own.
TEST(SaidLines, EachNamesTheFileAsOnDiskWithWhyOnce)
{
    MakeDataFolders();
    const struct {
        const char* what;
        std::function<void()> fault;
        std::function<void()> read;
        std::string said;
    } rows[] = {
        { "a FIFO as the menu backdrop",
            [] {
                // The backdrop path in the expected line is the FICHIER value with "12.txt" added:
                // data/scripts/fond becomes data/scripts/fond12.txt, the FIFO made below.
                Write("data/scripts/scriptprincipal.txt",
                    "FONDS\n{\n\tNBRE=3\n\tFICHIER=\"data/scripts/fond\"\n}\nDOSSIERS\n{\n\tDOSSIER1=\"niveaux\"\n}\n");
                ASSERT_TRUE(MakeFifo("data/scripts/fond12.txt"));
            },
            [] { EXPECT_EQ(CheckMainScript(), 0); },
            "data/scripts/scriptprincipal.txt: the menu backdrop data/scripts/fond12.txt: a FIFO, not a regular "
            "file, so it names no tile\n" },
        { "a damaged music module named in capitals",
            [] { Write("data/music/menu.zik", "not a module"); },
            [] { EXPECT_EQ(LoadMusicModule("data/music/MENU.ZIK"), -1); },
            "ReadModFile(data/music/menu.zik) failed: file too short\n" },
        { "a folder as a music module named in capitals",
            [] { mkdir("data/music/niveau0.zik", 0755); },
            [] { EXPECT_EQ(LoadMusicModule("data/music/NIVEAU0.ZIK"), -1); },
            "ReadModFile(data/music/niveau0.zik) failed: a folder, not a file\n" },
        { "a folder as a sound named in capitals",
            [] { mkdir("data/sound/menu.snd", 0755); },
            [] { EXPECT_EQ(LoadSoundEffect("data/sound/MENU.SND"), nullptr); },
            "LoadWaveFile(data/sound/menu.snd): a folder, not a file\n" },
        { "a damaged sound named in capitals",
            [] { Write("data/sound/balle1.snd", "RIFF"); },
            [] { EXPECT_EQ(LoadSoundEffect("data/sound/BALLE1.SND"), nullptr); },
            "LoadWaveFile(data/sound/balle1.snd): not a RIFF WAVE file\n" },
        { "a folder as a text table",
            [] { mkdir("data/textes1.txt", 0755); },
            [] { EXPECT_EQ(LoadMenuTexts("data/textes1.txt"), 0); },
            "data/textes1.txt: a folder, not a file; not read\n" },
        { "a language list without its count",
            [] { Write("data/scripts/languages.txt", "Francais English\n"); },
            [] { LoadLanguageList(); },
            "data/scripts/languages.txt: no language count\n" },
        { "no face for the 3D titles",
            [] {},
            [] {
                // This row's fault is empty because no row writes zov.fnt into the fontes folder.
                // The release runs inside the capture too, so a line printed by it would also fail
                // the comparison.
                InitTitleFonts();
                ReleaseTitleFonts();
            },
            "**** Cannot access data/gfx/fontes/zov.fnt ****\n" },
    };
    for (const auto& row : rows) {
        row.fault();
        // Capture starts after the fault is set up, so only what the loader prints is compared. It
        // must be ended by GetCapturedStderr before the next row, as gtest allows one stderr
        // capture at a time.
        testing::internal::CaptureStderr();
        row.read();
        const std::string said = testing::internal::GetCapturedStderr();
        // The whole output is compared, so a repeated or extra line fails as a missing one does.
        // EXPECT lets the remaining rows run.
        EXPECT_EQ(said, row.said) << row.what;
    }
}
