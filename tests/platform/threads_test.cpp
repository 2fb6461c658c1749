/*
 * Exercises the Win32-style thread calls from the caller's side: how an exit code travels back,
 * how the suspend count holds a thread, and what unusable handles return. Each worker gets its
 * state through the single pointer parameter. In the suspension test that is a Counter, where the
 * worker advances ticks and the test raises stop. The threads made here are waited for before
 * their handles are closed.
 */
#include "platform/clock.h"
#include "platform/threads.h"

#include <atomic>
#include <gtest/gtest.h>

static DWORD ReturnParameter(LPVOID parameter) { return (DWORD)(uintptr_t)parameter; }

static DWORD EndThroughExitThread(LPVOID)
{
    ExitThread(7);
}

TEST(Threads, ExitCodeComesFromReturnOrExitThread)
{
    HANDLE returning = CreateThread(nullptr, 0, ReturnParameter, (LPVOID)(uintptr_t)42, 0, nullptr);
    HANDLE exiting = CreateThread(nullptr, 0, EndThroughExitThread, nullptr, 0, nullptr);
    ASSERT_NE(returning, nullptr);
    ASSERT_NE(exiting, nullptr);
    EXPECT_EQ(WaitForSingleObject(returning, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(exiting, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(returning, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(GetExitCodeThread(exiting, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(returning));
    EXPECT_TRUE(CloseHandle(exiting));
}

struct Counter {
    std::atomic<int> ticks{ 0 };
    std::atomic<int> stop{ 0 };
};

static DWORD CountWhileSleeping(LPVOID parameter)
{
    Counter* const counter = (Counter*)parameter;
    while (!counter->stop.load()) {
        counter->ticks.fetch_add(1);
        Sleep(1);
    }
    return 0;
}

TEST(Threads, SuspendParksTheThreadUntilResumed)
{
    Counter counter;
    HANDLE thread = CreateThread(nullptr, 0, CountWhileSleeping, &counter, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    Sleep(20);
    EXPECT_EQ(counter.ticks.load(), 0) << "a thread made suspended must not run";
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    // Both calls return the suspend count from before the call: 1 here means this resume lets the
    // thread run, and 0 from SuspendThread below means it was running.
    EXPECT_EQ(ResumeThread(thread), 1u);
    while (counter.ticks.load() < 3) {
        Sleep(1);
    }
    EXPECT_EQ(SuspendThread(thread), 0u);
    // Read only after SuspendThread has returned; a tick that came later would break the
    // comparison below.
    const int frozen = counter.ticks.load();
    Sleep(30);
    EXPECT_EQ(counter.ticks.load(), frozen);
    EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
    EXPECT_EQ(ResumeThread(thread), 1u);
    while (counter.ticks.load() < frozen + 3) {
        Sleep(1);
    }
    counter.stop.store(1);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
}

TEST(Threads, BadHandlesFailSoftly)
{
    int notAThread = 0;
    EXPECT_EQ(SuspendThread(nullptr), (DWORD)-1);
    // A non-null address that never came from CreateThread, so a null check alone would not refuse
    // it.
    EXPECT_EQ(ResumeThread(&notAThread), (DWORD)-1);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
}
