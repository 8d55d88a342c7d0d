// The batch driver: the plan made before any work, the files run one after the other or in worker
// processes, and the report in the order of the inputs.
//
// A worker is this process forked for one file: it has the plug-ins as loaded, runs the task,
// sends the outcome back through a pipe and ends. The plug-ins keep state of their own for the
// whole process, so a worker process, not a thread, is what lets two files be corrected at once.

#include "editor/cli/batch_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#ifndef _WIN32
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

#include "editor/cli/batch_files.h"
#include "editor/cli/command_line.h"
#include "editor/cli/stop_signals.h"
#include "editor/cli/unused_options.h"
#include "platform/platform.h"

namespace maridex::editor {

namespace {

namespace fs = std::filesystem;

// The lines of the file being worked on in this process, or null between files.
std::string* capturedLines = nullptr;

// Matches the signature that the platform's message sink expects, and ignores both pointer
// arguments because the destination is held in `capturedLines`. Outside a task the text goes
// straight to stderr.
void captureMessage(void*, void*, const char* caption, const char* text)
{
    const std::string line = std::string(caption) + ": " + text + "\n";
    if (capturedLines != nullptr)
        *capturedLines += line;
    else
        std::fputs(line.c_str(), stderr);
}

// Runs the task in the calling process, whether that is the batch itself or a forked worker, and
// collects the messages it raises, so that they are printed with the file's own result and not in
// between those of other files. The sink and `capturedLines` are process-wide, so calls must not
// nest or overlap: the pointer refers to a local string here.
FileOutcome runTask(const FileTask& task, const BatchFile& file)
{
    std::string lines;
    capturedLines = &lines;
    void* previousContext = nullptr;
    const platform::MessageSink previous = platform::setMessageSink(captureMessage, nullptr, &previousContext);
    FileOutcome outcome;
    try {
        outcome = task(file);
    } catch (const std::bad_alloc&) {
        outcome = FileOutcome{};
        outcome.message = "out of memory";
    }
    // The earlier sink goes back before `capturedLines` is cleared and before `lines` leaves
    // scope, so no later message is appended to a string that is gone.
    platform::setMessageSink(previous, previousContext);
    capturedLines = nullptr;
    // Messages raised during the task come first, then the lines that the task itself put into its
    // outcome.
    outcome.lines = lines + outcome.lines;
    return outcome;
}

const char* stateWord(FileState state)
{
    switch (state) {
    case FileState::done: return "done";
    case FileState::skipped: return "skipped";
    case FileState::failed: return "failed";
    case FileState::cancelled: return "cancelled";
    }
    // Reached only with a value outside the enumeration; the switch covers the four named states.
    return "failed";
}

// A finished file is reported on stdout, and only with `reportDone`; every other state goes to
// stderr regardless of that setting. Captured lines are printed first in either case.
void printOutcome(const BatchSettings& settings, const BatchFile& file, const FileOutcome& outcome)
{
    std::fputs(outcome.lines.c_str(), stderr);
    if (outcome.state == FileState::done) {
        if (settings.reportDone)
            std::printf("%s -> %s%s%s\n", file.place.c_str(), file.output.c_str(), outcome.detail.empty() ? "" : ": ",
                        outcome.detail.c_str());
    } else {
        std::fprintf(stderr, "maridex: %s: %s: %s\n", file.place.c_str(), stateWord(outcome.state),
                     outcome.message.c_str());
    }
    // Both streams are flushed after each file, so that their lines keep the order of the files
    // when both go to the same place.
    std::fflush(stdout);
    std::fflush(stderr);
}

FileOutcome failure(const std::string& message)
{
    FileOutcome outcome;
    outcome.state = FileState::failed;
    outcome.message = message;
    return outcome;
}

// The files in order, each with the outcome decided before any work or none (`pending`).
struct Plan {
    // The three vectors run in parallel: one index names the same file in all of them and is also
    // the input's position. Workers and the work list hold such indices, so nothing may be
    // inserted or removed after planning.
    std::vector<BatchFile> files;
    std::vector<FileOutcome> outcomes;
    std::vector<bool> pending;
};

// Decides each file's fate before anything is written, so that clashes between files show up
// whatever the order of work. Paths are compared by `fileIdentity` and not by their text. The
// checks run in order: a problem with the input, an output that is a file to be read, an output
// claimed by an earlier input, an output that exists already.
Plan makePlan(const BatchSettings& settings, const std::vector<BatchInput>& inputs)
{
    Plan plan;
    // Every input is entered before the first output is checked, so an output that matches an
    // input further down the list is caught too. `emplace` keeps the first description when an
    // identity occurs twice.
    std::map<std::string, std::string> read;      // identity -> what it is
    for (const BatchInput& input : inputs)
        read.emplace(fileIdentity(input.path), "the input " + input.path);
    for (const NamedFile& file : settings.readFiles)
        read.emplace(fileIdentity(file.path), file.role + " " + file.path);
    std::map<std::string, std::string> written;   // identity -> the input whose output it is
    const std::size_t count = inputs.size();
    for (std::size_t index = 0; index < count; ++index) {
        const BatchInput& input = inputs[index];
        BatchFile file;
        file.input = input.path;
        file.output = batchOutputPath(input, settings.outputFolder, settings.suffix, settings.write.format);
        file.place = "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " + input.path;
        FileOutcome outcome;
        bool pending = false;
        std::error_code status;
        if (!input.problem.empty()) {
            // `identity` is declared in this condition and stays in scope for the branches below
            // it. The lookup with `read[identity]` adds no entry, because the count has just shown
            // that there is one.
            outcome = failure(input.problem);
        } else if (const std::string identity = fileIdentity(file.output); read.count(identity) != 0) {
            outcome = failure("the output " + file.output + " is the same file as " + read[identity] +
                              "; an input is never overwritten");
        } else if (written.count(identity) != 0) {
            outcome = failure("the output " + file.output + " is also the output of " + written[identity] +
                              "; its result is not overwritten");
        } else {
            // The first input to name an output keeps it. If inputs 1 and 3 both lead to
            // out/x.jpg, input 1 goes ahead and input 3 fails with input 1 named in its message.
            // The claim is made even when the file is then skipped because the output exists.
            written.emplace(identity, input.path);
            if (!settings.overwrite && fs::exists(fileSystemPath(file.output), status)) {
                outcome.state = FileState::skipped;
                outcome.message = file.output + " exists (--overwrite replaces it)";
            } else {
                pending = true;
            }
        }
        plan.files.push_back(file);
        plan.outcomes.push_back(outcome);
        plan.pending.push_back(pending);
    }
    return plan;
}

bool makeFolder(const fs::path& folder, std::string& error)
{
    // An output without a folder part has an empty parent path; it goes into the current folder,
    // and there is nothing to create.
    if (folder.empty())
        return true;
    std::error_code status;
    fs::create_directories(folder, status);
    // `create_directories` reports no error for a folder that is already there. The second test
    // sets `status` anew, and when it leaves no error, the path exists as something other than a
    // folder, which is the case the second message describes.
    if (status || !fs::is_directory(folder, status)) {
        const std::u8string name = folder.u8string();
        error = "cannot create the folder " + std::string(name.begin(), name.end()) + ": " +
                (status ? status.message() : std::string("a file of that name is in the way"));
        return false;
    }
    return true;
}

bool makeOutputFolder(const std::string& output, std::string& error)
{
    return makeFolder(fileSystemPath(output).parent_path(), error);
}

#ifndef _WIN32

// An outcome sent from a worker: the state, whether it fails the run, then the texts, each
// with its length before it.
void appendText(std::string& bytes, const std::string& text)
{
    // The length is sent in the machine's own byte order and size, which is enough because both
    // ends of the pipe are the same program, one forked from the other.
    const std::uint64_t length = text.size();
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes += text;
}

std::string encodeOutcome(const FileOutcome& outcome)
{
    std::string bytes;
    bytes += static_cast<char>(outcome.state);
    bytes += static_cast<char>(outcome.failsRun ? 1 : 0);
    // The order of the four texts must match the list in `decodeOutcome`. With "no" as the message
    // and the other texts empty, the report is 2 + 4 * 8 + 2 = 36 bytes long.
    for (const std::string* text : {&outcome.message, &outcome.detail, &outcome.record, &outcome.lines})
        appendText(bytes, *text);
    return bytes;
}

bool decodeOutcome(const std::string& bytes, FileOutcome& outcome)
{
    // The state is compared as an unsigned byte, so a value above the last enumerator is refused
    // before it is cast. This relies on `cancelled` being the highest state.
    if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) > static_cast<std::uint8_t>(FileState::cancelled))
        return false;
    outcome.state = static_cast<FileState>(bytes[0]);
    outcome.failsRun = bytes[1] != 0;
    std::size_t at = 2;
    for (std::string* text : {&outcome.message, &outcome.detail, &outcome.record, &outcome.lines}) {
        std::uint64_t length = 0;
        // `at` never exceeds the size, so the subtraction cannot wrap. Comparing `length` with
        // what is left, instead of adding it to `at`, also keeps a huge length from overflowing.
        if (bytes.size() - at < sizeof length)
            return false;
        std::memcpy(&length, bytes.data() + at, sizeof length);
        at += sizeof length;
        if (bytes.size() - at < length)
            return false;
        text->assign(bytes, at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
    }
    // Bytes left over mean that this is not a report in the expected form, so it is refused like a
    // short one.
    return at == bytes.size();
}

// A write to a pipe may take only part of the bytes or be interrupted by a signal, so the loop
// goes on from where the last write stopped. False means that the report did not go out whole.
bool writeAll(int descriptor, const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + at, bytes.size() - at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += static_cast<std::size_t>(written);
    }
    return true;
}

