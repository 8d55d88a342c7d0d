// Running the automation plug-in's step on image files: one file at a time, read, played as one
// automation run and written only when the run succeeded.

#include "editor/cli/correct_command.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "editor/actions/action_files.h"
#include "editor/actions/action_terminology.h"
#include "editor/host/automation_host.h"
#include "editor/cli/batch_run.h"
#include "editor/cli/correct_dialog.h"
#include "editor/dialog/dialog_driver.h"
#include "editor/files/image_files.h"
#include "editor/cli/output_paths.h"
#include "editor/host/plugin_loader.h"
#include "editor/cli/replay_size_limit.h"
#include "editor/host/result_messages.h"
#include "editor/cli/stop_signals.h"
#include "editor/cli/terminal.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

namespace {


// An environment without a printError callback is allowed; the line is then dropped, so no caller
// has to test the pointer itself.
void report(const CommandEnvironment& environment, const std::string& line)
{
    if (environment.printError != nullptr)
        environment.printError(line);
}

void endProgress(const CommandEnvironment& environment)
{
    if (environment.endProgressLine != nullptr)
        environment.endProgressLine();
}

// The loaded plug-ins and what every run of the command shares.
struct StepRunner {
    // Both references are only borrowed: the command line and the environment must outlive the
    // runner, so the functions below declare them before it.
    const CommandLine& commandLine;
    const CommandEnvironment& environment;
    PluginSet plugins;
    HostServices services;

    StepRunner(const CommandLine& line, const CommandEnvironment& env) : commandLine(line), environment(env)
    {
        // The faults are handed over once here, so each run made through this runner shares the
        // same services and the same fault list.
        services.faults.faults = commandLine.faults;
    }

    // Plug-in states are released first because releasePluginState is handed plug-ins out of the
    // very set that unloadPlugins then takes down. Swapping the two steps would pass it plug-ins
    // that are already unloaded.
    ~StepRunner()
    {
        for (const auto& plugin : plugins.plugins)
            releasePluginState(services, *plugin);
        unloadPlugins(plugins);
    }

    // The destructor releases and unloads, so a copy would do both a second time on the same
    // plug-ins.
    StepRunner(const StepRunner&) = delete;
    StepRunner& operator=(const StepRunner&) = delete;

    // Tells two kinds of failure apart by path. A failure whose path is the folder itself means
    // nothing could be loaded and ends the command; any other concerns a single plug-in and
    // becomes a warning, and the rest stay usable.
    bool load(std::string& error)
    {
        const std::string folder = pluginFolder(commandLine.pluginFolder);
        plugins = loadPluginFolder(folder);
        // The folder failure is looked for in a pass of its own, so a fatal error is not preceded
        // by warnings about single plug-ins. The comparison is on the exact string passed to
        // loadPluginFolder, which is why the resolved name is kept in `folder`.
        for (const PluginLoadFailure& failure : plugins.failures) {
            if (failure.path == folder) {
                error = failure.message;
                return false;
            }
        }
        for (const PluginLoadFailure& failure : plugins.failures)
            report(environment, "warning: " + failure.message);
        return true;
    }

