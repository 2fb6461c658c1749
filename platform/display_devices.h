// The display adapter's description, reached the way the game reaches it: a system library
// loaded by name and a function looked up in it.
#pragma once

#include "platform/win32_types.h"

struct DISPLAY_DEVICEA {
    DWORD cb;
    CHAR DeviceName[32];
    CHAR DeviceString[128];
    DWORD StateFlags;
    CHAR DeviceID[128];
    CHAR DeviceKey[128];
};
static_assert(sizeof(DISPLAY_DEVICEA) == 424, "display device record is 424 bytes");

#define DISPLAY_DEVICE_ATTACHED_TO_DESKTOP 0x00000001
#define DISPLAY_DEVICE_PRIMARY_DEVICE 0x00000004

typedef INT_PTR (*FARPROC)();

// Device 0 is the one adapter: its description is the OpenGL renderer's name when a drawing
// context is current, else the video driver's name, else empty.
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD deviceNumber, DISPLAY_DEVICEA* displayDevice, DWORD flags);

// Only "User32.DLL" (any case) is known, and in it only "EnumDisplayDevicesA".
HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
