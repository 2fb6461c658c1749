// A save whose write fails: run in a child process whose files may not grow past a few bytes, a
// save creates its temporary file and fills its stream, and fails only when the bytes go to the
// disk, at its commit (or at a write the stream could not hold).
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildSave {
    std::string err; // what the child wrote on stderr
    bool exited = false; // it ended by itself, not by a signal
    bool saysSaved = false; // the save said it saved
};

// Runs save (true when it says it saved) in a child whose files may not grow past `limitBytes`,
// its stderr read through a pipe (a file would be held to the limit too).
inline ChildSave RunWithFileSizeLimit(const std::function<bool()>& save, rlim_t limitBytes)
{
    ChildSave result;
    int ends[2];
    if (pipe(ends) != 0)
        return result;
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        // Past the limit a write fails with EFBIG; the signal it also raises would end the child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = { limitBytes, limitBytes };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        const bool saved = save();
        fflush(stderr);
        _exit(saved ? 1 : 0);
    }
    close(ends[1]);
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, (size_t)n);
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return result;
    result.exited = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    result.saysSaved = result.exited && WEXITSTATUS(status) == 1;
    return result;
}
