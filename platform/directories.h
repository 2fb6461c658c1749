// The C runtime's directory calls: the current directory, making folders and listing the
// entries that match a wildcard pattern. Backslashes in paths act as slashes; patterns
// ("*.niv", "saves\\*.*") match names without regard to case. Listings come out sorted by
// name so that they are the same on every run.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

typedef int64_t __time64_t;
typedef unsigned long _fsize_t;

struct _finddata64i32_t {
    unsigned attrib;
    __time64_t time_create;
    __time64_t time_access;
    __time64_t time_write;
    _fsize_t size;
    char name[260];
};

// Returns `buffer` holding the current directory, or null when it does not fit.
char* _getcwd(char* buffer, int size);
// 0 on success, -1 on failure (errno set).
int _chdir(const char* path);
// 0 when the folder was made, -1 when it exists already or cannot be made (errno set). Made by
// root in another user's folder, it is given that folder's owner and group (file_owner.h).
int _mkdir(const char* path);

// Returns a search handle and the first match, or -1 when nothing matches (errno ENOENT) or the
// folder cannot be listed (errno says why: ENOTDIR, EACCES...).
intptr_t _findfirst64i32(const char* pattern, _finddata64i32_t* found);
// 0 and the next match, or -1 at the end.
int _findnext64i32(intptr_t handle, _finddata64i32_t* found);
int _findclose(intptr_t handle);