// The parent's record of one running worker. It owns the read end of the pipe, which
// `finishWorker` closes, and `bytes` gathers the report piece by piece until the pipe closes.
struct Worker {
    pid_t process = -1;
    int descriptor = -1;
    std::size_t index = 0;
    std::string bytes;
};

// Starts a worker for file `index`; false with `error` when none could be started.
bool startWorker(const FileTask& task, const BatchFile& file, std::size_t index, std::int32_t processorShare,
                 Worker& worker, std::string& error)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        error = std::string("cannot start a worker process: ") + std::strerror(errno);
        return false;
    }
    // Text still in the stdio buffers would be copied into the child by `fork` and could then come
    // out twice.
    std::fflush(stdout);
    std::fflush(stderr);
    // A stop signal waits until the worker is known, so that it is passed on to it too.
    sigset_t stops;
    // The mask found here is put back on each way out: when `fork` fails, in the worker and in the
    // parent.
    sigset_t previous;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, signal);
    ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
    const pid_t process = ::fork();
    if (process < 0) {
        error = std::string("cannot start a worker process: ") + std::strerror(errno);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ::close(channel[0]);
        ::close(channel[1]);
        return false;
    }
    if (process == 0) {
        ::close(channel[0]);
        // The worker begins with a copy of the parent's list of workers. It is dropped while the
        // stop signals are still blocked, so that none is handled here with the other workers
        // still listed.
        forgetStopSignalWorkers();
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        // Set before the task starts, so that workers running side by side divide the processors
        // between them.
        platform::setProcessorLimit(processorShare);
        // A reader that has gone is a failed write, not a signal.
        std::signal(SIGPIPE, SIG_IGN);
        const FileOutcome outcome = runTask(task, file);
        // The exit status says whether the whole report was sent, and `finishWorker` relies on it.
        // The worker leaves with `_exit`, which runs none of the exit handlers inherited from the
        // parent.
        const bool sent = writeAll(channel[1], encodeOutcome(outcome));
        ::close(channel[1]);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    // The parent has closed its own write end by now. Otherwise the pipe would never report its
    // end, and workers forked later would inherit that end and hold it open as well.
    addStopSignalWorker(process);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    worker.process = process;
    worker.descriptor = channel[0];
    worker.index = index;
    worker.bytes.clear();
    return true;
}

