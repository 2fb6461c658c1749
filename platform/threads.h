// Threads with the Windows calling shape, over POSIX threads. Suspension is cooperative: a
// suspended thread parks at its next Sleep (threads made here sleep on their own record, so a
// pending Sleep ends early to park), and SuspendThread waits until it has parked or ended.
// Priorities are recorded; an unprivileged Linux process cannot raise them, which is harmless.
#pragma once

#include "platform/win32_types.h"

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

// Starts `start(parameter)` on a new thread; flags may hold CREATE_SUSPENDED. Returns the handle
// (release it with CloseHandle) or null on failure. `security` and `stackSize` are ignored.
HANDLE CreateThread(void* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
    DWORD flags, DWORD* threadId);

BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Returns the previous suspend count, or (DWORD)-1 for a bad handle.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);

// Ends the calling thread with the given exit code (returning from the start routine is the
// same and preferred).
[[noreturn]] void ExitThread(DWORD exitCode);

// Waits until the thread has ended: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE thread, DWORD milliseconds);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
BOOL CloseHandle(HANDLE handle);

// A pseudo handle naming the calling thread.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();

// Used by Sleep: when the calling thread was made by CreateThread, sleeps on its record
// (parking while suspended) and returns 1; otherwise returns 0 and does nothing.
int SleepOnCurrentThreadRecord(DWORD milliseconds);
