// The adapter description over SDL and OpenGL.
#include "platform/display_devices.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Answers a by-name lookup of the display adapter call without loading any library. LoadLibraryA
// hands out the made-up handle below, GetProcAddress turns that handle and one exact name into
// EnumDisplayDevicesA, and FreeLibrary merely recognises the handle, since nothing is held. The
// value is only compared here, not dereferenced.
static HMODULE const USER32_MODULE = (HMODULE)(intptr_t)0x7E000000;

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD deviceNumber, DISPLAY_DEVICEA* displayDevice, DWORD)
{
    if (displayDevice == nullptr || device != nullptr || deviceNumber != 0 || displayDevice->cb < sizeof(DISPLAY_DEVICEA)) {
        return FALSE;
    }
    // Clearing starts after cb, so the caller's size survives and DeviceID and DeviceKey come back
    // empty.
    memset((char*)displayDevice + sizeof(DWORD), 0, sizeof(DISPLAY_DEVICEA) - sizeof(DWORD));
    snprintf(displayDevice->DeviceName, sizeof(displayDevice->DeviceName), "\\\\.\\DISPLAY1");
    const char* description = nullptr;
    // glGetString needs a current context; without one, or if it returns null, the video driver's
    // name is used.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext() != nullptr) {
        description = (const char*)glGetString(GL_RENDERER);
    }
    if (description == nullptr && SDL_WasInit(SDL_INIT_VIDEO)) {
        description = SDL_GetCurrentVideoDriver();
    }
    snprintf(displayDevice->DeviceString, sizeof(displayDevice->DeviceString), "%s", description ? description : "");
    displayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
    return TRUE;
}

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (fileName != nullptr && strcasecmp(fileName, "user32.dll") == 0) {
        return USER32_MODULE;
    }
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (module == USER32_MODULE && name != nullptr && strcmp(name, "EnumDisplayDevicesA") == 0) {
        return (FARPROC)(void*)EnumDisplayDevicesA;
    }
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) { return module == USER32_MODULE ? TRUE : FALSE; }