// The outcome of a worker whose pipe has closed, once it has ended.
FileOutcome finishWorker(Worker& worker)
{
    ::close(worker.descriptor);
    int status = 0;
    // Waiting also collects the ended process, so that it does not stay behind as a zombie. A
    // signal that arrives meanwhile only restarts the wait.
    while (::waitpid(worker.process, &status, 0) < 0 && errno == EINTR) {
    }
    removeStopSignalWorker(worker.process);
    FileOutcome outcome;
    // A report counts only when the worker ended normally with status 0 and the bytes decode
    // completely; a worker that broke off halfway is turned into a failure below.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && decodeOutcome(worker.bytes, outcome))
        return outcome;
    if (WIFSIGNALED(status))
        return failure("the worker process for this file ended with signal " + std::to_string(WTERMSIG(status)) +
                       "; nothing was written");
    return failure("the worker process for this file ended without its report; nothing was written");
}

#endif

}  // namespace

// While a task runs, the line joins that file's captured messages and is printed with its result;
// in a worker it travels back through the pipe. Between files it goes to stderr at once.
void printBatchLine(const std::string& line)
{
    const std::string text = "maridex: " + line + "\n";
    if (capturedLines != nullptr)
        *capturedLines += text;
    else
        std::fputs(text.c_str(), stderr);
}

