// The filter command: the input read and checked, the filter found and played, the output written.

#include "editor/cli/filter_command.h"

#include <cstdint>
#include <string>

#include "editor/cli/command_line.h"
#include "editor/cli/loaded_plugins.h"
#include "editor/cli/output_paths.h"
#include "editor/cli/stop_signals.h"
#include "editor/cli/terminal.h"
#include "editor/cli/unused_options.h"
#include "editor/files/image_files.h"
#include "editor/files/pixel_pages.h"
#include "editor/host/document_channels.h"
#include "editor/host/filter_host.h"
#include "editor/host/result_messages.h"
#include "platform/platform.h"

namespace maridex::editor {

int runFilterVerb(const CommandLine& commandLine)
{
    if (outputFormat(commandLine.output, commandLine.write) == FileFormat::none) {
        printError("the output " + commandLine.output +
                   " has no known image extension (.jpg, .png or .tif); --format names the format");
        return exitUsage;
    }
    std::string error;
    if (!checkDistinctOutputs({{"the input", commandLine.input}}, {{"the output", commandLine.output}}, error)) {
        printError(error);
        return exitUsage;
    }
    for (const std::string& line : unusedOutputOptions(commandLine.write, {commandLine.output}))
        printError(line);
    // The output's folder is known to take the file before anything is read or corrected.
    platform::AtomicFile output;
    if (!prepareOutput(commandLine.output, output, error)) {
        printError(error);
        return exitFailure;
    }
    Document document;
    if (!readImageFile(commandLine.input, document, error, {commandLine.maxPixels})) {
        printError(error);
        return exitFailure;
    }
    if (!commandLine.channels.empty() && !targetChannels(document, commandLine.channels, error)) {
        printError("--channels: " + error);
        return exitUsage;
    }
    if (!checkWritable(commandLine.output, document, error, commandLine.write)) {
        printError(error);
        return exitFailure;
    }
    if (const std::string note = pagesNote(commandLine.input, document, commandLine.output); !note.empty())
        printError(note);
    if (const std::string note =
            metadataNote(commandLine.input, document, outputFormat(commandLine.output, commandLine.write));
        !note.empty())
        printError(note);
    reachStopPoint("read");
    PluginSet plugins;
    LoadedPlugin* plugin = loadFilterPlugin(commandLine, plugins);
    if (plugin == nullptr)
        return exitFailure;

    HostServices services;
    services.faults.faults = commandLine.faults;
    FilterRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = correctionDescriptor(commandLine.correction);
    options.playInfo = mxDialogDontDisplay;
    options.outputTile = commandLine.outputTile;
    options.inputTile = commandLine.inputTile;
    options.offerBigDocument = commandLine.bigDocument;
    options.cancelRequested = &interruptRequested();
    options.progress = drawProgress;
    showProgress(!commandLine.quiet);

    FilterRunReport report;
    std::int16_t result = 0;
    {
        const CancelOnInterrupt interrupt;
        result = runFilter(services, *plugin, document, options, report);
        // A Ctrl-C that came after the filter's last abort test still writes nothing.
        if (result == mxNoError && interruptRequested().load())
            result = mxUserCancelled;
    }
    endProgressLine();
    releasePluginState(services, *plugin);
    unloadPlugins(plugins);

    if (result == mxUserCancelled) {
        printError("the filter was cancelled; nothing was written");
        return exitCancelled;
    }
    if (result != mxNoError) {
        printError("the filter failed: " + (report.message.empty() ? resultSentence(result) : report.message));
        return exitFailure;
    }
    if (!writePreparedImage(output, document, error, commandLine.write)) {
        printError(error);
        return exitFailure;
    }
    reachStopPoint("written");
    // Written: the pixels go back to the system while the file is made durable.
    const PixelsRelease release(document.pixels);
    if (!finishOutput(output, error)) {
        printError(error);
        return exitFailure;
    }
    return exitSuccess;
}

}  // namespace maridex::editor
