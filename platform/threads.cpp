// Threads over pthreads, with a record per thread for suspension, priority and exit code.
#include "platform/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// Runs Win32-style threads on detached pthreads, each with a heap record that its handle points
// to. The creator's handle and the running thread share the record, and whichever lets go last
// deletes it. One mutex and one condition variable per record carry all changes: suspend, resume
// and exit. Suspension is cooperative: a thread stops only before its start routine, when it
// suspends itself, or inside SleepOnCurrentThreadRecord.
static const uint32_t THREAD_RECORD_TAG = 0x54485244; // "THRD"
// A marker, not an address; RecordOf must compare against it before it reads through a handle.
static HANDLE const CURRENT_THREAD_PSEUDO_HANDLE = (HANDLE)(intptr_t)-2;
static const int SUSPEND_WAIT_LIMIT_MS = 2000;

// The lock guards the suspend count, the flags, the exit code and the priority. The start routine,
// parameter and id are set before the thread exists and only read afterwards.
struct ThreadRecord {
    uint32_t tag = THREAD_RECORD_TAG;
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID parameter = nullptr;
    DWORD id = 0;
    std::mutex lock;
    std::condition_variable changed;
    int suspendCount = 0;
    bool parked = false;
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    // One reference for the handle, one for the running thread.
    std::atomic<int> references{ 2 };
};

// Null in threads not started by CreateThread, and again once FinishThread has run.
static thread_local ThreadRecord* t_Current = nullptr;
static std::atomic<DWORD> s_NextThreadId{ 1 };

static ThreadRecord* RecordOf(HANDLE handle)
{
    if (handle == CURRENT_THREAD_PSEUDO_HANDLE) {
        return t_Current;
    }
    ThreadRecord* const record = (ThreadRecord*)handle;
    // The tag is read through the pointer, so a handle must not be used after it is closed.
    if (record == nullptr || record->tag != THREAD_RECORD_TAG) {
        return nullptr;
    }
    return record;
}

static void ReleaseRecord(ThreadRecord* record)
{
    // fetch_sub returns the old value, so 1 means this was the last reference.
    if (record->references.fetch_sub(1) == 1) {
        record->tag = 0;
        delete record;
    }
}

// Blocks the calling thread (whose record is locked by `held`) while its suspend count is
// above zero.
static void ParkWhileSuspended(ThreadRecord* record, std::unique_lock<std::mutex>& held)
{
    // The loop covers spurious wakeups and nested suspends. The notification tells a waiting
    // SuspendThread that this thread has parked, and wait() gives up the lock so that ResumeThread
    // can get in.
    while (record->suspendCount > 0) {
        record->parked = true;
        record->changed.notify_all();
        record->changed.wait(held);
    }
    record->parked = false;
}

static void FinishThread(ThreadRecord* record, DWORD exitCode)
{
    {
        // The guard's scope must end before ReleaseRecord, which may delete the record and its
        // mutex.
        const std::lock_guard<std::mutex> guard(record->lock);
        record->finished = true;
        record->exitCode = exitCode;
        record->changed.notify_all();
    }
    t_Current = nullptr;
    ReleaseRecord(record);
}

static void* ThreadEntry(void* argument)
{
    ThreadRecord* const record = (ThreadRecord*)argument;
    t_Current = record;
    {
        // A thread created suspended waits here. The lock is dropped before the start routine,
        // which may lock the same record when it sleeps.
        std::unique_lock<std::mutex> held(record->lock);
        ParkWhileSuspended(record, held);
    }
    const DWORD exitCode = record->start(record->parameter);
    FinishThread(record, exitCode);
    return nullptr;
}

HANDLE CreateThread(void*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, DWORD* threadId)
{
    if (start == nullptr) {
        return nullptr;
    }
    ThreadRecord* const record = new ThreadRecord;
    record->start = start;
    record->parameter = parameter;
    record->id = s_NextThreadId.fetch_add(1);
    record->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nobody joins these threads; WaitForSingleObject watches the finished flag instead.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, ThreadEntry, record);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        fprintf(stderr, "CreateThread: cannot start a thread (error %d)\n", result);
        // No thread took up its reference, so the record is deleted directly.
        delete record;
        return nullptr;
    }
    if (threadId != nullptr) {
        *threadId = record->id;
    }
    return (HANDLE)record;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    ThreadRecord* const record = RecordOf(thread);
    if (record == nullptr) {
        // A thread without a record may set its own priority, but nothing is stored.
        return thread == CURRENT_THREAD_PSEUDO_HANDLE ? TRUE : FALSE;
    }
    const std::lock_guard<std::mutex> guard(record->lock);
    // The value is only remembered for GetThreadPriority; the scheduler is not told.
    record->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    ThreadRecord* const record = RecordOf(thread);
    if (record == nullptr) {
        return thread == CURRENT_THREAD_PSEUDO_HANDLE ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_ERROR_RETURN;
    }
    const std::lock_guard<std::mutex> guard(record->lock);
    return record->priority;
}

