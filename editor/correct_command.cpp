// Running the automation plug-in's step on image files: one file at a time, read, played as one
// automation run and written only when the run succeeded.

#include "editor/correct_command.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "editor/action_files.h"
#include "editor/automation_host.h"
#include "editor/correct_dialog.h"
#include "editor/dialog_driver.h"
#include "editor/image_files.h"
#include "editor/plugin_loader.h"

namespace maridex::editor {

namespace {

// The type code that goes with the value of the 'expM' item in automationStepDescriptor.
constexpr MxFourCC expandType = MX_FOURCC('e', 'x', 'p', 'T');

// An environment without printError drops the line, so callers report without a check of their
// own.
void report(const CommandEnvironment& environment, const std::string& line)
{
    if (environment.printError != nullptr)
        environment.printError(line);
}

// Called after every run that StepRunner plays, whether it succeeded or not, so that what is
// printed next starts on a line of its own.
void endProgress(const CommandEnvironment& environment)
{
    if (environment.endProgressLine != nullptr)
        environment.endProgressLine();
}

// The loaded plug-ins and what every run of the command shares.
struct StepRunner {
    // Both are references: the command line and the environment must outlive the runner.
    const CommandLine& commandLine;
    const CommandEnvironment& environment;
    // Owns the plug-ins for the whole command. The pointers that findCorrectionPlugin and
    // findPluginByEvent give out of it are used only while the runner lives.
    PluginSet plugins;
    HostServices services;

    StepRunner(const CommandLine& line, const CommandEnvironment& env) : commandLine(line), environment(env)
    {
        // The faults asked for are set before a plug-in is loaded, so they hold for every run made
        // with these services.
        services.faults.faults = commandLine.faults;
    }

    // Runs on every way out of a verb, early returns included. Each plug-in's state is released
    // while the plug-ins are still loaded and the services still exist; unloading comes last.
    ~StepRunner()
    {
        for (const auto& plugin : plugins.plugins)
            releasePluginState(services, *plugin);
        unloadPlugins(plugins);
    }

    // A copy would release and unload the same plug-ins a second time in its destructor.
    StepRunner(const StepRunner&) = delete;
    StepRunner& operator=(const StepRunner&) = delete;

    bool load(std::string& error)
    {
        const std::string folder = pluginFolder(commandLine.pluginFolder);
        plugins = loadPluginFolder(folder);
        // A failure that carries the folder's own path concerns the folder as a whole and ends the
        // load. It is looked for in a loop of its own, before any warning is printed, so the user
        // then sees that one error alone.
        for (const PluginLoadFailure& failure : plugins.failures) {
            if (failure.path == folder) {
                error = failure.message;
                return false;
            }
        }
        // What is left are failures of single plug-ins: they are warned about and the others stay
        // usable. Whether the one needed is among them is found out by the caller's search.
        for (const PluginLoadFailure& failure : plugins.failures)
            report(environment, "warning: " + failure.message);
        return true;
    }

    // The part of the options that is the same for every run. The descriptor and the dialog
    // setting are left for play to fill in.
    FilterRunOptions filterOptions() const
    {
        FilterRunOptions options;
        options.outputTile = commandLine.outputTile;
        options.inputTile = commandLine.inputTile;
        options.offerBigDocument = commandLine.bigDocument;
        options.cancelRequested = environment.cancelRequested;
        options.progress = environment.progress;
        return options;
    }

