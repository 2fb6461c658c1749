// Runs a piece of work in a child process with an ordinary user's rights: nobody, when the
// tests run as root, whom a file of mode 000 refuses as it refuses a player.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

// What the work wrote on stderr; "the child failed: " before it when the work returned other
// than 0 or the child could not take nobody's rights.
inline std::string StderrOfWorkAsAPlayer(const std::function<int()>& work)
{
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 2);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                                  setresuid(65534, 65534, 65534) != 0))
            _exit(2);
        _exit(work());
    }
    close(out[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "the child failed: " + said;
}
