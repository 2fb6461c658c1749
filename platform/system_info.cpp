// Machine name, volume serial and the program's path over POSIX.
#include "platform/system_info.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Answers Win32 questions about the machine from POSIX calls. The name and the volume serial each
// have an override, a flag beside a value, that is consulted before the system is asked. These
// statics have no lock, so overrides should be set before other threads ask.
static char s_NameOverride[64] = "";
static bool s_HasNameOverride = false;
static bool s_HasSerialOverride = false;
static DWORD s_SerialOverride = 0;

void SetComputerNameOverride(const char* name)
{
    // An empty string is still an override and yields an empty name; only null clears it.
    s_HasNameOverride = name != nullptr;
    snprintf(s_NameOverride, sizeof(s_NameOverride), "%s", name != nullptr ? name : "");
}

void SetVolumeSerialOverride(int use, DWORD serial)
{
    s_HasSerialOverride = use != 0;
    s_SerialOverride = serial;
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size)
{
    if (size == nullptr) {
        return FALSE;
    }
    char host[256] = "";
    if (s_HasNameOverride) {
        snprintf(host, sizeof(host), "%s", s_NameOverride);
    } else if (gethostname(host, sizeof(host) - 1) != 0) {
        snprintf(host, sizeof(host), "LOCALHOST");
    }
    // gethostname may leave a cut name without a terminator.
    host[sizeof(host) - 1] = 0;
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    size_t length = 0;
    // "build-01.lan" becomes "BUILD-01", length 8; a buffer of 8 bytes then fails and reports 9.
    while (host[length] != 0 && host[length] != '.' && length < MAX_COMPUTERNAME_LENGTH) {
        name[length] = (char)toupper((unsigned char)host[length]);
        length++;
    }
    name[length] = 0;
    if (buffer == nullptr || *size < length + 1) {
        *size = (DWORD)(length + 1);
        return FALSE;
    }
    memcpy(buffer, name, length + 1);
    *size = (DWORD)length;
    return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
    LPDWORD maximumComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName, DWORD fileSystemNameSize)
{
    const char* const path = root != nullptr && root[0] ? root : ".";
    DWORD serial = s_SerialOverride;
    // With an override set, the path is not looked at, so a root that does not exist succeeds too.
    if (!s_HasSerialOverride) {
        struct statvfs volume;
        struct stat info;
        // A file system id of zero is taken as none, and the device number is used instead.
        if (statvfs(path, &volume) == 0 && volume.f_fsid != 0) {
            // Folds the upper half into the lower: 0x100000003 gives 3 ^ 1 = 2.
            serial = (DWORD)(volume.f_fsid ^ (volume.f_fsid >> 32));
        } else if (stat(path, &info) == 0) {
            serial = (DWORD)info.st_dev;
        } else {
            return FALSE;
        }
    }
    if (serialNumber != nullptr) {
        *serialNumber = serial;
    }
    if (volumeName != nullptr && volumeNameSize > 0) {
        volumeName[0] = 0;
    }
    if (maximumComponentLength != nullptr) {
        *maximumComponentLength = 255;
    }
    if (fileSystemFlags != nullptr) {
        *fileSystemFlags = 0;
    }
    if (fileSystemName != nullptr && fileSystemNameSize > 0) {
        fileSystemName[0] = 0;
    }
    return TRUE;
}

DWORD GetLogicalDrives() { return 0x4; }

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = 0;
    if (module != nullptr)
        return 0;
    const ssize_t length = readlink("/proc/self/exe", buffer, size);
    // readlink adds no terminator and cuts silently, so a length equal to size may be a cut path
    // and leaves no room for the zero.
    if (length <= 0 || (DWORD)length >= size) {
        buffer[0] = 0;
        return 0;
    }
    buffer[length] = 0;
    return (DWORD)length;
}
