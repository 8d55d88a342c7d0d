// The editor's command line: which command it names (`maridex help` lists them, help_text.h) and
// the options read for it. Each command runs from a file of its own: filter (filter_command.h),
// correct and replay (correct_command.h), info (info_command.h), demo (demo_command.h), plugins,
// about, --version and help (listing_commands.h), lens and profile import
// (lens_commands.h), calibrate (calibrate_command.h); terminal.h is what they print with.
//
// Numbers are read strictly, with "." as the decimal point whatever the locale. Every bad input
// ends the run with one line on standard error and a non-zero exit code: 2 for a usage error
// (unknown option, bad value), 1 for a failed run (file, plug-in, result code), 130 when the user
// pressed Ctrl-C, 143 and 129 for SIGTERM and SIGHUP (stop_signals.h). No output file is left
// behind by a run that did not succeed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/cli/correction_descriptor.h"
#include "editor/cli/demo_command.h"
#include "editor/files/document.h"
#include "editor/host/faults.h"
#include "editor/host/filter_host.h"
#include "editor/cli/help_text.h"
#include "editor/files/image_files.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitCancelled = 130;

enum class Verb { help, filter, plugins, about, info, demo, correct, replay, version };

struct CommandLine {
    Verb verb = Verb::help;
    std::string input;
    std::string output;
    std::string plugin;                 // about: file name or name
    std::string pluginFolder;           // --plugins
    bool quiet = false;
    std::string helpTopic;              // help: the command whose page is asked for, or empty for all
    bool verbose = false;               // --version -v: the plug-ins' versions too
    TileSize outputTile = defaultOutputTile;
    TileSize inputTile = defaultInputTile;
    bool bigDocument = true;
    std::string channels;               // --channels: the colour channels to target, or empty for all
    std::vector<Fault> faults;
    std::uint64_t maxPixels = defaultMaximumPixels;   // --max-pixels: the largest image read
    WriteOptions write;                 // --format, --quality, --subsampling, --compression, --tiff-compression
    CorrectionOptions correction;
    ImageMode listMode = ImageMode::rgb;   // plugins: the document the list is checked against
    std::int32_t listDepth = 8;
    bool json = false;                  // info: one JSON object
    bool exifAsJpegStream = false;      // testing: the EXIF block handed out in a JPEG stream
    std::string folder;                 // demo: the output folder
    std::int32_t demoWidth = defaultDemoWidth;
    std::int32_t demoHeight = defaultDemoHeight;
    // correct and replay
    MxFourCC expandMode = MX_EXPAND_FIT_INNER;   // --expand
    bool hasSizeLimit = false;           // --size-limit N; otherwise the plug-in's own
    std::int32_t sizeLimit = 0;
    bool sizeLimitAuto = false;          // replay: --size-limit auto, the photograph's own limit
    std::string saveAction;              // correct: --save-action FILE
    std::string action;                  // replay: the action file
    std::vector<std::string> inputs;     // replay, info and a batch correct: the files and folders
    // correct and replay over many files (batch_run.h); correct takes this form for several
    // inputs, a folder, an output folder or any of these options
    bool batch = false;
    std::string outputDir;               // --output-dir, the same as -o OUTDIR
    std::string suffix;                  // --suffix: each result beside its input
    bool recursive = false;              // --recursive: folders' sub-folders too (also info)
    bool overwrite = false;              // --overwrite: replace an output that exists
    std::int32_t jobs = 1;               // --jobs N: files corrected at once
    bool dryRun = false;                 // --dry-run: say what would be written
    // correct through the main dialog: the profile chosen with "File...", the focal length
    // typed into its dialog, the preview picture saved, the crosshair, a script of the user's
    std::string profile;                 // --profile FILE.mrd
    bool hasFocalLength = false;         // --focal MM, as typed
    std::string focalLength;
    std::string preview;                 // --preview FILE
    bool crosshair = false;              // --crosshair
    std::string dialogScript;            // --dialog-script FILE
    // The number options as given, in order, to be typed into the dialog's fields.
    struct TypedOption {
        std::string option;              // "--k1"
        std::string text;
    };
    std::vector<TypedOption> typedOptions;

    bool usesDialog() const { return !profile.empty() || !preview.empty() || !dialogScript.empty(); }
};

// Parses the arguments after the program name. False with one line in `error` on a usage error.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& commandLine, std::string& error);

// An argument that is an option: '-' and at least one more character.
bool isOption(const std::string& argument);

// One option as given: "--name=value" taken apart; any other argument is its name alone.
struct SpelledOption {
    std::string name;
    std::string value;
    bool hasValue = false;
};
SpelledOption spelledOption(const std::string& argument);

// Whether every option given (as spelled) is one that the command's page lists; false with the
// line that says why of the first that is not.
bool checkOptionsBelong(const std::string& command, const std::vector<std::string>& options, std::string& error);

// The word of --interp for an interpolation code, else the code's four characters.
std::string interpolationName(MxFourCC code);

// The long names of the options that the parser's table reads, in its order: each one of the
// help tables' options (help_text.h), which say how it is spelled and which commands take it.
std::vector<std::string_view> parsedOptionNames();

// The whole program: parses, runs and reports; returns the exit code.
int runCommandLine(const std::vector<std::string>& arguments);

}  // namespace maridex::editor
