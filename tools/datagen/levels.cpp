// The level files of the level set "niveaux", one per layout under tools/datagen/levels/: the
// bricks are placed by the game's own placing and sized by the brick types just written, and the
// file is written by the game's own level saver.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/level/brick_types.h"
#include "game/level/level_file.h"
#include "scripts/definition_file.h"
#include "tools/datagen/generators.h"
#include "tools/datagen/level_layout.h"

namespace fs = std::filesystem;

void MakeLevels(DataOutput& out, const std::string& layoutFolder)
{
    const std::string typesPath = out.SourceRoot() + "/scripts/briques.txt";
    BeginBrickTypeRead();
    const bool read = ReadDefinitionFile(g_BrickTypeKeywords, typesPath.c_str());
    EndBrickTypeRead();
    FillBrickTypeList();
    if (!read)
        FailSource(typesPath, 0, "brick types could not be read");

    std::vector<fs::path> layouts;
    for (const auto& entry : fs::directory_iterator(layoutFolder))
        if (entry.path().extension() == ".txt")
            layouts.push_back(entry.path());
    std::sort(layouts.begin(), layouts.end());
    static LevelData level;
    for (const fs::path& path : layouts) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        LayoutError error;
        if (!BuildLevelFromLayout(text.str(), &level, &error))
            throw SourceError{path.string(), error.line, error.column, error.reason};
        // "tourelles.txt" becomes "tourelles.niv", "niveau3.txt" "niveau3.niv".
        const std::string name = "niveaux/" + path.stem().string() + ".niv";
        if (!SaveLevelFile(out.Stage(name).c_str(), &level))
            FailSource(path.string(), 0, "level file could not be written");
    }
}
