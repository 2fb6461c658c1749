#include "game/shell/files/user_folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/player_files.h"
#include "game/shell/files/save_folders.h"
#include "game/shell/files/sprite_scripts.h"
#include "platform/directories.h"
#include "platform/folder_owner_access.h"
#include "platform/ini_files.h"
#include "platform/regular_file.h"
#include "platform/saved_file.h"

char g_StartDirectory[USER_PATH_SIZE];
char g_DataFolder[USER_PATH_SIZE];
char g_SavesFolder[USER_PATH_SIZE];
char g_CapturesFolder[USER_PATH_SIZE];
char g_PersonalFolders[3][USER_PATH_SIZE];
char g_ConfigPath[USER_PATH_SIZE];
char g_HighScoresPath[USER_PATH_SIZE];

std::string ShortConfigPath() { return std::string(g_SavesFolder) + "config2.txt"; }

std::vector<std::string> PlayerFilePaths() { return { g_ConfigPath, ShortConfigPath(), g_HighScoresPath }; }

static void CopyPath(char* out, const std::string& text)
{
    snprintf(out, USER_PATH_SIZE, "%s", text.c_str());
}

// Where the tree goes when its names do not fit: a folder nothing can be made in.
static const char* const UNUSABLE_BASE = "/dev/null/";

// Whether every name of the tree under base fits whole in its buffer.
static bool NamesFit(const std::string& base, const char (*subDirs)[USER_PATH_SIZE])
{
    const std::string saves = base + subDirs[1] + "/";
    for (const std::string& name : { base + subDirs[0] + "/", saves + "highscores.dat", saves + "config.txt",
             base + subDirs[2] + "/personal 3/" }) {
        if (name.size() >= (size_t)USER_PATH_SIZE)
            return false;
    }
    return true;
}

void DefaultGamePath(char* out, int size)
{
    const char* dataHome = getenv("XDG_DATA_HOME");
    std::string base;
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = getenv("HOME");
        if (home && home[0] == '/') {
            base = std::string(home) + "/.local/share";
        } else {
            // Without either the files still have a place, but not the one the player would look
            // in: said, so they are found.
            base = "./.local/share";
            fprintf(stderr, "neither XDG_DATA_HOME nor HOME names a folder; the player's files go to "
                            "%s/ruvex/ under the start folder\n", base.c_str());
        }
    }
    if (!base.empty() && base.back() != '/')
        base += '/';
    snprintf(out, size, "%sruvex/", base.c_str());
}