    // Builds a fresh set of options for each run, holding only what the command line and
    // environment decide; play adds the descriptor and the dialog mode itself.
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
        // A named local, not a temporary, so that it lives until play returns and spans the whole
        // plug-in run.
        const CancelOnInterrupt interrupt;
        if (plugin.resources.kind == MX_KIND_AUTOMATION) {
            AutomationRunOptions options;
            // Dialog mode and hasDescriptor both follow from the one pointer, so the plug-in is
            // never asked for a dialog together with a descriptor, nor for a silent run without
            // one.
            options.playInfo = descriptor != nullptr ? mxDialogDontDisplay : mxDialogDisplay;
            options.hasDescriptor = descriptor != nullptr;
            if (descriptor != nullptr)
                options.descriptor = *descriptor;
            options.filter = filterOptions();
            AutomationReport automationReport;
            result = runAutomation(services, plugins, plugin, document, options, automationReport);
            message = automationReport.message;
            // `recorded` is filled only after success and stays untouched otherwise. The event is
            // taken from the plug-in that played, so that the saved step names the plug-in a
            // replay has to find.
            if (result == mxNoError && recorded != nullptr) {
                recorded->event = plugin.resources.terminologyReference.eventId;
                recorded->descriptor = automationReport.recordedDescriptor;
            }
        } else {
            FilterRunOptions options = filterOptions();
            options.hasDescriptor = descriptor != nullptr;
            if (descriptor != nullptr)
                options.descriptor = *descriptor;
            // A filter step never shows a dialog here, even with a null descriptor; only
            // automation steps can be driven through one.
            options.playInfo = mxDialogDontDisplay;
            FilterRunReport filterReport;
            result = runFilter(services, plugin, document, options, filterReport);
            message = filterReport.message;
            if (result == mxNoError && recorded != nullptr) {
                recorded->event = plugin.resources.terminologyReference.eventId;
                recorded->descriptor = filterReport.recordedDescriptor;
            }
        }
        // The progress line is ended before any result is looked at, since callers print `error`
        // as soon as play has returned.
        endProgress(environment);
        // A Ctrl-C that came after the filter's last abort test still writes nothing.
        if (result == mxNoError && interruptRequested().load())
            result = mxUserCancelled;
        // A cancelled run gets a fixed sentence and the plug-in's own message is left out. Any
        // other failure reads as file name, " failed: ", the sentence for the result code and, if
        // the plug-in gave a message, "; " and that message.
        if (result == mxUserCancelled) {
            error = "the correction was cancelled; nothing was written";
        } else if (result != mxNoError) {
            error = plugin.fileName + " failed: " + resultSentence(result);
            if (!message.empty())
                error += "; " + message;
        }
        return result;
    }
};

// The outputs of one run of the step, each a temporary made before the work starts. The image
// is always written; the preview and the action file when asked for. They are put in place
// together once all of them are written.
struct StepOutputs {
    // Its `target` is read by the correcting functions to work out the format and to check the
    // document, so prepareOutputs has to succeed before either of them is called.
    platform::AtomicFile image;
    platform::AtomicFile preview;
    platform::AtomicFile action;
    bool wantsPreview = false;
    bool wantsAction = false;
};

bool prepareOutputs(StepOutputs& outputs, const std::string& image, const std::string& preview,
                    const std::string& action, std::string& error)
{
    // An empty path means the output is not wanted. The later steps test these two flags and not
    // the paths, so they must be set before anything is written or finished.
    outputs.wantsPreview = !preview.empty();
    outputs.wantsAction = !action.empty();
    // Prepared in the order image, preview, action file, stopping at the first failure, so `error`
    // belongs to the output that could not be prepared.
    return prepareOutput(image, outputs.image, error) &&
           (!outputs.wantsPreview || prepareOutput(preview, outputs.preview, error)) &&
           (!outputs.wantsAction || prepareOutput(action, outputs.action, error));
}

bool finishOutputs(StepOutputs& outputs, std::string& error)
{
    // At this point the temporaries are complete but none has been put in place yet.
    reachStopPoint("written");
    return finishOutput(outputs.image, error) && (!outputs.wantsPreview || finishOutput(outputs.preview, error)) &&
           (!outputs.wantsAction || finishOutput(outputs.action, error));
}

