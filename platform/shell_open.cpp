// ShellExecuteA over posix_spawn.
#include "platform/shell_open.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "platform/file_paths.h"

// Starts a viewer program for a local document and reports the outcome as a Win32-style code. A
// request passes the switch, the operation, the path lookup and the file type in that order, and
// each failure returns before any process exists. The switch and the program name are plain
// statics without a lock.
extern char** environ;

static int s_Enabled = 0;
static char s_Program[256] = "xdg-open";

void SetShellOpenEnabled(int enabled) { s_Enabled = enabled ? 1 : 0; }

void SetShellOpenProgram(const char* program)
{
    // Null or an empty name brings back the default.
    snprintf(s_Program, sizeof(s_Program), "%s", program != nullptr && program[0] ? program : "xdg-open");
}

static bool HasDocumentExtension(const char* path)
{
    // The last dot of the whole path counts, so "a.html/readme" is refused.
    const char* const dot = strrchr(path, '.');
    return dot != nullptr && (strcasecmp(dot, ".html") == 0 || strcasecmp(dot, ".htm") == 0);
}

static HINSTANCE Result(intptr_t code) { return (HINSTANCE)code; }

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR directory, INT)
{
    if (!s_Enabled) {
        return Result(SE_ERR_ACCESSDENIED);
    }
    if (file == nullptr || file[0] == 0 || (operation != nullptr && strcasecmp(operation, "open") != 0)) {
        return Result(SE_ERR_NOASSOC);
    }
    std::string wanted = file;
    // A leading backslash also counts as absolute, so such a name is not joined to the directory.
    if (directory != nullptr && directory[0] && file[0] != '/' && file[0] != '\\') {
        wanted = std::string(directory) + "/" + file;
    }
    char resolved[PATH_MAX];
    if (ResolveDataPath(wanted.c_str(), resolved, sizeof(resolved)) != 1) {
        return Result(SE_ERR_FNF);
    }
    char absolute[PATH_MAX];
    struct stat info;
    // realpath follows symbolic links, so the extension test below sees the real target's name.
    if (realpath(resolved, absolute) == nullptr || stat(absolute, &info) != 0 || !S_ISREG(info.st_mode)) {
        return Result(SE_ERR_FNF);
    }
    if (!HasDocumentExtension(absolute)) {
        fprintf(stderr, "ShellExecuteA: only .html documents are opened, not %s\n", absolute);
        return Result(SE_ERR_NOASSOC);
    }
    char* const arguments[] = { s_Program, absolute, nullptr };
    pid_t child = 0;
    // Both calls return the error number directly instead of setting errno.
    const int failed = strchr(s_Program, '/') != nullptr
        ? posix_spawn(&child, s_Program, nullptr, nullptr, arguments, environ)
        : posix_spawnp(&child, s_Program, nullptr, nullptr, arguments, environ);
    if (failed != 0) {
        fprintf(stderr, "ShellExecuteA: cannot start %s (error %d)\n", s_Program, failed);
        return Result(SE_ERR_NOASSOC);
    }
    // The viewer runs on its own; a helper thread collects its exit so it leaves no zombie.
    std::thread([child] {
        // The process id is captured by value because the caller returns while this thread still
        // waits.
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return Result(42);
}
