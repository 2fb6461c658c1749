// The data set is looked for in the folder the game was started in, then beside the program.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "game/shell/files/data_set_folder.h"
#include "platform/system_info.h"
#include "shell_fixtures.h"

namespace {

std::string WorkingFolder()
{
    char folder[4096];
    return getcwd(folder, sizeof folder) != nullptr ? std::string(folder) : std::string();
}

// Each case starts in a folder "start" beside a folder "game" that holds the program (never run).
TEST(DataSetFolder, StartFolderFirstThenTheProgramsFolder)
{
    struct Case {
        const char* name;
        bool dataInStart, dataBesideProgram;
        const char* program; // relative to the case's folder; "" for unknown
        bool found;
        const char* endsIn;  // the working folder afterwards
        bool saysWhich;
    };
    const Case cases[] = {
        { "start folder", true, true, "game/ruvex", true, "/start", false },
        { "beside the program", false, true, "game/ruvex", true, "/game", true },
        { "nowhere", false, false, "game/ruvex", false, "/start", false },
        { "program unknown", false, true, "", false, "/start", false },
        { "program without a folder", false, true, "ruvex", false, "/start", false },
    };
    const std::string top = WorkingFolder();
    for (const Case& c : cases) {
        const std::string folder = top + "/data_set_" + std::to_string(&c - cases);
        EnterNewFolder(folder);
        WriteTextFile(c.dataInStart ? "start/data/textes0.txt" : "start/.keep", "\"x\"\nEND\n");
        if (c.dataBesideProgram)
            WriteTextFile("game/DATA/Textes0.txt", "\"x\"\nEND\n");
        ASSERT_EQ(chdir("start"), 0);
        const std::string program = c.program[0] == 0 ? "" : folder + "/" + c.program;
        testing::internal::CaptureStderr();
        EXPECT_EQ(EnterDataSetFolder(program.c_str()), c.found) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(WorkingFolder(), folder + c.endsIn) << c.name;
        if (c.saysWhich)
            EXPECT_EQ(said, "3D Ruvex: no data set in " + folder + "/start; using " + folder + "/game/data\n") << c.name;
        else
            EXPECT_EQ(said, "") << c.name;
        ASSERT_EQ(chdir(top.c_str()), 0);
    }
}

TEST(DataSetFolder, ProgramPathIsTheRunningProgram)
{
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::string(path).substr(std::string(path).find_last_of('/') + 1), "test_shell_files");
    char tiny[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 0u);
    EXPECT_STREQ(tiny, "");
}

} // namespace