// Reads `input`, plays the step and writes the outputs, the recorded step into the action file
// when there is one. With `limit`, the step's size limit is chosen for the photograph once it is
// read; a note about it goes to standard error after `place`. Answers an exit code with `error` set.
int correctFile(StepRunner& runner, LoadedPlugin& plugin, const Descriptor& descriptor, const StepSizeLimit* limit,
                const std::string& place, const std::string& input, StepOutputs& outputs, std::string& error)
{
    const WriteOptions& write = runner.commandLine.write;
    Document document;
    // Whether the result can be written is checked straight after reading, so a document that does
    // not fit the output format fails before time is spent on correcting it.
    if (!readImageFile(input, document, error, {runner.commandLine.maxPixels}) ||
        !checkWritable(outputs.image.target, document, error, write))
        return exitFailure;
    if (const std::string note = pagesNote(input, document, outputs.image.target); !note.empty())
        report(runner.environment, place + note);
    if (const std::string note = metadataNote(input, document, outputFormat(outputs.image.target, write));
        !note.empty())
        report(runner.environment, place + note);
    reachStopPoint("read");
    // A copy for this file alone. In a batch the same `descriptor` serves all files, and a limit
    // worked out for one photograph must not carry over to the next.
    Descriptor played;
    if (limit != nullptr) {
        std::string note;
        // The width and height are those of the document as read, before the step has had a chance
        // to change it.
        played = stepDescriptorFor(descriptor, *limit, document.width, document.height, note);
        if (!note.empty())
            report(runner.environment, place + "warning: " + note);
    }
    ActionStep recorded;
    // With no limit the descriptor is played exactly as given. The step is recorded only when an
    // action file was asked for; a null pointer tells play to skip it.
    const std::int32_t result = runner.play(plugin, limit != nullptr ? &played : &descriptor, document,
                                            outputs.wantsAction ? &recorded : nullptr, error);
    // Cancelling keeps its own exit code, 130 and not 1, so that a batch can tell a cancelled file
    // from a failed one. play has already set `error` in both cases.
    if (result == mxUserCancelled)
        return exitCancelled;
    if (result != mxNoError)
        return exitFailure;
    // The order matters: finishOutputs comes last in the chain, so a failure while writing the
    // image or the action file returns before any output is put in place.
    if (!writePreparedImage(outputs.image, document, error, write) ||
        (outputs.wantsAction && !writePreparedActionFile(outputs.action, recorded, error)) ||
        !finishOutputs(outputs, error))
        return exitFailure;
    return exitSuccess;
}