    // Plays the step on the document, without dialog unless `descriptor` is null: an automation
    // step then starts from the plug-in's own defaults and shows its dialog. Answers the run's
    // result; on failure `error` says why. An automation step's recorded descriptor goes into
    // `recorded`.
    std::int32_t play(LoadedPlugin& plugin, const Descriptor* descriptor, Document& document, ActionStep* recorded,
                      std::string& error)
    {
        std::int32_t result = 0;
        std::string message;
        // The kind decides which host runs the plug-in. Both branches leave their outcome in
        // `result` and `message`, so that the wording of errors below serves both.
        if (plugin.resources.kind == MX_KIND_AUTOMATION) {
            AutomationRunOptions options;
            options.playInfo = descriptor != nullptr ? mxDialogDontDisplay : mxDialogDisplay;
            options.hasDescriptor = descriptor != nullptr;
            if (descriptor != nullptr)
                options.descriptor = *descriptor;
            // An automation run gets the same tiles, progress and cancel callbacks, handed on
            // inside its own options.
            options.filter = filterOptions();
            AutomationReport automationReport;
            result = runAutomation(services, plugins, plugin, document, options, automationReport);
            message = automationReport.message;
            // Filled on success only, so a failed or cancelled run leaves the caller's step as it
            // was. Null means that the caller wants no record.
            if (result == mxNoError && recorded != nullptr) {
                recorded->event = plugin.resources.terminologyReference.eventId;
                recorded->descriptor = automationReport.recordedDescriptor;
            }
        } else {
            FilterRunOptions options = filterOptions();
            options.hasDescriptor = descriptor != nullptr;
            if (descriptor != nullptr)
                options.descriptor = *descriptor;
            // Unlike the automation branch, a null descriptor brings up no dialog here;
            // hasDescriptor alone tells the filter that none was given.
            options.playInfo = mxDialogDontDisplay;
            FilterRunReport filterReport;
            result = runFilter(services, plugin, document, options, filterReport);
            message = filterReport.message;
            if (result == mxNoError && recorded != nullptr) {
                recorded->event = plugin.resources.terminologyReference.eventId;
                recorded->descriptor = filterReport.recordedDescriptor;
            }
        }
        endProgress(environment);
        // Cancelling is worded apart from failing and without a result number. The result itself
        // is returned too, so that callers can turn it into exitCancelled.
        if (result == mxUserCancelled) {
            error = "the correction was cancelled; nothing was written";
        } else if (result != mxNoError) {
            error = plugin.fileName + " failed with result " + std::to_string(result);
            if (!message.empty())
                error += ": " + message;
        }
        return result;
    }
};

// Reads `input`, plays the step and writes `output`. Answers an exit code with `error` set.
int correctFile(StepRunner& runner, LoadedPlugin& plugin, const Descriptor& descriptor, const std::string& input,
                const std::string& output, ActionStep* recorded, std::string& error)
{
    std::error_code status;
    // equivalent compares the files and not the spelling, so "a.jpg" and "./a.jpg" count as one.
    // For an output that does not exist yet it answers false and leaves its error in `status`,
    // which is no reason to stop.
    if (std::filesystem::equivalent(input, output, status)) {
        error = "the output " + output + " is the input file; the input is never overwritten";
        return exitUsage;
    }
    Document document;
    // The output is checked before the step is played, so a refusal costs no correction. Either
    // call leaves its reason in `error`.
    if (!readImageFile(input, document, error, {runner.commandLine.maxPixels}) ||
        !checkWritable(output, document, error))
        return exitFailure;
    if (const std::string note = pagesNote(input, document, output); !note.empty())
        report(runner.environment, note);
    // The step changes `document` in place; the same object is written below once the result is
    // known to be good.
    const std::int32_t result = runner.play(plugin, &descriptor, document, recorded, error);
    // Kept apart from a failure because runReplayVerb ends the whole batch on exitCancelled but
    // goes on to the next file on other codes.
    if (result == mxUserCancelled)
        return exitCancelled;
    if (result != mxNoError)
        return exitFailure;
    if (!writeImageFile(output, document, error))
        return exitFailure;
    return exitSuccess;
}

// The preview picture as an RGB document.
Document previewDocument(const PreviewPicture& picture)
{
    Document document;
    std::string problem;
    if (!shapeDocument(document, ImageMode::rgb, 8, picture.width, picture.height, 0, problem))
        return document;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            // Three bytes a pixel, rows without padding, blue first: for a width of 10, x = 3 and
            // y = 2 give (20 + 3) * 3 = 69, so channel 0 (red) is read from byte 71 and channel 2
            // from byte 69. The cast makes the product a size_t before it can overflow 32 bits.
            const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3u;
            document.setSample(x, y, 0, picture.pixels[at + 2]);
            document.setSample(x, y, 1, picture.pixels[at + 1]);
            document.setSample(x, y, 2, picture.pixels[at]);
        }
    }
    return document;
}

