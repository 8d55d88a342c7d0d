// The main of every test program. On Windows the tests run on a thread of their own and the
// process ends only once every other thread has: GoogleTest keeps its per-thread values there
// with a thread that watches their owner until it ends, and a process that exits while a thread
// still runs can crash in its exit under Wine, after every test has passed.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <thread>
#include <vector>
#endif

namespace {

#ifdef _WIN32
std::vector<DWORD> otherThreads()
{
    std::vector<DWORD> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL found = Thread32First(snapshot, &entry); found; found = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            threads.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return threads;
}

// Waits up to two seconds in all for the other threads to end; threads that outlive that are
// named on standard error and left to the system.
void awaitOtherThreads()
{
    const ULONGLONG deadline = GetTickCount64() + 2000;
    for (const DWORD id : otherThreads()) {
        HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
        if (!thread)
            continue;
        const ULONGLONG now = GetTickCount64();
        if (WaitForSingleObject(thread, now < deadline ? static_cast<DWORD>(deadline - now) : 0) == WAIT_TIMEOUT)
            std::fprintf(stderr, "note: thread %lu still runs after the tests\n", static_cast<unsigned long>(id));
        CloseHandle(thread);
    }
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
    int status = 1;
    std::thread tests([&status] { status = RUN_ALL_TESTS(); });
    tests.join();
    awaitOtherThreads();
    return status;
#else
    return RUN_ALL_TESTS();
#endif
}