// The preview picture as an RGB document.
Document previewDocument(const PreviewPicture& picture)
{
    Document document;
    std::string problem;
    // When the shape is refused, the document goes back without pixels; the caller passes the
    // result through checkWritable before writing it.
    if (!shapeDocument(document, ImageMode::rgb, 8, picture.width, picture.height, 0, problem))
        return document;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            // Three bytes per pixel, rows without padding, blue first. In a picture 4 wide, x = 1
            // and y = 2 give (2 * 4 + 1) * 3 = 27: byte 29 goes to channel 0 (red), 28 to green
            // and 27 to blue. The cast makes the product std::size_t, so large pictures do not
            // overflow 32 bits.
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
int correctFileWithDialog(StepRunner& runner, LoadedPlugin& plugin, const std::string& input, StepOutputs& outputs,
                          std::string& error)
{
    const CommandLine& commandLine = runner.commandLine;
    std::vector<DialogAction> actions;
    std::vector<DialogAction> finish;
    // The options are turned into dialog actions before the image is read, so one that cannot be
    // played fails without the cost of reading a photograph.
    if (!correctDialogActions(commandLine, actions, finish, error))
        return exitFailure;
    Document document;
    if (!readImageFile(input, document, error, {commandLine.maxPixels}) ||
        !checkWritable(outputs.image.target, document, error, commandLine.write))
        return exitFailure;
    if (const std::string note = pagesNote(input, document, outputs.image.target); !note.empty())
        report(runner.environment, note);
    if (const std::string note = metadataNote(input, document, outputFormat(outputs.image.target, commandLine.write));
        !note.empty())
        report(runner.environment, note);
    reachStopPoint("read");
    if (commandLine.hasSizeLimit) {
        // The limit is typed into the dialog; one below the photograph's size is said here too.
        Descriptor mode;
        // This descriptor exists only to obtain the note: it holds just the expand mode, and the
        // descriptor that stepDescriptorFor returns is dropped. The value that takes effect is the
        // one the driver enters.
        mode.items.push_back(enumeratedItem(MX_KEY_EXPAND_MODE, MX_ENUM_EXPAND_MODE, commandLine.expandMode));
        std::string note;
        stepDescriptorFor(mode, {SizeLimitChoice::given, commandLine.sizeLimit}, document.width, document.height, note);
        if (!note.empty())
            report(runner.environment, "warning: " + note);
    }

    // The action lists are moved into the driver and must not be used afterwards.
    ScriptedDialogDriver driver(std::move(actions), std::move(finish), outputs.wantsPreview);
    ActionStep recorded;
    std::int32_t result = 0;
    {
        // The driver is registered only inside this block, so it is withdrawn before its outcome
        // is examined and cannot answer a later dialog.
        ScriptedDialogDriver::Registration registration(driver);
        // The null descriptor is what makes play ask for the dialog.
        result = runner.play(plugin, nullptr, document, outputs.wantsAction ? &recorded : nullptr, error);
    }
    // The driver's own findings are tested before the plug-in's result. A script that went wrong
    // can end in any result code, and the driver's reason then replaces whatever play left in
    // `error`.
    if (driver.failed()) {
        error = driver.failure() + "; nothing was written";
        return exitFailure;
    }
    // A message counts as a failure even when the run returned mxNoError. Its text has been shown
    // already, so the error only points to it.
    if (!driver.messages().empty()) {
        error = "the correction stopped at the message above; nothing was written";
        return exitFailure;
    }
    // A cancelled result means two things here. If the driver did drive a dialog, it is a real
    // cancel and gives 130; if no dialog ever appeared, it is a failure and gives 1 with an error
    // of its own.
    if (result == mxUserCancelled) {
        if (!driver.droveDialog())
            error = "the plug-in showed no dialog; nothing was written";
        return driver.droveDialog() ? exitCancelled : exitFailure;
    }
    if (result != mxNoError)
        return exitFailure;
    Document preview;
    if (outputs.wantsPreview) {
        // A run can succeed without a preview having been taken. That fails the whole command,
        // corrected image included, because nothing has been written yet.
        if (!driver.hasPreview()) {
            error = "--preview: " + (driver.previewProblem().empty() ? std::string("the dialog ended before its preview was taken")
                                                                     : driver.previewProblem()) +
                    "; nothing was written";
            return exitFailure;
        }
        preview = previewDocument(driver.preview());
        // No write options are passed for the preview, here or when it is written, so --format and
        // --quality shape the main image only.
        if (!checkWritable(outputs.preview.target, preview, error))
            return exitFailure;
    }
    if (!writePreparedImage(outputs.image, document, error, commandLine.write) ||
        (outputs.wantsPreview && !writePreparedImage(outputs.preview, preview, error)) ||
        (outputs.wantsAction && !writePreparedActionFile(outputs.action, recorded, error)) ||
        !finishOutputs(outputs, error))
        return exitFailure;
    return exitSuccess;
}

// Both kind and name must match, and the first match wins. The pointer belongs to the set and is
// valid only until the set is unloaded.
LoadedPlugin* findCorrectionPlugin(const PluginSet& plugins)
{
    for (const auto& plugin : plugins.plugins)
        if (plugin->resources.kind == MX_KIND_AUTOMATION && plugin->resources.name == correctionPluginName)
            return plugin.get();
    return nullptr;
}

// Loads the plug-ins and finds the correction plug-in among them; null once it has said why not.
LoadedPlugin* loadCorrectionPlugin(StepRunner& runner, const CommandEnvironment& environment)
{
    std::string error;
    if (!runner.load(error)) {
        report(environment, error);
        return nullptr;
    }
    // The plug-in stays owned by the runner, so the pointer returned must not outlive it.
    LoadedPlugin* plugin = findCorrectionPlugin(runner.plugins);
    if (plugin == nullptr)
        report(environment, std::string("no automation plug-in named \"") + correctionPluginName + "\" was found in " +
                                pluginFolder(runner.commandLine.pluginFolder));
    return plugin;
}

}  // namespace

