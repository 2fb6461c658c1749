// Every reader of the data set, given a FIFO in place of its file: it returns at once (an open
// that waited for the FIFO's writer would wait for good) and one line names the file as not a
// regular file. The rows run in a child that an alarm ends, so a reader that waits fails the
// test instead of holding it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "foundation/jpeg2000.h"
#include "foundation/png_reader.h"
#include "foundation/tga.h"
#include "game/level/level_sequence.h"
#include "game/level/main_script.h"
#include "game/shell/editor/editor_texts.h"
#include "game/shell/sequences/presentation_pages.h"
#include "game/shell/window/text_tables.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"
#include "platform/win32.h"
#include "screens2d/image_font.h"
#include "screens2d/text3d.h"
#include "screens2d/ui_composition.h"
#include "scripts/definition_file.h"
#include "sound/music_module.h"
#include "sound/sound_effect.h"
#include "tests/common/special_files.h"
#include "tests/screens2d/composition_fixture.h"

namespace {

// Makes the folders above path.
void MakeFoldersFor(const std::string& path)
{
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

void ReadFace(const char*)
{
    CText3D text;
    text.Init();
    text.LoadFace();
    EXPECT_EQ(text.face, nullptr);
    FT_Done_FreeType(text.library);
}

// A presentation page naming the FIFO as its one font or bitmap (the page's section).
template <const char* SECTION>
void ReadPageNaming(const char* path)
{
    const std::string file = std::string(path).substr(std::string(path).rfind('/') + 1);
    WriteUtf16File("data/pres/page.txt", U16(std::string(SECTION) + "\n{\n\tentry\n\t{\n\t\tFICHIER=\"" + file +
        "\"\n\t\tSIZE=20\n\t}\n}\nCOMPOSITION\n{\n}\nEND\n"));
    g_CompositionCanvas.baseFolder = "data/pres";
    CUiComposition* page = CUiComposition::Load("data/pres/page.txt");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->fontCount + page->bitmapCount, 0);
    CUiComposition::Free(page);
}
constexpr char FONTES[] = "FONTES";
constexpr char BITMAPS[] = "BITMAPS";

void ReadComposition(const char* path) { EXPECT_EQ(CUiComposition::Load(path), nullptr); }

void ReadFontStrip(const char* path)
{
    CImageFont font;
    font.Load(path, "AB", 0);
}

template <bool (*LOAD)(const char*, Image*, char)>
void ReadPicture(const char* path)
{
    Image image = {};
    LOAD(path, &image, 0);
    EXPECT_EQ(image.pixels, nullptr);
}

void ReadTga(const char* path)
{
    CTgaReader reader;
    EXPECT_EQ(reader.Load(path), TGA_ERR_OPEN);
}

void ReadModel(const char* path)
{
    CModel3D model;
    EXPECT_EQ(model.Load(path), 0);
}

void ReadMesh(const char* path) { EXPECT_EQ(LoadSimpleMesh(path), nullptr); }

void ReadMainScriptFile(const char*) { ReadMainScript(); }

void ReadDefinitions(const char* path) { EXPECT_FALSE(ReadDefinitionFile(g_EditorTextKeywords, path)); }

void ReadLevel(const char*)
{
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/niveaux/");
    char name[LEVEL_FILE_NAME_SIZE];
    EXPECT_EQ(FindNormalLevelFile(1, name), 0);
}

void ReadMusic(const char* path) { EXPECT_EQ(LoadMusicModule(path), -1); }

void ReadSound(const char* path) { EXPECT_EQ(LoadSoundEffect(path), nullptr); }

void ReadMenuTexts(const char* path) { EXPECT_EQ(LoadMenuTexts(path), 0); }

void ReadHelpTexts(const char* path) { EXPECT_EQ(LoadHelpTexts(path), 0); }

void ReadLanguages(const char*) { LoadLanguageList(); }

void ReadSettings(const char* path)
{
    char name[64];
    GetPrivateProfileStringA("Name", "GameName", "default", name, sizeof name, path);
    EXPECT_STREQ(name, "default");
}

void ReadPresentation(const char*)
{
    PresentationList list = {};
    EXPECT_FALSE(ReadPresentationList(&list));
}

// Each reader as the game calls it; those that take no path read the file the game reads.
const struct {
    const char* kind;
    const char* fifo; // the file as it lies on the disk
    void (*read)(const char* path);
} READERS[] = {
    { "3D text face", "data/gfx/fontes/zov.fnt", ReadFace },
    { "composition face", "data/pres/texte.ttf", ReadPageNaming<FONTES> },
    { "font strip", "data/gfx/fontes/fonte.png", ReadFontStrip },
    { "PNG picture", "data/gfx/divers/mouse.png", ReadPicture<LoadPngFile> },
    { "TGA picture", "data/gfx/capture.tga", ReadTga },
    { "JPEG 2000 picture", "data/gfx/background-game.jp2", ReadPicture<LoadJpeg2000Image> },
    { "picture by base name", "data/gfx/divers/up.png", ReadPicture<LoadImageByBaseName> },
    { "composition bitmap", "data/pres/terrain.jp2", ReadPageNaming<BITMAPS> },
    { "model", "data/3d/raquette/raquette.3d", ReadModel },
    { "mesh", "data/vais/vais01.3d", ReadMesh },
    { "main script", "data/scripts/scriptprincipal.txt", ReadMainScriptFile },
    { "definition file", "data/scripts/editeur.txt", ReadDefinitions },
    { "level", "data/niveaux/niveau1.niv", ReadLevel },
    { "music module", "data/music/menu.zik", ReadMusic },
    { "sound effect", "data/sound/menu.snd", ReadSound },
    { "composition", "data/pres/page1.txt", ReadComposition },
    { "menu text table", "data/textes0.txt", ReadMenuTexts },
    { "help text table", "data/aide0.txt", ReadHelpTexts },
    { "language list", "data/scripts/languages.txt", ReadLanguages },
    { "settings file", "data/gamename.ini", ReadSettings },
    { "presentation list", "data/scripts/presentation.txt", ReadPresentation },
};

} // namespace

TEST(FifoInTheDataSet, EveryReaderReturnsAtOnceAndNamesTheFile)
{
    RunInChildWithAlarm("the readers given FIFOs", 10, [] {
        for (const auto& reader : READERS) {
            // Said before the row, so that a child the alarm ends shows which reader waited.
            printf("a FIFO in place of the %s\n", reader.kind);
            fflush(stdout);
            alarm(10);
            MakeFoldersFor(reader.fifo);
            EXPECT_TRUE(MakeFifo(reader.fifo)) << reader.fifo;
            testing::internal::CaptureStderr();
            reader.read(reader.fifo);
            const std::string said = testing::internal::GetCapturedStderr();
            const std::string line = std::string(reader.fifo) + ": a FIFO, not a regular file; not read\n";
            size_t count = 0;
            for (size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1))
                count += at == 0 || said[at - 1] == '\n' ? 1 : 0;
            EXPECT_EQ(count, 1u) << reader.kind << " said:\n" << said;
            unlink(reader.fifo);
        }
    });
}
