// The data set is looked for in the folder the game was started in, then beside the program.
#include <cerrno>
#include <cstddef>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "game/shell/files/data_set_folder.h"
#include "platform/system_info.h"
#include "shell_fixtures.h"
#include "tests/common/special_files.h"

namespace {

std::string WorkingFolder()
{
    char folder[4096];
    return getcwd(folder, sizeof folder) != nullptr ? std::string(folder) : std::string();
}

// Each case starts in a folder "start" beside a folder "game" that holds the program (never run).
// A data set is a data/ folder holding the mark its generator writes last: the project's own
// data/ of source texts, a set cut short or a FIFO for the mark is no data set.
TEST(DataSetFolder, StartFolderFirstThenTheProgramsFolder)
{
    enum Start { NOTHING, WHOLE, PARTIAL, FIFO_MARK };
    enum Said { SILENT, NONE_THERE, NOT_WHOLE, NOWHERE };
    struct Case {
        const char* name;
        Start start;
        bool dataBesideProgram;
        const char* program; // relative to the case's folder; "" for unknown
        bool found;
        const char* endsIn;  // the working folder afterwards
        Said said;
    };
    const Case cases[] = {
        { "start folder", WHOLE, true, "game/ruvex", true, "/start", SILENT },
        { "beside the program", NOTHING, true, "game/ruvex", true, "/game", NONE_THERE },
        { "texts only in the start folder", PARTIAL, true, "game/ruvex", true, "/game", NOT_WHOLE },
        { "a FIFO for the mark", FIFO_MARK, true, "game/ruvex", true, "/game", NOT_WHOLE },
        { "nowhere", NOTHING, false, "game/ruvex", false, "/start", NOWHERE },
        { "texts only, nothing beside", PARTIAL, false, "game/ruvex", false, "/start", NOWHERE },
        { "program unknown", NOTHING, true, "", false, "/start", NOWHERE },
        { "program in the case's folder", NOTHING, true, "ruvex", false, "/start", NOWHERE },
    };
    const std::string top = WorkingFolder();
    for (const Case& c : cases) {
        const std::string folder = top + "/data_set_" + std::to_string(&c - cases);
        EnterNewFolder(folder);
        WriteTextFile("start/.keep", "");
        if (c.start == WHOLE)
            WriteTextFile("start/data/dataset.txt", "mark\n");
        if (c.start != NOTHING)
            WriteTextFile("start/data/textes0.txt", "\"x\"\nEND\n");
        if (c.start == FIFO_MARK) {
            ASSERT_TRUE(MakeFifo("start/data/dataset.txt"));
        }
        if (c.dataBesideProgram) {
            WriteTextFile("game/DATA/Textes0.txt", "\"x\"\nEND\n");
            WriteTextFile("game/DATA/DataSet.txt", "mark\n");
        }
        ASSERT_EQ(chdir("start"), 0);
        const std::string program = c.program[0] == 0 ? "" : folder + "/" + c.program;
        testing::internal::CaptureStderr();
        EXPECT_EQ(EnterDataSetFolder(program.c_str()), c.found) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(WorkingFolder(), folder + c.endsIn) << c.name;
        const std::string using_ = "; using " + folder + "/game/data\n";
        const std::string beside = program.empty() ? "a folder beside the program"
                                                   : program.substr(0, program.rfind('/') + 1) + "data";
        const std::string line = c.said == SILENT ? ""
            : c.said == NONE_THERE ? "3D Ruvex: no data set in " + folder + "/start" + using_
            : c.said == NOT_WHOLE  ? "3D Ruvex: " + folder + "/start/data is not a whole data set (it lacks dataset.txt)" + using_
                                   : "3D Ruvex: no data set: neither " + folder + "/start/data nor " + beside +
                                     " holds dataset.txt (see README)\n";
        EXPECT_EQ(said, line) << c.name;
        ASSERT_EQ(chdir(top.c_str()), 0);
    }
}

// From here on every chdir of this process fails with EACCES: a run as root passes every
// permission check, so the kernel's system-call filter stands in for a folder that cannot be
// entered. False when the filter could not be set.
bool RefuseEveryChdir()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_chdir, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = { (unsigned short)(sizeof filter / sizeof filter[0]), filter };
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The program's folder holds the data set but cannot be entered: false, with one line that names
// the folder and the reason (in a child process, whose chdir calls all fail).
TEST(DataSetFolderDeathTest, AProgramsFolderThatCannotBeEnteredIsSaid)
{
    const std::string top = WorkingFolder();
    const std::string folder = top + "/data_set_unenterable";
    EnterNewFolder(folder);
    WriteTextFile("start/.keep", "");
    WriteTextFile("game/data/dataset.txt", "mark\n");
    ASSERT_EQ(chdir("start"), 0);
    const std::string program = folder + "/game/ruvex";
    EXPECT_EXIT(
        {
            if (!RefuseEveryChdir())
                _exit(2);
            _exit(EnterDataSetFolder(program.c_str()) ? 0 : 1);
        },
        testing::ExitedWithCode(1),
        "^3D Ruvex: no data set: " + folder + "/game/data holds one, but its folder cannot be entered: "
            "Permission denied\n$");
    ASSERT_EQ(chdir(top.c_str()), 0);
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