// correct through the main dialog: the driver plays the options as a user would, and the
// outputs are written only when the dialog ended with "Execute", showed no message and the run
// succeeded.
int correctFileWithDialog(StepRunner& runner, LoadedPlugin& plugin, const std::string& input,
                          ActionStep* recorded, std::string& error)
{
    const CommandLine& commandLine = runner.commandLine;
    const std::string& output = commandLine.output;
    std::error_code status;
    if (std::filesystem::equivalent(input, output, status)) {
        error = "the output " + output + " is the input file; the input is never overwritten";
        return exitUsage;
    }
    const bool wantsPreview = !commandLine.preview.empty();
    // The input exists, so the files themselves can be compared. The output may not exist yet,
    // where equivalent has nothing to compare, so its absolute path is used instead.
    if (wantsPreview && (std::filesystem::equivalent(input, commandLine.preview, status) ||
                         std::filesystem::absolute(commandLine.preview, status) ==
                             std::filesystem::absolute(output, status))) {
        error = "the preview " + commandLine.preview + " must be a file of its own, neither the input nor the output";
        return exitUsage;
    }
    std::vector<DialogAction> actions;
    std::vector<DialogAction> finish;
    // The options are turned into actions before the image is read, so one that cannot be played
    // ends the run early. `actions` serves all dialogs in order, `finish` the outermost one after
    // them.
    if (!correctDialogActions(commandLine, actions, finish, error))
        return exitFailure;
    Document document;
    if (!readImageFile(input, document, error, {commandLine.maxPixels}) || !checkWritable(output, document, error))
        return exitFailure;
    if (const std::string note = pagesNote(input, document, output); !note.empty())
        report(runner.environment, note);

    // Declared outside the block below because the platform holds its address while it is
    // registered, and because its findings are read after the run.
    ScriptedDialogDriver driver(std::move(actions), std::move(finish), wantsPreview);
    std::int32_t result = 0;
    {
        // Registered for this one run only: the end of the block puts the earlier driver and
        // message sink back before anything is judged or written.
        ScriptedDialogDriver::Registration registration(driver);
        // The null descriptor is what makes the plug-in show its dialog.
        result = runner.play(plugin, nullptr, document, recorded, error);
    }
    // Asked before the result: a script that fails has its open dialogs closed as cancelled, and
    // the run would otherwise be reported as the user's cancelling instead of with the action that
    // failed.
    if (driver.failed()) {
        error = driver.failure() + "; nothing was written";
        return exitFailure;
    }
    // A message box bars the output even when the run went on to succeed. Its text was already
    // printed by the message sink, hence "above".
    if (!driver.messages().empty()) {
        error = "the correction stopped at the message above; nothing was written";
        return exitFailure;
    }
    // A cancelled dialog gives exitCancelled with the wording from play. If no dialog opened at
    // all, nobody cancelled anything, so that counts as a failure with a wording of its own.
    if (result == mxUserCancelled) {
        if (!driver.droveDialog())
            error = "the plug-in showed no dialog; nothing was written";
        return driver.droveDialog() ? exitCancelled : exitFailure;
    }
    if (result != mxNoError)
        return exitFailure;
    Document preview;
    if (wantsPreview) {
        // A missing or unwritable preview is found here, before the first file is written, so that
        // it leaves no output either.
        if (!driver.hasPreview()) {
            error = "--preview: " + (driver.previewProblem().empty() ? std::string("the dialog ended before its preview was taken")
                                                                     : driver.previewProblem()) +
                    "; nothing was written";
            return exitFailure;
        }
        preview = previewDocument(driver.preview());
        if (!checkWritable(commandLine.preview, preview, error))
            return exitFailure;
    }
    if (!writeImageFile(output, document, error))
        return exitFailure;
    if (wantsPreview && !writeImageFile(commandLine.preview, preview, error))
        return exitFailure;
    return exitSuccess;
}

