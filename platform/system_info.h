// Facts about the machine: its name, the serial number of the volume holding the current
// directory, and the drive mask. Tests may fix the name and serial.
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

// Null returns to the real host name.
void SetComputerNameOverride(const char* name);
// `use` 0 returns to the real serial.
void SetVolumeSerialOverride(int use, DWORD serial);
