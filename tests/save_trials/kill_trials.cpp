// Kill -9 trials of every save of the player's files: a process saves config.txt, config2.txt,
// highscores.dat, a level of the editor and a sprite script over and over through the game's
// own routines, alternating two versions, and is killed at a moment spread over the time one
// save of the chosen file takes (from its start to half as long again after). After each kill
// every file must be the one version or the other, byte for byte (never empty, cut or mixed),
// the next start must remove the temporary file the kill left (dated back past the age from
// which a start takes it for a leftover), the game's loaders must read each back without a word
// on stderr, and, given a build folder, the program itself must start on those files and end
// cleanly.
//
// Usage: save_kill_trials FOLDER KILLS [BUILD_FOLDER [SECONDS]]
//   FOLDER        an empty folder for the trial's user files (it becomes $XDG_DATA_HOME)
//   KILLS         how many kills, spread evenly over the five files
//   BUILD_FOLDER  a folder holding ruvex and its data/: after each kill the program runs there
//                 headless for SECONDS (2), is asked to quit (SIGTERM) and must exit with 0
//                 within 20 s, with no line about the player's files on stderr.
// Prints one line per kill that went wrong and a summary; exit status 1 when any did.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "game/shell/files/user_folders.h"
#include "save_kinds.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs fn in a child process with stderr sent to errPath; its exit status.
template <typename F> int RunInChild(const std::string& errPath, F fn)
{
    const pid_t child = fork();
    if (child == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        _exit(fn());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The program in the build folder, headless, for the given time, then asked to quit.
bool ProgramStartsAndEndsCleanly(const std::string& build, const std::string& home, double seconds,
    const std::string& errPath, std::string* why)
{
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(build.c_str()) != 0)
            _exit(126);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The software renderer on the drawing thread, as in the test programs, unless the caller
        // chose otherwise: its rasteriser threads may write into a frame's freed fence.
        setenv("LP_NUM_THREADS", "0", 0);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = open("/dev/null", O_WRONLY);
        dup2(err, 2);
        dup2(out, 1);
        execl("./ruvex", "ruvex", (char*)nullptr);
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    kill(child, SIGTERM);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            *why = "the program did not end within 20 s of SIGTERM";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = WIFEXITED(status) ? "the program exited with " + std::to_string(WEXITSTATUS(status))
                                 : "the program died of signal " + std::to_string(WTERMSIG(status));
        return false;
    }
    const std::string err = ReadWholeFile(errPath);
    for (const char* name : { "config.txt", "config2.txt", "highscores.dat", "saves/" }) {
        if (err.find(name) != std::string::npos) {
            *why = std::string("the program's stderr speaks of ") + name + ":\n" + err;
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || atoi(argv[2]) < 1) {
        fprintf(stderr, "usage: save_kill_trials FOLDER KILLS [BUILD_FOLDER [SECONDS]]\n");
        return 2;
    }
    const int kills = atoi(argv[2]);
    std::string build;
    if (argc > 3) {
        char resolved[4096];
        if (!realpath(argv[3], resolved)) {
            fprintf(stderr, "save_kill_trials: no build folder %s\n", argv[3]);
            return 2;
        }
        build = resolved;
    }
    mkdir(argv[1], 0755);
    char home[4096];
    if (!realpath(argv[1], home) || chdir(home) != 0) {
        fprintf(stderr, "save_kill_trials: cannot use the folder %s\n", argv[1]);
        return 2;
    }
    const double programSeconds = argc > 4 ? atof(argv[4]) : 2.0;
    setenv("XDG_DATA_HOME", home, 1);
    PrepareSaveKinds();

    // The two versions of every file, and how long one save of each takes.
    std::string expected[SAVE_KIND_COUNT][2];
    double saveSeconds[SAVE_KIND_COUNT];
    for (int k = 0; k < SAVE_KIND_COUNT; k++) {
        for (int v = 1; v >= 0; v--) {
            g_SaveKinds[k].save(v);
            expected[k][v] = ReadWholeFile(g_SaveKinds[k].path());
        }
        const auto start = Clock::now();
        for (int i = 0; i < 20; i++)
            g_SaveKinds[k].save(i % 2 == 0 ? 1 : 0);
        saveSeconds[k] = std::chrono::duration<double>(Clock::now() - start).count() / 20;
        printf("%-15s %5zu / %5zu bytes, one save %.2f ms\n", g_SaveKinds[k].name, expected[k][0].size(),
            expected[k][1].size(), saveSeconds[k] * 1000);
    }

    std::mt19937 random(20240611);
    int failures = 0;
    int newVersion[SAVE_KIND_COUNT] = {}, oldVersion[SAVE_KIND_COUNT] = {}, duringSave[SAVE_KIND_COUNT] = {};
    const std::string errPath = std::string(home) + "/stderr.txt";
    for (int trial = 0; trial < kills; trial++) {
        const int target = trial % SAVE_KIND_COUNT;
        std::string before[SAVE_KIND_COUNT];
        for (int k = 0; k < SAVE_KIND_COUNT; k++)
            before[k] = ReadWholeFile(g_SaveKinds[k].path());
        int marks[2];
        if (pipe(marks) != 0)
            return 2;
        const int firstVersion = (int)(random() % 2);
        const pid_t child = fork();
        if (child == 0) {
            close(marks[0]);
            for (int cycle = 0;; cycle++) {
                for (int k = 0; k < SAVE_KIND_COUNT; k++) {
                    const char mark = (char)k;
                    if (write(marks[1], &mark, 1) != 1)
                        _exit(3);
                    g_SaveKinds[k].save((cycle + firstVersion) % 2);
                }
            }
        }
        close(marks[1]);
        // The target's save starts right after its mark: the kill falls from its start to half
        // as long again after its usual end, in the first, second or third round.
        const int round = 1 + (int)(random() % 3);
        const double delay = std::uniform_real_distribution<double>(0, 1.5 * saveSeconds[target])(random);
        // The marks are polled, not waited for, so the kill's moment does not wait for a wake-up.
        fcntl(marks[0], F_SETFL, O_NONBLOCK);
        int seen = 0;
        char mark;
        while (seen < round) {
            const ssize_t got = read(marks[0], &mark, 1);
            if (got == 1)
                seen += mark == target ? 1 : 0;
            else if (got == 0 || errno != EAGAIN)
                break;
        }
        const auto until = Clock::now() + std::chrono::duration<double>(delay);
        while (Clock::now() < until) {
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(marks[0]);

        for (int k = 0; k < SAVE_KIND_COUNT; k++)
            duringSave[k] += LeftTemporaries(g_SaveKinds[k]);
        std::string problem;
        for (int k = 0; k < SAVE_KIND_COUNT; k++) {
            const std::string now = ReadWholeFile(g_SaveKinds[k].path());
            if (now != expected[k][0] && now != expected[k][1])
                problem += std::string(" ") + g_SaveKinds[k].name + " is neither version (" +
                    std::to_string(now.size()) + " bytes);";
            if (k == target)
                (now == before[k] ? oldVersion : newVersion)[k]++;
        }
        // A start of the program sets up the user folders, which removes the killed save's
        // temporary file once it is old enough to be a leftover (its age is put back past that
        // here), then reads the files.
        for (int k = 0; k < SAVE_KIND_COUNT; k++)
            AgeTemporaries(g_SaveKinds[k]);
        const int loaded = RunInChild(errPath, [] {
            SetUpUserFolders();
            for (int k = 0; k < SAVE_KIND_COUNT; k++) {
                if (!g_SaveKinds[k].loads())
                    return 10 + k;
            }
            return 0;
        });
        const std::string loaderErr = ReadWholeFile(errPath);
        if (loaded != 0 || !loaderErr.empty())
            problem += " the loaders refused a file (status " + std::to_string(loaded) + "): " + loaderErr;
        for (int k = 0; k < SAVE_KIND_COUNT; k++) {
            if (LeftTemporaries(g_SaveKinds[k]) != 0)
                problem += std::string(" a temporary file of ") + g_SaveKinds[k].name + " was left after a start;";
        }
        std::string why;
        if (!build.empty() && !ProgramStartsAndEndsCleanly(build, home, programSeconds, errPath, &why))
            problem += " " + why;
        for (int k = 0; !build.empty() && k < SAVE_KIND_COUNT; k++) {
            const std::string now = ReadWholeFile(g_SaveKinds[k].path());
            if (now != expected[k][0] && now != expected[k][1])
                problem += std::string(" after the program ran, ") + g_SaveKinds[k].name + " is neither version;";
        }
        if (!problem.empty()) {
            failures++;
            printf("kill %d (%s, %.3f ms after the start of save %d):%s\n", trial, g_SaveKinds[target].name,
                delay * 1000, round, problem.c_str());
        }
    }

    printf("%d kills; per file: kills aimed at its save / kills that fell inside one of its saves (a temporary\n"
           "file was left, which the next start removed) / aimed kills that left the old version / the new version\n",
        kills);
    for (int k = 0; k < SAVE_KIND_COUNT; k++)
        printf("  %-15s %4d %4d %4d %4d\n", g_SaveKinds[k].name,
            kills / SAVE_KIND_COUNT + (k < kills % SAVE_KIND_COUNT ? 1 : 0), duringSave[k], oldVersion[k],
            newVersion[k]);
    printf("%s: %d of %d kills went wrong\n", failures ? "FAILED" : "passed", failures, kills);
    return failures ? 1 : 0;
}