// Kind and name must both match; of several matches the first in the set is taken. The pointer
// belongs to the set and ends with it.
LoadedPlugin* findCorrectionPlugin(const PluginSet& plugins)
{
    for (const auto& plugin : plugins.plugins)
        if (plugin->resources.kind == MX_KIND_AUTOMATION && plugin->resources.name == correctionPluginName)
            return plugin.get();
    return nullptr;
}

}  // namespace

// A sizeLimit of 0 or less leaves the 'sizL' item out; runCorrectVerb passes 0 when --size-limit
// was not given. The lens items come first, then the interpolation, the expand mode and the limit.
Descriptor automationStepDescriptor(const CorrectionOptions& options, MxFourCC expandMode, std::int32_t sizeLimit)
{
    Descriptor descriptor;
    addLensItems(descriptor, options);
    const auto add = [&](DescriptorItem item) { descriptor.items.push_back(std::move(item)); };
    add(enumeratedItem(MX_FOURCC('i', 'n', 't', 'M'), interpolationType, options.interpolation));
    add(enumeratedItem(MX_FOURCC('e', 'x', 'p', 'M'), expandType, expandMode));
    // Without a limit the plug-in takes its own from the document's size.
    if (sizeLimit > 0)
        add(integerItem(MX_FOURCC('s', 'i', 'z', 'L'), sizeLimit));
    return descriptor;
}

// The step for callers that hold services and plug-ins of their own. It answers an exit code and
// not the plug-in's result, sets `error` on failure only and `recorded` on success only. Unlike
// StepRunner::play it does not end the progress line; that is left to the caller.
int playCorrectionStep(HostServices& services, const PluginSet& plugins, const Descriptor& descriptor,
                       const FilterRunOptions& filterOptions, Document& document, ActionStep* recorded,
                       std::string& error)
{
    LoadedPlugin* plugin = findCorrectionPlugin(plugins);
    if (plugin == nullptr) {
        error = std::string("no automation plug-in named \"") + correctionPluginName + "\" was loaded";
        return exitFailure;
    }
    AutomationRunOptions options;
    options.playInfo = mxDialogDontDisplay;
    options.hasDescriptor = true;
    options.descriptor = descriptor;
    options.filter = filterOptions;
    AutomationReport report;
    const std::int32_t result = runAutomation(services, plugins, *plugin, document, options, report);
    if (result == mxUserCancelled) {
        error = "the correction was cancelled; nothing was written";
        return exitCancelled;
    }
    if (result != mxNoError) {
        error = plugin->fileName + " failed with result " + std::to_string(result);
        if (!report.message.empty())
            error += ": " + report.message;
        return exitFailure;
    }
    if (recorded != nullptr) {
        recorded->event = plugin->resources.terminologyReference.eventId;
        // The report is local and not read again, so its descriptor can be moved out.
        recorded->descriptor = std::move(report.recordedDescriptor);
    }
    return exitSuccess;
}

int runCorrectVerb(const CommandLine& commandLine, const CommandEnvironment& environment)
{
    // Checked before the plug-ins are loaded, so a bad name is answered at once as a usage error.
    if (formatFromExtension(commandLine.output) == FileFormat::none) {
        report(environment, "the output " + commandLine.output + " has no known image extension (.jpg, .png or .tif)");
        return exitUsage;
    }
    StepRunner runner(commandLine, environment);
    std::string error;
    if (!runner.load(error)) {
        report(environment, error);
        return exitFailure;
    }
    LoadedPlugin* plugin = findCorrectionPlugin(runner.plugins);
    if (plugin == nullptr) {
        report(environment, std::string("no automation plug-in named \"") + correctionPluginName + "\" was found in " +
                                pluginFolder(commandLine.pluginFolder));
        return exitFailure;
    }
    ActionStep recorded;
    // A null `keep` tells play to record nothing; otherwise the step lands in `recorded`, which
    // lives until the action file is written.
    ActionStep* keep = commandLine.saveAction.empty() ? nullptr : &recorded;
    int code = exitSuccess;
    if (commandLine.usesDialog()) {
        if (!commandLine.preview.empty() && formatFromExtension(commandLine.preview) == FileFormat::none) {
            report(environment, "the preview " + commandLine.preview +
                                    " has no known image extension (.jpg, .png or .tif)");
            return exitUsage;
        }
        code = correctFileWithDialog(runner, *plugin, commandLine.input, keep, error);
    } else {
        // The descriptor is built here only for the run without a dialog. With one, the same
        // options reach the plug-in as actions in its fields.
        const Descriptor descriptor = automationStepDescriptor(
            commandLine.correction, commandLine.expandMode, commandLine.hasSizeLimit ? commandLine.sizeLimit : 0);
        code = correctFile(runner, *plugin, descriptor, commandLine.input, commandLine.output, keep, error);
    }
    if (code != exitSuccess) {
        report(environment, error);
        return code;
    }
    // Written last, because `recorded` holds a step only after a run that succeeded.
    if (!commandLine.saveAction.empty() && !writeActionFile(commandLine.saveAction, recorded, error)) {
        report(environment, error);
        return exitFailure;
    }
    return exitSuccess;
}

