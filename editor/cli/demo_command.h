// `maridex demo OUTDIR`: shows the correction filter at work inside the editor.
//
// It renders the test chart, runs the correction step on it with a known barrel lens, which turns
// the chart into the picture that lens would have taken, then runs the step again on that
// picture with the correction fitted to the lens (see correction_fit.h), exactly as `maridex
// correct --expand none` runs it: the automation plug-in plays the filter. Where the editor has
// `maridex calibrate`, the distorted picture is also calibrated from its own grid lines as that
// command does it, and corrected with the profile it gives, which is saved beside the pictures.
// The chart, the distorted and the corrected pictures are saved as PNG files and the
// straightness of their grid lines is measured on their pixels.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/measure/correction_fit.h"
#include "editor/host/filter_host.h"
#include "editor/measure/line_straightness.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

struct CommandLine;

inline constexpr std::int32_t defaultDemoWidth = 3000;
inline constexpr std::int32_t defaultDemoHeight = 2000;
inline constexpr std::int32_t smallestDemoSide = 256;
inline constexpr std::int32_t largestDemoSide = 10000;

// The lens that the demonstration photographs the chart with.
inline constexpr RadialCoefficients demoLens{0.05, 0.005, 0.0};
inline constexpr double demoLensCentreX = 0.02;
inline constexpr double demoLensCentreY = -0.01;

struct DemoOptions {
    std::string folder;                         // created when missing
    std::int32_t width = defaultDemoWidth;
    std::int32_t height = defaultDemoHeight;
    MxFourCC interpolation = MX_INTERPOLATION_BICUBIC;   // both plays
    std::string interpolationName = "bicubic";  // for the report
    std::string pluginFolder;                   // as for pluginFolder()
    TileSize outputTile = defaultOutputTile;
    TileSize inputTile = defaultInputTile;
    bool offerBigDocument = true;
    ProgressCallback progress = nullptr;
    void* progressContext = nullptr;
    const std::atomic<bool>* cancelRequested = nullptr;
};

struct DemoPicture {
    std::string path;
    StraightnessReport straightness;
};

// The distorted chart calibrated back from its own grid lines (calibrate_command.h).
struct DemoCalibration {
    bool made = false;            // false on builds without the calibration
    double k1 = 0.0;
    double k2 = 0.0;
    double xc = 0.0;
    double yc = 0.0;
    double rmsBefore = 0.0;       // the grid lines' points, pixels
    double rmsAfter = 0.0;
    std::string profile;          // the profile written
    double correctSeconds = 0.0;
};

struct DemoReport {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string interpolation;
    std::string plugin;          // the filter's file name
    CorrectionFit fit;
    double distortSeconds = 0.0;  // the two filter plays, as the editor runs them
    double correctSeconds = 0.0;
    DemoCalibration calibration;
    std::vector<DemoPicture> pictures;  // chart, distorted, corrected and, with the calibration, calibrated
};

// The whole demonstration. Returns an exit code of the command line; on failure `error` is one
// line and no picture has been written unless every filter play succeeded.
int runDemo(const DemoOptions& options, DemoReport& report, std::string& error);

// What the command prints: the lens, the correction, the timings, the straightness of every
// picture and the files written.
std::string demoReportText(const DemoReport& report);

// `maridex demo OUTDIR` as the command line runs it: the progress bar while the filter plays, the
// report on standard output.
int runDemoVerb(const CommandLine& commandLine);

}  // namespace maridex::editor