DWORD SuspendThread(HANDLE thread)
{
    ThreadRecord* const record = RecordOf(thread);
    if (record == nullptr) {
        return (DWORD)-1;
    }
    std::unique_lock<std::mutex> held(record->lock);
    const DWORD previous = (DWORD)record->suspendCount;
    record->suspendCount++;
    // Wakes a target that is in a timed sleep so that it parks now and not at the end of the
    // sleep.
    record->changed.notify_all();
    // A thread suspending itself blocks here until another thread resumes it.
    if (record == t_Current) {
        ParkWhileSuspended(record, held);
        return previous;
    }
    // Wait for the thread to reach its next Sleep and park there; a thread that never sleeps
    // is left running after the limit rather than hanging the caller.
    record->changed.wait_for(held, std::chrono::milliseconds(SUSPEND_WAIT_LIMIT_MS),
        [record] { return record->parked || record->finished; });
    return previous;
}

DWORD ResumeThread(HANDLE thread)
{
    ThreadRecord* const record = RecordOf(thread);
    if (record == nullptr) {
        return (DWORD)-1;
    }
    const std::lock_guard<std::mutex> guard(record->lock);
    const DWORD previous = (DWORD)record->suspendCount;
    // The count stops at zero. After two suspends, the first resume returns 2 and the thread stays
    // parked; the second returns 1 and frees it.
    if (record->suspendCount > 0) {
        record->suspendCount--;
    }
    record->changed.notify_all();
    return previous;
}

void ExitThread(DWORD exitCode)
{
    ThreadRecord* const record = t_Current;
    // The record is finished here because pthread_exit never returns to ThreadEntry.
    if (record != nullptr) {
        FinishThread(record, exitCode);
    }
    pthread_exit(nullptr);
}

DWORD WaitForSingleObject(HANDLE thread, DWORD milliseconds)
{
    ThreadRecord* const record = RecordOf(thread);
    if (record == nullptr) {
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> held(record->lock);
    if (milliseconds == INFINITE) {
        record->changed.wait(held, [record] { return record->finished; });
        return WAIT_OBJECT_0;
    }
    // Zero milliseconds makes this a poll of the finished flag.
    const bool ended = record->changed.wait_for(
        held, std::chrono::milliseconds(milliseconds), [record] { return record->finished; });
    return ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    ThreadRecord* const record = RecordOf(thread);
    if (record == nullptr || exitCode == nullptr) {
        return FALSE;
    }
    const std::lock_guard<std::mutex> guard(record->lock);
    *exitCode = record->exitCode;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    ThreadRecord* const record = RecordOf(handle);
    if (record == nullptr || handle == CURRENT_THREAD_PSEUDO_HANDLE) {
        return FALSE;
    }
    // Closing gives up the handle's reference only; a running thread carries on.
    ReleaseRecord(record);
    return TRUE;
}

HANDLE GetCurrentThread() { return CURRENT_THREAD_PSEUDO_HANDLE; }

DWORD GetCurrentThreadId()
{
    if (t_Current != nullptr) {
        return t_Current->id;
    }
    return (DWORD)syscall(SYS_gettid);
}

int SleepOnCurrentThreadRecord(DWORD milliseconds)
{
    ThreadRecord* const record = t_Current;
    if (record == nullptr) {
        // 0 tells the caller that no sleep took place.
        return 0;
    }
    std::unique_lock<std::mutex> held(record->lock);
    ParkWhileSuspended(record, held);
    if (milliseconds == 0) {
        // The lock is released first so that others can reach the record during the yield.
        held.unlock();
        sched_yield();
        return 1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Any notification ends the wait early, so the loop goes back until the deadline. Time spent
    // suspended counts: a 100 ms sleep suspended at 20 ms for 300 ms returns as soon as it is
    // resumed.
    while (std::chrono::steady_clock::now() < deadline) {
        record->changed.wait_until(held, deadline);
        ParkWhileSuspended(record, held);
    }
    return 1;
}
