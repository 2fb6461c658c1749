#include "game/shell/files/data_set_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/level/data_set_mark.h"
#include "platform/win32.h"

namespace {

// A data set is a data/ folder holding the mark its generator writes last; the look never opens
// anything, so a FIFO or a device there cannot hold the start. Whatever else is there, the caller
// says that the folder is not a whole data set.
bool HoldsDataSet(const std::string& folder)
{
    return DataFileExistsQuietly((folder + "data/" + DATA_SET_MARK).c_str()) == 1;
}

// A folder data/ (any letter case) in the working folder.
bool HoldsDataFolder()
{
    _finddata64i32_t found;
    const intptr_t search = _findfirst64i32("data", &found);
    if (search == -1)
        return false;
    _findclose(search);
    return (found.attrib & _A_SUBDIR) != 0;
}

} // namespace

bool EnterDataSetFolder(const char* programPath)
{
    if (HoldsDataSet(""))
        return true;
    char started[1024];
    if (_getcwd(started, sizeof started) == nullptr)
        snprintf(started, sizeof started, "the folder started from");
    const std::string program = programPath != nullptr ? programPath : "";
    const size_t slash = program.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : program.substr(0, slash + 1);
    if (folder.empty() || !HoldsDataSet(folder)) {
        fprintf(stderr, "3D Ruvex: no data set: neither %s/data nor %s holds %s (see README)\n", started,
            folder.empty() ? "a folder beside the program" : (folder + "data").c_str(), DATA_SET_MARK);
        return false;
    }
    const bool partial = HoldsDataFolder();
    if (_chdir(folder.c_str()) != 0) {
        const int error = errno;
        fprintf(stderr, "3D Ruvex: no data set: %sdata holds one, but its folder cannot be entered: %s\n",
            folder.c_str(), strerror(error));
        return false;
    }
    if (partial)
        fprintf(stderr, "3D Ruvex: %s/data is not a whole data set (it lacks %s); using %sdata\n", started,
            DATA_SET_MARK, folder.c_str());
    else
        fprintf(stderr, "3D Ruvex: no data set in %s; using %sdata\n", started, folder.c_str());
    return true;
}
