// Saving a file so that a crash or a kill during the write leaves either the old file or the new
// one, and a machine that stops right after keeps the new one: the bytes go to a temporary file
// beside the target whose name is unique to the process, which is flushed to the disk and
// renamed over the target; then the folder itself is flushed, so the rename is on the disk too.
// Every file the program saves goes through these three calls. A file that is replaced keeps its
// permission bits (and, for a run as root, its owner and group; a new file in another user's
// folder gets the folder's: file_owner.h); one its owner may not write, one this process may not
// write, and a device, FIFO or socket are not replaced. A target that is a symbolic link stays one: the save goes to
// the file at the end of its chain, with the temporary beside that file.
// A run as root in another user's folder makes every step of a save as that user would
// (folder_owner_access.h): a link planted there leads it nowhere that user may not write.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

struct SavedFile {
    FILE* file = nullptr;
    std::string path; // as the caller gave it
    std::string target; // the file replaced: path, or the end of its chain of links
    std::string tempPath;
    const char* refusal = nullptr; // why the begin refused the target, said in place of errno's reason
};

// A save holds its temporary file for milliseconds: one this old whose process looks ended is a
// leftover (a process in another PID namespace, or on another machine sharing the folder, looks
// ended too, but its save is never this slow).
constexpr long SAVE_TEMPORARY_STALE_SECONDS = 3600;

// The game's mark in the names of its temporary files: no other program writes such a name, so
// the start's cleanup may take them where other programs keep files too.
constexpr const char* SAVE_TEMPORARY_MARK = "ruvex";

// Opens the temporary file "<target>.ruvex-<process id>-<count>.tmp" for writing (binary), created
// new, where target is path with its links followed (a link whose end is missing gives that end,
// created by the commit when its folder exists). Null when it cannot be, with errno telling why
// (ELOOP for a chain of links that does not end; EACCES for a target without its
// owner's write permission, which is never replaced; EACCES for one this process may not write
// itself, which a rename in a folder it may write would replace all the same; EINVAL for a
// device, FIFO or socket, which stays as it is, for root too); a refusal sets refusal.
// Permissions that cannot be set exactly (a folder without Unix modes) leave the temporary with
// those it was created with, said once a folder when they are not the replaced file's.
FILE* SavedFileBegin(SavedFile* save, const char* path);
// Flushes, syncs and closes the temporary file, renames it over the target and syncs the
// folder (a folder that cannot be synced is reported in one line; the save stands). Returns 1
// on success; on failure the temporary file is removed, the target is left as it was, errno
// tells why and 0 is returned: the caller reports it in one line naming the file.
int SavedFileCommit(SavedFile* save);
// Drops the temporary file and leaves the target as it was; errno is kept for the report.
void SavedFileAbort(SavedFile* save);
// The one line on stderr that says a save failed: the file as the caller named it (and the file
// its links end at, when that is another), and errno's reason (the refusal's for a target the
// begin refused). Call it right after the failure.
void ReportFailedSave(const SavedFile& save);
// Saves the size bytes as the whole file through the calls above; 1 on success, else 0 with
// the file as it was and the failure reported.
int SaveWholeFile(const char* path, const void* bytes, size_t size);
// True when there is nothing to read at path: no entry (or a link whose end is missing), which a
// save creates. A file that is there but cannot be read, or a folder there, is not missing.
bool SavedFileMissing(const char* path);
// What a look at path finds, as SavedFileMissing looks: 0 when something is there, ENOENT when
// nothing is, else why the look failed (EACCES for a folder on the way that may not be searched,
// ELOOP, ENAMETOOLONG...), when whether anything is there is not known.
int SavedFileLook(const char* path);
// The folder a save of path writes in, without a slash at its end: that of the file its chain of
// links ends at (path's own when the chain does not end), "." for a bare name.
std::string SavedFileFolder(const char* path);
// 0 when this process may create files in folder and rename them there, else why not: errno's
// EACCES or EROFS for a folder that refuses, ENOENT for one that is missing, ENOTDIR for a
// file in its place.
int FolderWriteError(const std::string& folder);
// True when the file a save of path would replace (its links followed) belongs to another user
// and this process may not write it, so the save is refused (as after a run as root in the
// player's folder): *owner receives that user's name and *runner the name of the user running
// the program (each "user <id>" when the system has no name for it).
bool SavedFileOfAnotherUser(const char* path, std::string* owner, std::string* runner);
// 0: commits skip the two syncs, for a tool whose files are remade whole when lost (the data
// set generator); 1 (the default): they sync.
void SetSavedFileSync(int on);

// Removes from `folder`, one of the program's own, the temporary files that saves of a process
// no longer running left behind: names "<target>.ruvex-<pid>-<count>.tmp" whose target matches
// one of the wildcard patterns (any letter case), that are plain files and were last written
// SAVE_TEMPORARY_STALE_SECONDS or more ago. Temporaries of running processes, younger ones and
// every other name stay, the unmarked "<target>.<pid>-<count>.tmp" of earlier versions too (the
// player may have named a file so). Returns how many were removed.
int RemoveStaleSaveTemporaries(const std::string& folder, std::initializer_list<const char*> targetPatterns);
// The same for the one file a save of path replaces (path, or the end of its chain of links),
// in the folder that holds it: a save through a link leaves its temporary beside the link's end,
// in a folder the player never gave the program, where other programs keep files. There only
// the marked names go, and only files of the user running the program.
int RemoveStaleSaveTemporariesOf(const std::string& path);
