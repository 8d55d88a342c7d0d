// What ends a run of the command line early: the stop signals (SIGINT, SIGTERM, SIGHUP; on
// Windows Ctrl-C, Ctrl-Break and the console being closed) and the user's Ctrl-C while a filter
// runs.
//
// For as long as a StopSignalScope lasts, a stop signal removes every unfinished temporary of the
// atomic writer and ends the process with 128 + the signal's number (130, 143, 129), so that the
// old targets stay as they were and nothing half-written is left; SIGXFSZ is ignored, so that a
// write past the file size limit fails with its message instead of killing the process. While a
// CancelOnInterrupt also lasts, the first SIGINT only sets a flag, which the filter's abort test
// answers, and the command ends as cancelled; a second one ends the process at once.
#pragma once

#include <atomic>

namespace maridex::editor {

class StopSignalScope {
public:
    StopSignalScope();
    ~StopSignalScope();
    StopSignalScope(const StopSignalScope&) = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;
};

// The flag that a first Ctrl-C sets while a CancelOnInterrupt lasts: what the filter's abort test
// is given to read.
std::atomic<bool>& interruptRequested();

// Put around a filter run; scopes nest. The outermost clears the flag.
class CancelOnInterrupt {
public:
    CancelOnInterrupt();
    ~CancelOnInterrupt();
    CancelOnInterrupt(const CancelOnInterrupt&) = delete;
    CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;
};

// Worker processes of this run (POSIX): while one is listed, a stop signal that reaches this
// process is passed on to it, and this process waits for it to end, and so to remove its own
// unfinished files, before it ends. At most maximumStopSignalWorkers at once; false when full.
// A worker forgets the list it inherited, so that it never signals its siblings.
inline constexpr int maximumStopSignalWorkers = 64;
bool addStopSignalWorker(int process);
void removeStopSignalWorker(int process);
void forgetStopSignalWorkers();

// A moment of a run at which a test can stop it. When the environment names this point
// (MARIDEX_TEST_STOP_AT=NAME) and a descriptor (MARIDEX_TEST_STOP_FD=N), the first time the run
// reaches it, it writes "NAME\n" to that descriptor and waits until a stop signal arrives (at
// most 30 seconds), then goes on as the signal decides. Otherwise it does nothing. The points:
// "read" (the input read, the outputs' temporaries made), "correcting" (the filter's first
// progress report) and "written" (every output written to its temporary, none yet in place).
void reachStopPoint(const char* name);

}  // namespace maridex::editor
