// Everything of the Windows-shaped layer in one include: types, window and messages, cursor,
// clock, threads, settings files, document opening, machine facts and data paths (sockets are
// in platform/winsock.h, included only where needed).
#pragma once

#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/directories.h"
#include "platform/display_devices.h"
#include "platform/file_paths.h"
#include "platform/ini_files.h"
#include "platform/messages.h"
#include "platform/shell_open.h"
#include "platform/system_info.h"
#include "platform/threads.h"
#include "platform/win32_types.h"
#include "platform/window.h"