// A size limit of 0 or less stands for "none given" and leaves the key out altogether. Callers
// pass 0 when --size-limit is absent, while a limit of 3000 adds an integer item of 3000.
Descriptor automationStepDescriptor(const CorrectionOptions& options, MxFourCC expandMode, std::int32_t sizeLimit)
{
    Descriptor descriptor;
    addLensItems(descriptor, options);
    const auto add = [&](DescriptorItem item) { descriptor.items.push_back(std::move(item)); };
    add(enumeratedItem(MX_KEY_INTERPOLATION, MX_ENUM_INTERPOLATION, options.interpolation));
    add(enumeratedItem(MX_KEY_EXPAND_MODE, MX_ENUM_EXPAND_MODE, expandMode));
    // Without a limit the plug-in takes its own from the document's size.
    if (sizeLimit > 0)
        add(integerItem(MX_KEY_SIZE_LIMIT, sizeLimit));
    return descriptor;
}

// Plays the step on services and plug-ins that the caller owns, without a dialog. Unlike
// StepRunner::play, it holds no CancelOnInterrupt, does not test interruptRequested after the run
// and does not end the progress line. `recorded` may be null and is written only on success.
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
        error = plugin->fileName + " failed: " + resultSentence(result);
        if (!report.message.empty())
            error += "; " + report.message;
        return exitFailure;
    }
    if (recorded != nullptr) {
        recorded->event = plugin->resources.terminologyReference.eventId;
        recorded->descriptor = std::move(report.recordedDescriptor);
    }
    return exitSuccess;
}

BatchSettings batchSettings(const CommandLine& commandLine)
{
    BatchSettings settings;
    settings.inputs = commandLine.inputs;
    settings.recursive = commandLine.recursive;
    settings.outputFolder = commandLine.output;
    settings.suffix = commandLine.suffix;
    settings.overwrite = commandLine.overwrite;
    settings.jobs = commandLine.jobs;
    settings.dryRun = commandLine.dryRun;
    settings.outputFormat = commandLine.write.format;
    return settings;
}

namespace {
// Declared ahead because runCorrectVerb hands batches to it, while its definition needs the batch
// helpers further down.
int runCorrectFiles(const CommandLine& commandLine, const CommandEnvironment& environment);
}  // namespace