int runReplayVerb(const CommandLine& commandLine, const CommandEnvironment& environment)
{
    // The action file is read first, so that an unreadable one neither creates the folder nor
    // loads a plug-in.
    ActionStep step;
    std::string error;
    if (!readActionFile(commandLine.action, step, error)) {
        report(environment, error);
        return exitFailure;
    }
    std::error_code status;
    // A folder that already exists is no error for create_directories. The second check fails when
    // something else has that name, and then `status` may be clear, so the message supplies its
    // own reason.
    std::filesystem::create_directories(commandLine.output, status);
    if (status || !std::filesystem::is_directory(commandLine.output, status)) {
        report(environment, "cannot create the folder " + commandLine.output + ": " +
                                (status ? status.message() : std::string("a file of that name is in the way")));
        return exitFailure;
    }
    StepRunner runner(commandLine, environment);
    if (!runner.load(error)) {
        report(environment, error);
        return exitFailure;
    }
    // The recorded event picks the plug-in, so a step of a filter and one of an automation plug-in
    // are both replayed; play chooses the host by kind.
    LoadedPlugin* plugin = findPluginByEvent(runner.plugins, step.event);
    if (plugin == nullptr) {
        report(environment, "no plug-in for the event '" + fourCCText(step.event) + "' of " + commandLine.action +
                                " was found in " + pluginFolder(commandLine.pluginFolder));
        return exitFailure;
    }

    const std::size_t count = commandLine.inputs.size();
    std::size_t failed = 0;
    // File names, not paths: all results go to one folder, so a/x.jpg and b/x.jpg would both
    // become OUTDIR/x.jpg. The second of them counts as failed and is not read.
    std::set<std::string> written;
    for (std::size_t index = 0; index < count; ++index) {
        const std::string& input = commandLine.inputs[index];
        const std::string name = std::filesystem::path(input).filename().string();
        const std::string output = (std::filesystem::path(commandLine.output) / name).string();
        // Names the file in each line about it: the first of three inputs gives "[1/3] a.jpg".
        std::string place = "[";
        place.append(std::to_string(index + 1)).append("/").append(std::to_string(count)).append("] ").append(input);
        int code = exitSuccess;
        if (!written.insert(name).second) {
            error = "an earlier input has the name " + name + "; its result is not overwritten";
            code = exitFailure;
        } else {
            code = correctFile(runner, *plugin, step.descriptor, input, output, nullptr, error);
        }
        // Cancelling ends the batch at this file; the results of earlier inputs stay in the
        // folder.
        if (code == exitCancelled) {
            report(environment, place + ": " + error);
            return exitCancelled;
        }
        // Any other failure is counted and the next input still gets its turn.
        if (code != exitSuccess) {
            ++failed;
            report(environment, place + ": failed: " + error);
            continue;
        }
        std::printf("%s -> %s\n", place.c_str(), output.c_str());
        // Shows each line as its file is finished, even when standard output is a pipe and
        // buffered.
        std::fflush(stdout);
    }
    // One failed file is enough for exitFailure, though the other results were written.
    if (failed > 0) {
        report(environment, std::to_string(failed) + " of " + std::to_string(count) + " files failed");
        return exitFailure;
    }
    return exitSuccess;
}

}  // namespace maridex::editor
