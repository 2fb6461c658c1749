#include "game/shell/files/data_set_folder.h"

#include <cstdio>
#include <string>

#include "platform/win32.h"

namespace {

// The file every start-up reads first: its presence marks a data set.
const char* const DATA_SET_MARK = "data/textes0.txt";

bool HoldsDataSet(const std::string& folder) { return DataFileExists((folder + DATA_SET_MARK).c_str()) == 1; }

} // namespace

bool EnterDataSetFolder(const char* programPath)
{
    if (HoldsDataSet(""))
        return true;
    const std::string program = programPath != nullptr ? programPath : "";
    const size_t slash = program.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = program.substr(0, slash + 1);
    if (!HoldsDataSet(folder))
        return false;
    char started[1024];
    if (_getcwd(started, sizeof started) == nullptr)
        snprintf(started, sizeof started, "the folder started from");
    if (_chdir(folder.c_str()) != 0)
        return false;
    fprintf(stderr, "3D Ruvex: no data set in %s; using %sdata\n", started, folder.c_str());
    return true;
}