// Lists the inputs, plans, works through the pending files and adds up the outcomes. The counts in
// `report` are incremented and not set, so the caller passes a fresh one. The early returns leave
// `report` untouched.
int runBatch(const BatchSettings& settings, const FileTask& task, BatchReport& report)
{
    BatchListing listing;
    listing.recursive = settings.recursive;
    listing.outputFolder = settings.outputFolder;
    listing.suffix = settings.suffix;
    const std::vector<BatchInput> inputs = listBatchInputs(settings.inputs, listing);
    if (inputs.empty()) {
        std::fprintf(stderr, "maridex: no image files (.jpg, .jpeg, .png, .tif, .tiff) in the folders given\n");
        return exitFailure;
    }
    // "-o out.jpg" with several photos is a slip more often than a folder's name.
    std::error_code status;
    if (!settings.outputFolder.empty() && isImageFileName(settings.outputFolder) &&
        !fs::is_directory(fileSystemPath(settings.outputFolder), status)) {
        std::fprintf(stderr,
                     "maridex: the output folder %s is named as an image file; a batch writes its results into a "
                     "folder (a folder of that name that exists is taken)\n",
                     settings.outputFolder.c_str());
        return exitUsage;
    }
    if (!settings.dryRun && !settings.outputFolder.empty()) {
        std::string error;
        if (!makeFolder(fileSystemPath(settings.outputFolder), error)) {
            std::fprintf(stderr, "maridex: %s\n", error.c_str());
            return exitFailure;
        }
    }
    Plan plan = makePlan(settings, inputs);
    std::vector<std::string> written;
    // Only outputs that are really going to be written take part in the check for unused options;
    // skipped and refused files do not.
    for (std::size_t index = 0; index < plan.files.size(); ++index)
        if (plan.pending[index])
            written.push_back(plan.files[index].output);
    for (const std::string& line : unusedOutputOptions(settings.write, written))
        std::fprintf(stderr, "maridex: %s\n", line.c_str());
    const std::size_t count = plan.files.size();
    std::vector<bool> ready(count, false);
    std::size_t printed = 0;
    // Records an outcome and prints as many as now follow on without a gap. If the third file ends
    // first, nothing is printed; when the first ends, it alone is printed; when the second ends,
    // the second and third are printed together. A file that is never settled would hold back all
    // those after it.
    const auto settle = [&](std::size_t index, FileOutcome outcome) {
        plan.outcomes[index] = std::move(outcome);
        ready[index] = true;
        while (printed < count && ready[printed]) {
            printOutcome(settings, plan.files[printed], plan.outcomes[printed]);
            ++printed;
        }
    };
    std::vector<std::size_t> work;
    for (std::size_t index = 0; index < count; ++index) {
        if (plan.pending[index] && settings.dryRun) {
            FileOutcome outcome;
            outcome.state = FileState::done;
            outcome.detail = "not written (dry run)";
            settle(index, outcome);
        } else if (plan.pending[index]) {
            work.push_back(index);
        } else {
            // Files decided in the plan are settled as well, because the printing waits for every
            // index in turn.
            settle(index, plan.outcomes[index]);
        }
    }
    // Before a file is worked on: the folder its output goes into.
    const auto prepared = [&](std::size_t index) {
        std::string error;
        // On failure the file is settled here, so the callers just move on to the next one.
        if (makeOutputFolder(plan.files[index].output, error))
            return true;
        settle(index, failure(error));
        return false;
    };
    bool cancelled = false;
#ifndef _WIN32
    const std::int32_t jobs = settings.jobs;
#else
    const std::int32_t jobs = 1;
#endif
    // One job, or a value below that, runs the tasks in this process without forking.
    if (jobs <= 1) {
        for (const std::size_t index : work) {
            if (cancelled) {
                FileOutcome outcome = failure("not started: the batch was cancelled");
                outcome.state = FileState::cancelled;
                settle(index, outcome);
                continue;
            }
            if (!prepared(index))
                continue;
            FileOutcome outcome = runTask(task, plan.files[index]);
            // Overwriting the flag is fine here, since this point is reached only while it is
            // still false.
            cancelled = outcome.state == FileState::cancelled;
            settle(index, std::move(outcome));
        }
    }
#ifndef _WIN32
    else {
        // With 8 processors and 3 jobs each worker gets 2; with 4 processors and 6 jobs the
        // division gives 0, which is raised to 1.
        const std::int32_t share = std::max<std::int32_t>(1, platform::processorCount() / jobs);
        std::vector<Worker> running;
        std::size_t next = 0;
        while (next < work.size() || !running.empty()) {
            // Tops up the running workers to `jobs`. A file that cannot be prepared or started is
            // settled on the spot and takes no place, so the next one is tried at once.
            while (!cancelled && next < work.size() && static_cast<std::int32_t>(running.size()) < jobs) {
                const std::size_t index = work[next++];
                if (!prepared(index))
                    continue;
                Worker worker;
                std::string error;
                if (!startWorker(task, plan.files[index], index, share, worker, error)) {
                    settle(index, failure(error));
                    continue;
                }
                running.push_back(worker);
            }
            // After a cancellation no new worker starts, but those still running are read to their
            // end and keep their own outcomes. Only then are the remaining files settled as
            // cancelled.
            if (cancelled && running.empty()) {
                for (; next < work.size(); ++next) {
                    FileOutcome outcome = failure("not started: the batch was cancelled");
                    outcome.state = FileState::cancelled;
                    settle(work[next], outcome);
                }
                break;
            }
            // Without a cancellation, an empty list here means that the inner loop has used up the
            // work, so the outer condition ends the loop. Polling now would wait forever on
            // nothing.
            if (running.empty())
                continue;
            // Built anew each round, so that entry `at` in `waiting` belongs to entry `at` in
            // `running`. The events start at 0, so after an interrupted poll the loop below passes
            // over every worker.
            std::vector<pollfd> waiting;
            for (const Worker& worker : running)
                waiting.push_back({worker.descriptor, POLLIN, 0});
            if (::poll(waiting.data(), waiting.size(), -1) < 0 && errno != EINTR)
                break;
            // Goes from the back, so that erasing a finished worker shifts only entries already
            // dealt with and the lower indices still match `waiting`.
            for (std::size_t at = running.size(); at-- > 0;) {
                if (waiting[at].revents == 0)
                    continue;
                char buffer[65536];
                // One read for each worker that is ready. Reports are drained while the workers
                // run, because a pipe holds a limited amount and a worker with a longer report
                // would block in its write until someone reads.
                const ssize_t got = ::read(running[at].descriptor, buffer, sizeof buffer);
                if (got > 0) {
                    running[at].bytes.append(buffer, static_cast<std::size_t>(got));
                    continue;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                // The pipe has reached its end, or reading failed; either way no more of the
                // report is coming.
                FileOutcome outcome = finishWorker(running[at]);
                cancelled = cancelled || outcome.state == FileState::cancelled;
                settle(running[at].index, std::move(outcome));
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
    }
#endif
    bool failsRun = false;
    for (const FileOutcome& outcome : plan.outcomes) {
        // A file can be done and still make the run fail, so the flag is gathered apart from the
        // states.
        failsRun = failsRun || outcome.failsRun;
        switch (outcome.state) {
        case FileState::done: ++report.done; break;
        case FileState::skipped: ++report.skipped; break;
        case FileState::failed: ++report.failed; break;
        // Cancelled files are in none of the three counts; they show only in the flag and in their
        // own outcomes.
        case FileState::cancelled: cancelled = true; break;
        }
    }
    report.cancelled = cancelled;
    report.files = std::move(plan.files);
    report.outcomes = std::move(plan.outcomes);
    if (settings.reportDone) {
        // In a dry run the files counted as done are those that would have been written, hence the
        // other wording.
        std::printf("%s%zu %s, %zu skipped, %zu failed%s\n", settings.dryRun ? "dry run: " : "", report.done,
                    settings.dryRun ? "to write" : "done", report.skipped, report.failed,
                    settings.dryRun ? "; nothing was written" : cancelled ? "; cancelled" : "");
        std::fflush(stdout);
    }
    // Cancellation takes precedence over failures in the exit code.
    if (cancelled)
        return exitCancelled;
    return report.failed > 0 || failsRun ? exitFailure : exitSuccess;
}

}  // namespace maridex::editor
