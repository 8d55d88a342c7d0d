// The stop signal handlers and the test stop points. A handler only reads atomics, removes the
// atomic writer's temporaries, writes one line and ends the process: all of it safe in a handler.

#include "editor/stop_signals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/atomic_file.h"

namespace maridex::editor {

namespace {

// Shares a few process-wide atomics between ordinary code and the stop handlers. StopSignalScope
// installs the handlers, and the count of CancelOnInterrupt scopes decides whether a first Ctrl-C
// becomes a flag or ends the process. On POSIX an ending run first stops its listed workers, then
// removes its own temporaries and exits without running destructors. The count of arrived signals
// lets a test stop point notice that one came.
std::atomic<bool> interrupted{false};
std::atomic<int> filterRuns{0};    // CancelOnInterrupt scopes that last
std::atomic<int> stopSignals{0};   // how many have arrived

std::atomic<int> workers[maximumStopSignalWorkers] = {};   // process ids, 0 for a free slot

// An atomic built on a lock could deadlock here: the handler may interrupt the very thread that
// holds the lock.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "read from signal handlers");

// Writes straight to the handle or descriptor, because stdio may be locked by the code that the
// handler interrupted.
void writeError(const char* text)
{
#ifdef _WIN32
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
#else
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
#endif
}

// True when a first Ctrl-C went to the running filter instead.
bool passedToFilter()
{
    // The exchange lets one caller win: with a filter running, the first Ctrl-C finds false and is
    // passed on, the second finds true and is not. Without a filter the flag stays untouched.
    return filterRuns.load() > 0 && !interrupted.exchange(true);
}

#ifdef _WIN32

BOOL WINAPI onConsoleEvent(DWORD event)
{
    stopSignals.fetch_add(1);
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && passedToFilter())
        return TRUE;
    platform::removeUnfinishedFiles();
    writeError("maridex: stopped; no unfinished file is left\n");
    // Closing the console, logging off and shutting down end the process whatever the handler
    // answers; Ctrl-C and Ctrl-Break end it here.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    std::_Exit(130);
}

#else

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[3];
struct sigaction previousFileSize;

// Passes the signal on to every worker and waits until each has ended.
void stopWorkers(int signal)
{
    for (std::atomic<int>& worker : workers) {
        // A free slot holds 0, and kill with process 0 would signal the whole process group.
        if (const int process = worker.load(); process > 0)
            ::kill(process, signal);
    }
    // Waiting starts after the signal has gone to the whole list, so the workers wind down side by
    // side.
    for (std::atomic<int>& worker : workers) {
        // An interrupted wait is repeated; another error, such as a child that was already reaped,
        // ends it.
        if (const int process = worker.load(); process > 0)
            while (::waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
}

extern "C" void onStopSignal(int signal)
{
    // Counted before the filter check, so that a Ctrl-C that only sets the flag also releases
    // reachStopPoint.
    stopSignals.fetch_add(1);
    if (signal == SIGINT && passedToFilter())
        return;
    stopWorkers(signal);
    platform::removeUnfinishedFiles();
    writeError(signal == SIGINT    ? "maridex: interrupted (SIGINT); no unfinished file is left\n"
               : signal == SIGTERM ? "maridex: terminated (SIGTERM); no unfinished file is left\n"
                                   : "maridex: hung up (SIGHUP); no unfinished file is left\n");
    ::_exit(128 + signal);
}

#endif

}  // namespace

StopSignalScope::StopSignalScope()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    // After a first Ctrl-C the handler returns and the filter goes on; restartable system calls
    // then resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Holds back the other stop signals on this thread while the handler runs, so that its cleanup
    // is not entered a second time halfway through.
    for (const int signal : handledSignals)
        sigaddset(&action.sa_mask, signal);
    // There is one set of saved actions, so StopSignalScope objects must not overlap: a second
    // would save this handler in place of the original ones.
    for (int index = 0; index < 3; ++index)
        sigaction(handledSignals[index], &action, &previousActions[index]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previousFileSize);
#endif
}

StopSignalScope::~StopSignalScope()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
#else
    for (int index = 0; index < 3; ++index)
        sigaction(handledSignals[index], &previousActions[index], nullptr);
    sigaction(SIGXFSZ, &previousFileSize, nullptr);
#endif
}

std::atomic<bool>& interruptRequested() { return interrupted; }

CancelOnInterrupt::CancelOnInterrupt()
{
    // Cleared before the count goes up. In the other order a Ctrl-C arriving in between would set
    // the flag and then be wiped out. The destructor leaves the flag alone, so it can still be
    // read after the run.
    if (filterRuns.load() == 0)
        interrupted.store(false);
    filterRuns.fetch_add(1);
}

CancelOnInterrupt::~CancelOnInterrupt() { filterRuns.fetch_sub(1); }

bool addStopSignalWorker(int process)
{
    for (std::atomic<int>& worker : workers) {
        // Set anew for each slot, because a failed exchange overwrites it with the id found there.
        int free = 0;
        if (worker.compare_exchange_strong(free, process))
            return true;
    }
    return false;
}

void removeStopSignalWorker(int process)
{
    for (std::atomic<int>& worker : workers) {
        int listed = process;
        worker.compare_exchange_strong(listed, 0);
    }
}

void forgetStopSignalWorkers()
{
    for (std::atomic<int>& worker : workers)
        worker.store(0);
}

void reachStopPoint(const char* name)
{
#ifdef _WIN32
    (void)name;
#else
    struct Point {
        std::string name;
        int descriptor = -1;
    };
    static Point point = [] {
        Point configured;
        const char* at = std::getenv("MARIDEX_TEST_STOP_AT");
        const char* descriptor = std::getenv("MARIDEX_TEST_STOP_FD");
        if (at != nullptr && descriptor != nullptr) {
            configured.name = at;
            configured.descriptor = std::atoi(descriptor);
        }
        return configured;
    }();
    static std::atomic<bool> reached{false};
    // The exchange comes last, so that passing other points does not use up the single stop.
    if (point.descriptor < 0 || point.name != name || reached.exchange(true))
        return;
    // Taken before the line is written: a test may send its signal as soon as it reads the name,
    // and a later count would already include it.
    const int before = stopSignals.load();
    const std::string line = point.name + "\n";
    if (::write(point.descriptor, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return;
    const timespec moment{0, 1000000};
    // 30000 sleeps of 1 ms make up the limit; a signal cuts a sleep short and the count is looked
    // at again.
    for (int waited = 0; waited < 30000 && stopSignals.load() == before; ++waited)
        ::nanosleep(&moment, nullptr);
#endif
}

}  // namespace maridex::editor
