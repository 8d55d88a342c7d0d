// The demonstration runs each play as `maridex correct` does: a step of the automation plug-in
// without dialog, which plays the filter with the lens of the step, the canvas kept as it is.
// Nothing is written before both plays have succeeded.
#include "editor/cli/demo_command.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "editor/actions/action_files.h"
#include "editor/cli/command_line.h"
#include "editor/cli/correct_command.h"
#include "editor/files/image_files.h"
#include "editor/host/plugin_loader.h"
#include "editor/cli/stop_signals.h"
#include "editor/cli/terminal.h"
#include "editor/measure/test_chart.h"
#ifdef MARIDEX_HAVE_CALIBRATION
#include "editor/cli/calibrate_command.h"
#include "editor/calibrate/lens_profile_writer.h"
#include "host/api/mx_events.h"
#endif

namespace maridex::editor {

namespace {

// Serves both directions: given demoLens it distorts the chart, given the fitted coefficients it
// undoes that. What is not set here keeps its default, so p1, p2 and the fisheye radius stay 0 and
// the scale 1.
CorrectionOptions playOptions(const DemoOptions& options, const RadialCoefficients& coefficients)
{
    CorrectionOptions correction;
    correction.k1 = coefficients.k1;
    correction.k2 = coefficients.k2;
    correction.k3 = coefficients.k3;
    // The centre must be the one that demonstrate hands to fitCorrection, as the fitted
    // coefficients hold only around it.
    correction.centreX = demoLensCentreX;
    correction.centreY = demoLensCentreY;
    correction.interpolation = options.interpolation;
    return correction;
}

// One correction step on `document`; the time it took in `seconds`.
int play(HostServices& services, const PluginSet& plugins, Document& document, const DemoOptions& options,
         const CorrectionOptions& correction, const char* what, double& seconds, std::string& error)
{
    FilterRunOptions run;
    run.outputTile = options.outputTile;
    run.inputTile = options.inputTile;
    run.offerBigDocument = options.offerBigDocument;
    run.cancelRequested = options.cancelRequested;
    run.progress = options.progress;
    run.progressContext = options.progressContext;

    const Descriptor descriptor =
        automationStepDescriptor(correction, MX_EXPAND_NONE, 0);
    // The steady clock never jumps when the system time is set, so the difference cannot come out
    // negative.
    const auto start = std::chrono::steady_clock::now();
    std::string problem;
    int code = exitSuccess;
    {
        // The block ends the guard's life with the play: it is gone before the time is taken and
        // the messages are built, and the next play makes its own.
        const CancelOnInterrupt interrupt;
        code = playCorrectionStep(services, plugins, descriptor, run, document, nullptr, problem);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Cancelling has its own exit code and message and is tested first, so that it is not reported
    // as a failed correction. On success `error` is left untouched.
    if (code == exitCancelled)
        error = "the demonstration was cancelled; nothing was written";
    else if (code != exitSuccess)
        error = std::string("the correction failed to ") + what + " the chart: " + problem;
    return code;
}

// What the calibration gives the last play, and the profile it writes.
struct CalibratedLens {
    // Set by demonstrate in builds with calibration. While it is false, runPlays skips the third
    // play and no fourth picture is written.
    bool wanted = false;
    CorrectionOptions correction;
    // Filled by calibrate and held in memory until demonstrate writes it, after the pictures.
    std::string profileText;
};

#ifdef MARIDEX_HAVE_CALIBRATION
// Calibrates the distorted chart from its own grid lines as `maridex calibrate --pattern grid`
// does, and takes the correction from the profile's text as the profile reader reads it back.
int calibrate(const Document& distorted, CalibratedLens& lens, DemoReport& report, std::string& error)
{
    CalibrationOptions options;
    options.pattern = CalibrationPattern::grid;
    CalibrationResult result;
    // The lines are found in the document in memory. The name only says which picture is meant,
    // since this run writes distorted.png after the plays.
    if (!calibratePhotos({findPhotoLines("distorted.png", distorted, std::nullopt, options)}, options, result, error)) {
        error = "the distorted chart could not be calibrated: " + error;
        return exitFailure;
    }
    // A calibration can run to its end and still be refused; the reason then stands with the first
    // fit, the only photo given.
    if (!result.accepted()) {
        error = "the calibration of the distorted chart was refused: " + result.fits.front().refusal;
        return exitFailure;
    }
    // The coefficients go through the profile's text and back, so the play uses the values as the
    // text rounds them, the same that a reader of the written profile gets.
    lens.profileText = lensProfileText(calibratedProfile(result, "", "the demonstration's lens"));
    LensProfile* profile = readLensProfileFromMemory(lens.profileText.data(), lens.profileText.size());
    if (profile == nullptr || profile->entries.size() != 1) {
        releaseLensProfile(profile);
        error = "the calibrated profile does not read back";
        return exitFailure;
    }
    // Copied, not referenced, because the profile that holds the entry is released on the next
    // line.
    const LensProfileEntry entry = profile->entries.front();
    releaseLensProfile(profile);
    lens.correction.k1 = entry.k1;
    lens.correction.k2 = entry.k2;
    lens.correction.k3 = entry.k3;
    lens.correction.p1 = entry.p1;
    lens.correction.p2 = entry.p2;
    lens.correction.centreX = entry.xc;
    lens.correction.centreY = entry.yc;

    const PlumbLineFit& fit = result.fits.front().fit;
    // Set only once everything above has succeeded; demoReportText prints the calibration lines
    // and the profile's path by this flag.
    report.calibration.made = true;
    report.calibration.k1 = entry.k1;
    report.calibration.k2 = entry.k2;
    report.calibration.xc = entry.xc;
    report.calibration.yc = entry.yc;
    report.calibration.rmsBefore = fit.before.rms;
    report.calibration.rmsAfter = fit.after.rms;
    return exitSuccess;
}
#else
// Lets runPlays compile unchanged without calibration. It is not reached there, because `wanted`
// stays false.
int calibrate(const Document&, CalibratedLens&, DemoReport&, std::string& error)
{
    error = "no calibration in this build";
    return exitFailure;
}
#endif

// Plays work in place, so `distorted` must come in holding the chart. It is distorted first, then
// copied for each correction, and calibrated from as it stands. The first code other than
// exitSuccess skips the remaining plays but still reaches the release and unload at the end.
int runPlays(const DemoOptions& options, const CorrectionFit& fit, Document& distorted, Document& corrected,
             Document& calibrated, CalibratedLens& calibration, DemoReport& report, std::string& error)
{
    const std::string folder = pluginFolder(options.pluginFolder);
    PluginSet plugins = loadPluginFolder(folder);
    for (const PluginLoadFailure& failure : plugins.failures) {
        // A failure that names the folder itself, not a file in it, ends the run. This loop comes
        // first so that no warnings are printed ahead of that error; the failures of single files
        // are only warned about below.
        if (failure.path == folder) {
            error = failure.message;
            return exitFailure;
        }
    }
    for (const PluginLoadFailure& failure : plugins.failures)
        std::fprintf(stderr, "maridex: warning: %s\n", failure.message.c_str());
    LoadedPlugin* plugin = findPluginByEvent(plugins, MX_EVENT_FILTER);
    // Answering to the event is not enough: the plug-in must also be of the filter kind.
    if (plugin == nullptr || plugin->resources.kind != MX_KIND_FILTER) {
        error = "no filter plug-in for the event 'MdxF' was found in " + folder;
        unloadPlugins(plugins);
        return exitFailure;
    }
    // The name is taken now because the plug-in is unloaded before the report is printed.
    report.plugin = plugin->fileName;

    // One set of services is shared by all the plays, so the plug-ins' state in it is released
    // once, after the last of them.
    HostServices services;
    int code = play(services, plugins, distorted, options, playOptions(options, demoLens), "distort",
                    report.distortSeconds, error);
    if (code == exitSuccess) {
        // The correction overwrites its document, and the distorted picture is still needed for
        // the calibration and for its own file.
        corrected = distorted;
        code = play(services, plugins, corrected, options, playOptions(options, fit.correction), "correct",
                    report.correctSeconds, error);
    }
    if (code == exitSuccess && calibration.wanted) {
        code = calibrate(distorted, calibration, report, error);
        if (code == exitSuccess) {
            calibrated = distorted;
            code = play(services, plugins, calibrated, options, calibration.correction, "correct with its calibration",
                        report.calibration.correctSeconds, error);
        }
    }
    // State is released while the plug-ins are still loaded, as each call takes the loaded
    // plug-in; unloadPlugins has to stay last.
    for (const auto& loaded : plugins.plugins)
        releasePluginState(services, *loaded);
    unloadPlugins(plugins);
    return code;
}

// One picture to write and measure. A single thread works on each job, and the results are read
// after the join, so no lock is needed. `document` is borrowed and must outlive the threads.
struct PictureJob {
    std::string path;
    const Document* document;
    bool written = false;
    std::string error;
    StraightnessReport straightness;
};

// An exception that left a thread's function would end the whole process, so all are caught here.
// `written` then turns false even if the file was already complete and only the measuring threw,
// and `error` may be empty, for which demonstrate has a message of its own.
void finishPicture(PictureJob& job) noexcept
{
    try {
        job.written = writeImageFile(job.path, *job.document, job.error);
        if (job.written)
            job.straightness = measureStraightness(*job.document);
    } catch (...) {
        job.written = false;
    }
}

// Encoding takes most of the demonstration's time, so the pictures are written and measured at
// once, each on a thread of its own; a thread that cannot be started leaves its picture to
// this one.
void finishPictures(PictureJob* jobs, std::size_t count)
{
    std::vector<std::thread> helpers;
    // Reserving before any thread starts keeps emplace_back from reallocating: a failed allocation
    // there would destroy running threads unjoined and end the process. `count` must be at least
    // 1, as 0 would wrap around. With 4 jobs, 3 go to helpers and jobs[0] stays here.
    helpers.reserve(count - 1);
    for (std::size_t i = 1; i < count; ++i) {
        try {
            // std::thread copies its arguments; std::ref makes the helper fill the caller's own
            // job.
            helpers.emplace_back(finishPicture, std::ref(jobs[i]));
        } catch (const std::system_error&) {
            finishPicture(jobs[i]);
        }
    }
    finishPicture(jobs[0]);
    // All helpers are joined before returning, since the jobs and their documents are locals of
    // demonstrate.
    for (std::thread& helper : helpers)
        helper.join();
}

// The column widths must match the heading in demoReportText: "%5d + %-5d" takes 5 + 3 + 5 = 13
// characters, the heading's "%13s". A picture without points gets a remark in place of figures.
void appendStraightness(std::string& text, const DemoPicture& picture)
{
    const std::string name = std::filesystem::path(picture.path).filename().string();
    char line[160];
    const StraightnessReport& s = picture.straightness;
    if (s.points == 0)
        std::snprintf(line, sizeof line, "  %-15s   no lines found\n", name.c_str());
    else
        std::snprintf(line, sizeof line, "  %-15s %5d + %-5d %7d %11.3f %11.3f\n", name.c_str(), s.horizontalLines,
                      s.verticalLines, s.points, s.maximumDeviation, s.rmsDeviation);
    text += line;
}

// The folder and the fit come first, so that a bad path or an impossible fit ends the run before
// any picture is rendered. The report is filled along the way and is complete only with
// exitSuccess; running out of memory is left to runDemo.
int demonstrate(const DemoOptions& options, DemoReport& report, std::string& error)
{
    report.width = options.width;
    report.height = options.height;
    report.interpolation = options.interpolationName;

    std::error_code status;
    std::filesystem::create_directories(options.folder, status);
    // The error code is tested, not the result of create_directories, which is also false when the
    // folder already exists. Without an error but with no folder there, something else bears the
    // name.
    if (status || !std::filesystem::is_directory(options.folder, status)) {
        error = "cannot create the folder " + options.folder + ": " +
                (status ? status.message() : std::string("a file of that name is in the way"));
        return exitFailure;
    }

    report.fit = fitCorrection(demoLens, RadialFrame{options.width, options.height, demoLensCentreX,
                                                     demoLensCentreY, 2.0});
    if (!report.fit.found) {
        error = "no correction could be fitted to the demonstration lens on a " + std::to_string(options.width) +
                " x " + std::to_string(options.height) + " picture";
        return exitFailure;
    }

    Document chart;
    if (!renderTestChart(chart, options.width, options.height, error))
        return exitFailure;
    // Both results are made room for up front, so that nothing is allocated for them while
    // the plug-in is loaded.
    Document distorted = chart;
    Document corrected = chart;
    CalibratedLens calibration;
#ifdef MARIDEX_HAVE_CALIBRATION
    calibration.wanted = true;
    Document calibrated = chart;
#else
    // Stays empty: without calibration neither runPlays nor the picture count below touches it.
    Document calibrated;
#endif
    if (const int code = runPlays(options, report.fit, distorted, corrected, calibrated, calibration, report, error);
        code != exitSuccess)
        return code;

    const std::filesystem::path folder = options.folder;
    // The order here is the order of the report's table and of its list of files. The calibrated
    // picture must stay last, because a count of 3 is what leaves it out.
    PictureJob jobs[] = {{(folder / "chart.png").string(), &chart, false, {}, {}},
                         {(folder / "distorted.png").string(), &distorted, false, {}, {}},
                         {(folder / "corrected.png").string(), &corrected, false, {}, {}},
                         {(folder / "calibrated.png").string(), &calibrated, false, {}, {}}};
    const std::size_t count = calibration.wanted ? 4 : 3;
    finishPictures(jobs, count);
    // The first failure in this order is the one reported. Pictures that were written stay on
    // disk.
    for (std::size_t i = 0; i < count; ++i) {
        const PictureJob& job = jobs[i];
        if (!job.written) {
            error = job.error.empty() ? "cannot write " + job.path : job.error;
            return exitFailure;
        }
        report.pictures.push_back({job.path, job.straightness});
    }
#ifdef MARIDEX_HAVE_CALIBRATION
    report.calibration.profile = (folder / "calibrated.mrd").string();
    if (!writeLensProfileText(report.calibration.profile, calibration.profileText, error))
        return exitFailure;
#endif
    return exitSuccess;
}

}  // namespace

// The report is reset first, so that one used before does not keep its old pictures, to which
// demonstrate would append. Exceptions other than std::bad_alloc pass through to the caller.
int runDemo(const DemoOptions& options, DemoReport& report, std::string& error)
{
    report = DemoReport{};
    try {
        return demonstrate(options, report, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the pictures of a " + std::to_string(options.width) + " x " +
                std::to_string(options.height) + " demonstration";
        return exitFailure;
    }
}

std::string demoReportText(const DemoReport& report)
{
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line, "Test chart %d x %d, 8-bit RGB, grid lines about 100 px apart\n", report.width,
                  report.height);
    text += line;
    // One unit is half the distance from the first pixel column to the last: a chart 1601 px wide
    // gives 1600 / 2 = 800.0 px.
    std::snprintf(line, sizeof line, "Lens (barrel):   k1 %g  k2 %g  k3 %g  centre (%g, %g), 1 unit = %.1f px\n",
                  demoLens.k1, demoLens.k2, demoLens.k3, demoLensCentreX, demoLensCentreY,
                  (report.width - 1) / 2.0);
    text += line;
    const RadialCoefficients& c = report.fit.correction;
    std::snprintf(line, sizeof line, "Correction:      k1 %.6g  k2 %.6g  k3 %.6g  same centre\n", c.k1, c.k2, c.k3);
    text += line;
    std::snprintf(line, sizeof line,
                  "                 fitted so that the lens undoes it: residual max %.3f px, rms %.3f px\n",
                  report.fit.largestResidual, report.fit.rmsResidual);
    text += line;
    const DemoCalibration& calibration = report.calibration;
    if (calibration.made) {
        std::snprintf(line, sizeof line, "Calibrated:      k1 %.6g  k2 %.6g  centre (%.4g, %.4g)\n", calibration.k1,
                      calibration.k2, calibration.xc, calibration.yc);
        text += line;
        std::snprintf(line, sizeof line,
                      "                 from the distorted picture's own grid lines, as maridex calibrate\n"
                      "                 --pattern grid fits it: rms %.3f px before, %.3f px after\n",
                      calibration.rmsBefore, calibration.rmsAfter);
        text += line;
    }
    // The line is left open so that the calibration's time can follow on it; the two line breaks
    // below end it and add a blank line.
    std::snprintf(line, sizeof line, "Filter %s, %s: distort %.2f s, correct %.2f s", report.plugin.c_str(),
                  report.interpolation.c_str(), report.distortSeconds, report.correctSeconds);
    text += line;
    if (calibration.made) {
        std::snprintf(line, sizeof line, ", correct with the calibration %.2f s", calibration.correctSeconds);
        text += line;
    }
    text += "\n\n";
    std::snprintf(line, sizeof line, "  %-15s %13s %7s %11s %11s\n", "picture", "lines h + v", "points",
                  "max dev px", "rms dev px");
    text += line;
    for (const DemoPicture& picture : report.pictures)
        appendStraightness(text, picture);
    text += "\nWrote:\n";
    for (const DemoPicture& picture : report.pictures)
        text += "  " + picture.path + "\n";
    if (calibration.made)
        text += "  " + calibration.profile + "\n";
    return text;
}

// Errors go through printError and the report to standard output, so the report can be redirected
// alone. The code of runDemo is passed on as it is, which keeps a cancelled run apart from a
// failed one.
int runDemoVerb(const CommandLine& commandLine)
{
    DemoOptions options;
    options.folder = commandLine.folder;
    options.width = commandLine.demoWidth;
    options.height = commandLine.demoHeight;
    options.interpolation = commandLine.correction.interpolation;
    options.interpolationName = interpolationName(options.interpolation);
    options.pluginFolder = commandLine.pluginFolder;
    options.outputTile = commandLine.outputTile;
    options.inputTile = commandLine.inputTile;
    options.offerBigDocument = commandLine.bigDocument;
    options.cancelRequested = &interruptRequested();
    options.progress = drawProgress;
    showProgress(!commandLine.quiet);

    DemoReport report;
    std::string error;
    const int code = runDemo(options, report, error);
    // The progress line is closed before either the error or the report is printed, so that
    // neither lands on it.
    endProgressLine();
    if (code != exitSuccess) {
        printError(error);
        return code;
    }
    std::fputs(demoReportText(report).c_str(), stdout);
    return exitSuccess;
}

}  // namespace maridex::editor
