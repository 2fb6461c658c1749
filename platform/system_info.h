// Facts about the machine: its name, the serial number of the volume holding the current
// directory, the drive mask, and where the running program lies. Tests may fix the name and serial.
#pragma once

#include "platform/win32_types.h"

#define MAX_COMPUTERNAME_LENGTH 15

// The host name up to its first dot, in capitals, at most 15 characters. On success `size`
// receives the length; when the buffer is too small it fails and `size` receives the length
// needed including the terminating zero.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);

// Only the serial number is filled (from the file system id of `root`, the current directory
// when null); the other outputs receive empty values.
BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
    LPDWORD maximumComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName, DWORD fileSystemNameSize);

// One drive, C: (bit 2).
DWORD GetLogicalDrives();

// The full path of the running program (module must be null), its length returned; 0 when it
// cannot be read or does not fit in `size` bytes with its terminating zero (buffer then "").
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Null returns to the real host name.
void SetComputerNameOverride(const char* name);
// `use` 0 returns to the real serial.
void SetVolumeSerialOverride(int use, DWORD serial);