int runCorrectVerb(const CommandLine& commandLine, const CommandEnvironment& environment)
{
    if (commandLine.batch)
        return runCorrectFiles(commandLine, environment);
    // The usage checks come before the plug-ins are loaded and before any temporary is made, so a
    // bad command line ends with 2 and leaves nothing behind. With --format given, the extension
    // need not be a known one.
    if (outputFormat(commandLine.output, commandLine.write) == FileFormat::none) {
        report(environment, "the output " + commandLine.output +
                                " has no known image extension (.jpg, .png or .tif); --format names the format");
        return exitUsage;
    }
    std::string error;
    // The labels are the words an error message can use for each file. Optional files are added
    // only when named, so that empty paths are never compared.
    std::vector<NamedFile> inputs = {{"the input", commandLine.input}};
    if (!commandLine.profile.empty())
        inputs.push_back({"the profile", commandLine.profile});
    if (!commandLine.dialogScript.empty())
        inputs.push_back({"the dialog script", commandLine.dialogScript});
    std::vector<NamedFile> outputs = {{"the output", commandLine.output}};
    if (!commandLine.preview.empty())
        outputs.push_back({"the preview", commandLine.preview});
    if (!commandLine.saveAction.empty())
        outputs.push_back({"the action file", commandLine.saveAction});
    if (!checkDistinctOutputs(inputs, outputs, error)) {
        report(environment, error);
        return exitUsage;
    }
    if (commandLine.usesDialog() && !commandLine.preview.empty() &&
        formatFromExtension(commandLine.preview) == FileFormat::none) {
        // Judged by the extension alone, as --format does not apply to the preview.
        report(environment, "the preview " + commandLine.preview + " has no known image extension (.jpg, .png or .tif)");
        return exitUsage;
    }
    StepRunner runner(commandLine, environment);
    LoadedPlugin* plugin = loadCorrectionPlugin(runner, environment);
    if (plugin == nullptr)
        return exitFailure;
    // Every output's folder is known to take its file before anything is read or corrected.
    StepOutputs files;
    if (!prepareOutputs(files, commandLine.output, commandLine.usesDialog() ? commandLine.preview : std::string(),
                        commandLine.saveAction, error)) {
        report(environment, error);
        return exitFailure;
    }
    int code = exitSuccess;
    if (commandLine.usesDialog()) {
        code = correctFileWithDialog(runner, *plugin, commandLine.input, files, error);
    } else {
        const Descriptor descriptor = automationStepDescriptor(
            commandLine.correction, commandLine.expandMode, commandLine.hasSizeLimit ? commandLine.sizeLimit : 0);
        // A limit below the photograph's own size is applied, with a note.
        const StepSizeLimit given{SizeLimitChoice::given, commandLine.sizeLimit};
        // A null limit plays the descriptor unchanged. `place` is empty because a single file
        // needs no prefix on its notes, whereas a batch passes the file's place and ": ".
        code = correctFile(runner, *plugin, descriptor, commandLine.hasSizeLimit ? &given : nullptr, "",
                           commandLine.input, files, error);
    }
    // The correcting functions only fill `error`; it is printed here, once, for both ways of
    // correcting.
    if (code != exitSuccess) {
        report(environment, error);
        return code;
    }
    return exitSuccess;
}

namespace {

// The environment of a batch: its lines kept with each file's.
CommandEnvironment batchEnvironment(const CommandEnvironment& environment)
{
    // Only the printing of lines is replaced; the cancel flag and the progress callbacks stay
    // those of the command.
    CommandEnvironment batch = environment;
    batch.printError = printBatchLine;
    return batch;
}


// One file of a batch through correctFile.
FileOutcome correctBatchFile(StepRunner& runner, LoadedPlugin& plugin, const Descriptor& descriptor,
                             const StepSizeLimit* limit, const BatchFile& file)
{
    // Each file has outputs of its own, so one that fails leaves the results of the others alone.
    StepOutputs outputs;
    std::string error;
    // A file whose output cannot be prepared is never read. The two empty strings mean that a
    // batch writes neither previews nor action files.
    const int code = prepareOutputs(outputs, file.output, std::string(), std::string(), error)
                         ? correctFile(runner, plugin, descriptor, limit, file.place + ": ", file.input, outputs, error)
                         : exitFailure;
    FileOutcome outcome;
    // Maps the exit code of one file to its state: 0 is done, 130 is cancelled and anything else
    // is failed.
    outcome.state = code == exitSuccess     ? FileState::done
                    : code == exitCancelled ? FileState::cancelled
                                            : FileState::failed;
    outcome.message = error;
    return outcome;
}

// correct over many files with the options given.
int runCorrectFiles(const CommandLine& commandLine, const CommandEnvironment& environment)
{
    // Declared before the runner, which keeps a reference to it. Warnings raised while loading go
    // through this environment, whereas the reason for giving up is reported through the plain
    // one.
    const CommandEnvironment batch = batchEnvironment(environment);
    StepRunner runner(commandLine, batch);
    std::string error;
    LoadedPlugin* plugin = loadCorrectionPlugin(runner, environment);
    if (plugin == nullptr)
        return exitFailure;
    const Descriptor descriptor = automationStepDescriptor(commandLine.correction, commandLine.expandMode,
                                                           commandLine.hasSizeLimit ? commandLine.sizeLimit : 0);
    // Kept outside the lambda because `limit` points to it and each file of the run reads it.
    const StepSizeLimit given{SizeLimitChoice::given, commandLine.sizeLimit};
    const StepSizeLimit* limit = commandLine.hasSizeLimit ? &given : nullptr;
    BatchReport batchReport;
    return runBatch(batchSettings(commandLine),
                    [&](const BatchFile& file) { return correctBatchFile(runner, *plugin, descriptor, limit, file); },
                    batchReport);
}

}  // namespace

