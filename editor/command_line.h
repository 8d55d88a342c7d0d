// The editor's command line: `maridex filter IN -o OUT [options]` plays the correction filter's
// event on an image file, `maridex plugins` lists the plug-ins found, `maridex about PLUGIN` shows
// a plug-in's about box, `maridex demo OUTDIR` distorts and corrects a test chart through the
// filter (demo_command.h), `maridex correct` and `maridex replay` run the correction as a step of
// the automation plug-in (correct_command.h), `maridex --version` names the version, and
// `maridex help` says all of this (help_text.h).
//
// Numbers are read strictly, with "." as the decimal point whatever the locale. Every bad input
// ends the run with one line on standard error and a non-zero exit code: 2 for a usage error
// (unknown option, bad value), 1 for a failed run (file, plug-in, result code), 130 when the user
// pressed Ctrl-C, 143 and 129 for SIGTERM and SIGHUP (stop_signals.h). No output file is left
// behind by a run that did not succeed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/demo_command.h"
#include "editor/descriptors.h"
#include "editor/document.h"
#include "editor/faults.h"
#include "editor/filter_host.h"
#include "editor/help_text.h"
#include "editor/image_files.h"

namespace maridex::editor {

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitCancelled = 130;

enum class Verb { help, filter, plugins, about, info, demo, correct, replay, version };

// The correction's parameters as the filter's descriptor carries them.
struct CorrectionOptions {
    double k1 = 0.0;
    double k2 = 0.0;
    double k3 = 0.0;
    double p1 = 0.0;
    double p2 = 0.0;
    double centreX = 0.0;
    double centreY = 0.0;
    double fisheyeRadius = 0.0;
    double scale = 1.0;
    double widthInUnits = 2.0;
    MxFourCC interpolation = MX_FOURCC('b', 'i', 'C', 'u');
    MxFourCC orientation = MX_FOURCC('o', 'r', 'T', 'N');
    std::int32_t expandTop = 0;
    std::int32_t expandBottom = 0;
    std::int32_t expandLeft = 0;
    std::int32_t expandRight = 0;

    bool operator==(const CorrectionOptions&) const = default;
};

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
    MxFourCC expandMode = MX_FOURCC('e', 'x', 'i', 'n');   // --expand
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

// The filter's event and the type of its interpolation codes.
inline constexpr MxFourCC correctionEvent = MX_FOURCC('M', 'd', 'x', 'F');
inline constexpr MxFourCC interpolationType = MX_FOURCC('i', 'n', 't', 'T');

// The lens and canvas items that the filter's and the automation plug-in's descriptors share, in
// their order: k1, k2, k3, p1, p2, the centre, the fisheye radius, the scale and the four
// expansions.
void addLensItems(Descriptor& descriptor, const CorrectionOptions& options);

// The descriptor that plays the filter's event: every key of the filter's table with its type,
// the five address keys as null pointers written with "%p", the crosshair off.
Descriptor correctionDescriptor(const CorrectionOptions& options);

// The whole program: parses, runs and reports; returns the exit code.
int runCommandLine(const std::vector<std::string>& arguments);

}  // namespace maridex::editor