// Splits a path at '/' and '\', dropping empty parts.
static std::vector<std::string> PathParts(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Why a GamePath is not a relative path of plain folder names under the start folder, for the
// line that says it; null for one that is.
static const char* UnsafeGamePathReason(const char* path)
{
    if (path[0] == '/' || path[0] == '\\')
        return "is not a relative folder";
    if (path[0] && path[1] == ':')
        return "names a drive";
    int depth = 0;
    bool back = false;
    for (const std::string& part : PathParts(path)) {
        if (part.find(':') != std::string::npos)
            return "holds a ':'";
        if (part == "..") {
            back = true;
            if (--depth < 0)
                return "climbs out of the start folder";
        } else if (part != ".") {
            depth++;
        }
    }
    return back ? "holds \"..\"" : nullptr;
}

static bool IsPlainName(const char* name)
{
    if (name[0] == 0 || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    return strpbrk(name, "/\\:") == nullptr;
}

// Creates a folder of the tree unless it is there. One that cannot be is said with its reason,
// once, and kept in *failed: the folders inside it then fail only for want of it.
static void MakeFolder(const std::string& path, std::string* failed)
{
    // As the owner of the folders above would make it: a link planted on the way leads a run as
    // root nowhere that user could not write.
    const ActAsFolderOwner acting(path);
    if (_mkdir(path.c_str()) == 0 || errno == EEXIST || !failed->empty())
        return;
    fprintf(stderr, "%s: the folder cannot be created: %s; nothing is saved in it\n", path.c_str(), strerror(errno));
    *failed = path;
}

// Creates every folder of an absolute or relative path, one level after the other.
static void MakeFolders(const std::string& path, std::string* failed)
{
    std::string sofar = path.size() > 0 && path[0] == '/' ? "/" : "";
    for (const std::string& part : PathParts(path)) {
        sofar += part;
        MakeFolder(sofar, failed);
        sofar += '/';
    }
}

// A save killed half-way leaves its temporary file beside the file it was to replace: those of
// the program's own saves whose process is gone are removed at start. Only the folders the
// program saves into are looked at, for the names it saves there.
static void RemoveStaleTemporaries()
{
    RemoveStaleSaveTemporaries(g_SavesFolder, { "config.txt", "config2.txt", "highscores.dat" });
    // A player file that is a link is saved beside the file the link ends at, in a folder of
    // the player's where only the game's marked temporaries are taken.
    for (const std::string& file : PlayerFilePaths())
        RemoveStaleSaveTemporariesOf(file);
    for (const char* folder : g_PersonalFolders)
        RemoveStaleSaveTemporaries(folder, { "*.niv" });
    RemoveStaleSaveTemporaries(g_CapturesFolder, { "screenshot*.tga" });
    RemoveStaleSaveTemporaries(std::string(g_StartDirectory) + "/" + SPRITE_SCRIPT_FOLDER, { "*.txt" });
}

void SetUpUserFolders()
{
    if (!_getcwd(g_StartDirectory, sizeof(g_StartDirectory)))
        strcpy(g_StartDirectory, ".");
    for (char* c = g_StartDirectory; *c; c++) {
        if (*c == '\\')
            *c = '/';
    }

    char gamePath[USER_PATH_SIZE];
    char subDirs[3][USER_PATH_SIZE];
    static const char* const subKeys[3] = { "SubDir1", "SubDir2", "SubDir3" };
    static const char* const subDefaults[3] = { "captures", "saves", "data" };
    GetPrivateProfileStringA("Path", "GamePath", "", gamePath, sizeof(gamePath), "repertoire.ini");
    for (int i = 0; i < 3; i++) {
        GetPrivateProfileStringA("Path", subKeys[i], subDefaults[i], subDirs[i], sizeof(subDirs[i]), "repertoire.ini");
        if (!IsPlainName(subDirs[i])) {
            fprintf(stderr, "repertoire.ini: %s \"%s\" is not a plain folder name; using \"%s\"\n", subKeys[i],
                subDirs[i], subDefaults[i]);
            strcpy(subDirs[i], subDefaults[i]);
        }
    }

    // The base folder: a safe relative GamePath goes under the start folder; none, or one that
    // would reach outside it, gives the per-user default.
    std::string base;
    const char* unsafe = gamePath[0] != 0 ? UnsafeGamePathReason(gamePath) : nullptr;
    if (gamePath[0] != 0 && unsafe == nullptr) {
        base = std::string(g_StartDirectory) + "/";
        for (const std::string& part : PathParts(gamePath))
            base += part + "/";
    } else {
        if (gamePath[0] != 0)
            fprintf(stderr, "repertoire.ini: GamePath \"%s\" %s; using the default\n", gamePath, unsafe);
        // Room for the whole of it, however long the variables it comes from: one too long for
        // the names under it is said whole below.
        size_t room = 64;
        for (const char* variable : { "XDG_DATA_HOME", "HOME" })
            room += getenv(variable) != nullptr ? strlen(getenv(variable)) : 0;
        std::vector<char> fallback(room);
        DefaultGamePath(fallback.data(), (int)room);
        base = fallback.data();
    }

    ForgetSaveFolders();
    std::string failed;
    if (!NamesFit(base, subDirs)) {
        // A name cut to fit would be another file (".../saves/config.tx", or the saves folder
        // itself): the tree goes where no file can be, a device's name taken as a folder, so
        // every read there finds nothing and every save fails, and nothing lands elsewhere.
        fprintf(stderr, "%s: the path is too long for the game's files (at most %d bytes with their names); nothing is "
                        "read from it or saved in it in this run\n",
            base.c_str(), USER_PATH_SIZE - 1);
        base = UNUSABLE_BASE;
        failed = UNUSABLE_BASE;
    }
    MakeFolders(base, &failed);
    for (int i = 0; i < 3; i++)
        MakeFolder(base + subDirs[i], &failed);
    // Said above: the player's saves into that folder fail for want of it, without a word each.
    if (!failed.empty())
        NoteSaveFolderSaid(failed);
    CopyPath(g_CapturesFolder, base + subDirs[0] + "/");
    CopyPath(g_SavesFolder, base + subDirs[1] + "/");
    CopyPath(g_DataFolder, base + subDirs[2] + "/");
    CopyPath(g_ConfigPath, std::string(g_SavesFolder) + "config.txt");
    CopyPath(g_HighScoresPath, std::string(g_SavesFolder) + "highscores.dat");
    for (int i = 0; i < 3; i++) {
        const std::string folder = base + subDirs[2] + "/personal " + std::to_string(i + 1);
        MakeFolder(folder, &failed);
        CopyPath(g_PersonalFolders[i], folder + "/");
    }
    RemoveStaleTemporaries();
    ForgetUnreadablePlayerFiles();

    // First run: default settings. Scores and the player file are only created when missing, so
    // a lost config.txt never wipes them. A file that is there but cannot be read is no first
    // run: the loaders say so and keep it.
    if (PlayerFileMissing(g_ConfigPath)) {
        SaveCONFIG();
        if (PlayerFileMissing(g_HighScoresPath)) {
            ResetHighScores();
            SaveHighScores();
        }
        if (PlayerFileMissing(ShortConfigPath().c_str())) {
            SetDefaultPlayerName();
            SaveShortConfig();
        }
    }
}