int runReplayVerb(const CommandLine& commandLine, const CommandEnvironment& environment)
{
    ActionStep step;
    std::string error;
    // The action file comes first, since its event decides which plug-in is needed; an unreadable
    // one ends the command before anything is loaded.
    if (!readActionFile(commandLine.action, step, error)) {
        report(environment, error);
        return exitFailure;
    }
    const CommandEnvironment batch = batchEnvironment(environment);
    StepRunner runner(commandLine, batch);
    if (!runner.load(error)) {
        report(environment, error);
        return exitFailure;
    }
    // Replay is not tied to the correction plug-in: whichever loaded plug-in answers to the step's
    // event plays it, filters included.
    LoadedPlugin* plugin = findPluginByEvent(runner.plugins, step.event);
    if (plugin == nullptr) {
        report(environment, "no plug-in for the event '" + fourCCText(step.event) + "' of " + commandLine.action +
                                " was found in " + pluginFolder(commandLine.pluginFolder));
        return exitFailure;
    }
    // The step is checked once against the plug-in's terminology, before any image is touched, so
    // a step that does not fit gives one error and not one for each file.
    if (ActionFileError problem; !checkActionTerminology(step, plugin->resources, problem)) {
        report(environment, placedActionFileError(commandLine.action, problem));
        return exitFailure;
    }
    // The automatic choice wins if both flags are set. With neither, the limit keeps its initial
    // choice, which must be `recorded` for the check below to let filter steps through.
    StepSizeLimit limit;
    if (commandLine.sizeLimitAuto)
        limit.choice = SizeLimitChoice::automatic;
    else if (commandLine.hasSizeLimit)
        limit = StepSizeLimit{SizeLimitChoice::given, commandLine.sizeLimit};
    const bool automationStep = plugin->resources.kind == MX_KIND_AUTOMATION;
    // This usage error can only be found here, after loading, because the kind of the plug-in is
    // not known from the command line.
    if (!automationStep && limit.choice != SizeLimitChoice::recorded) {
        report(environment, "--size-limit belongs to steps of the automation plug-in; " + commandLine.action +
                                " is a step of " + plugin->fileName);
        return exitUsage;
    }
    BatchSettings settings = batchSettings(commandLine);
    // batchSettings only knows what the command line says about the images; the action file is
    // added as one more file that this run reads.
    settings.readFiles.push_back({"the action file", commandLine.action});
    BatchReport batchReport;
    return runBatch(settings,
                    [&](const BatchFile& file) {
                        // Filter steps get a null limit, so their recorded descriptor is played
                        // unchanged. Automation steps pass through stepDescriptorFor for each
                        // file, as an automatic limit depends on the photograph.
                        return correctBatchFile(runner, *plugin, step.descriptor, automationStep ? &limit : nullptr,
                                                file);
                    },
                    batchReport);
}

int runStepVerb(const CommandLine& commandLine)
{
    CommandEnvironment environment;
    // The same flag that StepRunner::play tests after a run, so an interrupt is noticed both
    // during the plug-in's work and just after it.
    environment.cancelRequested = &interruptRequested();
    environment.progress = drawProgress;
    environment.printError = printError;
    environment.endProgressLine = endProgressLine;
    // Files corrected at once in worker processes draw no bar.
    showProgress(!commandLine.quiet && commandLine.jobs <= 1);
    // Any verb other than correct is taken as replay, so callers must pass only these two.
    const int code = commandLine.verb == Verb::correct ? runCorrectVerb(commandLine, environment)
                                                       : runReplayVerb(commandLine, environment);
    // Covers the paths that return without reaching the end of play, so that later output does not
    // run on from a progress line.
    endProgressLine();
    return code;
}

}  // namespace maridex::editor
