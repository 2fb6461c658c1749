// datagen <source data folder> <output data folder> [level layout folder]
// Makes the whole data folder in a staging folder beside it, then moves the files in. A fault in
// a source stops the run with one line naming file and line; the data folder keeps its last good
// content.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "game/level/data_set_mark.h"
#include "platform/saved_file.h"
#include "tools/datagen/generators.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: datagen <source data folder> <output data folder> [level layout folder]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    // The data set is made whole or not at all (staging folder) and remade when lost: its files
    // need not reach the disk one by one.
    SetSavedFileSync(0);
    const std::string dataRoot = argv[2];
    const std::string staging = dataRoot + ".staging";
    std::error_code error;
    std::filesystem::remove_all(staging, error);
    DataOutput out(argv[1], staging);
    try {
        MakeTextTables(out);
        MakeFontStrips(out);
        MakePictures(out);
        MakeSpriteScripts(out);
        MakeSounds(out);
        MakeMusic(out);
        MakePresentation(out);
        MakeBrickData(out);
        MakeLevels(out, argc == 4 ? argv[3] : RUVEX_LEVEL_LAYOUTS);
        MakeModels(out);
        MakeEnemies(out);
        // Made last, so it is moved in last: a data folder holding it holds the whole set.
        out.WriteText(DATA_SET_MARK, "3D Ruvex data set: the game takes a data folder for its data set only when this "
                                     "file is in it.\n");
    } catch (const SourceError& e) {
        if (e.column > 0)
            fprintf(stderr, "datagen: %s:%d:%d: %s\n", e.file.c_str(), e.line, e.column, e.message.c_str());
        else
            fprintf(stderr, "datagen: %s:%d: %s\n", e.file.c_str(), e.line, e.message.c_str());
        std::filesystem::remove_all(staging, error);
        return 1;
    } catch (const std::exception& e) {
        fprintf(stderr, "datagen: %s\n", e.what());
        std::filesystem::remove_all(staging, error);
        return 1;
    }
    // The old mark goes first: a move cut short leaves a folder the game does not take for a set.
    std::filesystem::remove(std::filesystem::path(dataRoot) / DATA_SET_MARK, error);
    if (!CommitStagedFiles(staging, dataRoot, out.Names()))
        return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("datagen: %zu files in %s, %.2f s\n", out.Names().size(), dataRoot.c_str(), seconds);
    return 0;
}
