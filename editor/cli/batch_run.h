// One task run on every file of a batch: `maridex correct` over many photos and folders (with
// fixed coefficients or a profile for each photo) and `maridex replay` share it.
//
// The batch lists its inputs (batch_files.h), names each one's output and decides, before any
// work, what happens to each file: an output that is the same file as an input or as an earlier
// output fails that file; one that exists is skipped unless `overwrite`. A dry run says what would
// be written and writes nothing, not even a folder. The other files are handed to the task one
// after the other, or with `jobs` above 1 each in a worker process of its own, at most `jobs` at
// once, each sharing the processors with the others; on Windows they always run one after the
// other. Every file's lines are printed in the order of the inputs, whatever order they finish in,
// so that a run with several jobs reports what a run with one does. A file that fails does not
// stop the others; one that is cancelled stops the batch once the files under way have ended. At
// the end a summary line "N done, N skipped, N failed" goes to standard output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/files/document.h"
#include "editor/files/image_files.h"
#include "editor/cli/output_paths.h"

namespace maridex::editor {

inline constexpr std::int32_t largestJobCount = 64;

struct BatchSettings {
    std::vector<std::string> inputs;   // files and folders as given
    bool recursive = false;
    std::string outputFolder;          // empty: each result beside its input
    std::string suffix;
    bool overwrite = false;
    std::int32_t jobs = 1;
    bool dryRun = false;
    WriteOptions write;                // the output options; a format given is forced on every output,
                                       // with its extension
    std::vector<NamedFile> readFiles;  // what the task reads besides the inputs; never an output
    bool reportDone = true;            // false: the caller reports the files done (JSON)
};

enum class FileState : std::uint8_t { done, skipped, failed, cancelled };

struct FileOutcome {
    FileState state = FileState::failed;
    bool failsRun = false;    // skipped, yet the run fails: a photo that no profile fits
    std::string message;      // why it failed or was skipped
    std::string detail;       // said after "IN -> OUT: " of a file done
    std::string record;       // the caller's own, for its report
    std::string lines;        // for standard error, kept while the file ran (printBatchLine)
};

struct BatchFile {
    std::string input;
    std::string output;
    std::string place;        // "[2/5] photos/a.jpg"
};

// Does the work for one file; runs in this process or in a worker process.
using FileTask = std::function<FileOutcome(const BatchFile&)>;

struct BatchReport {
    std::vector<BatchFile> files;         // every file listed, in order
    std::vector<FileOutcome> outcomes;    // beside them
    std::size_t done = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;
    bool cancelled = false;
};

// Lists, plans and runs the batch; answers the exit code: 0, 1 when a file failed or `failsRun`,
// 130 when cancelled. Errors that stop the whole batch are one line on standard error.
int runBatch(const BatchSettings& settings, const FileTask& task, BatchReport& report);

// A line for standard error said while a file is worked on: kept with that file's lines, so that
// the lines of files that run at once do not mix. Outside a task it is printed at once.
void printBatchLine(const std::string& line);

}  // namespace maridex::editor
