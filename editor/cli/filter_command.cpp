// The filter command: the input read and checked, the filter found and played, the output written.

#include "editor/cli/filter_command.h"

#include <cstdint>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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
namespace {

// The output of a filter that writes whole areas, made while the document is read: zeroed pixels
// of the document's size, on a thread of their own, for documents of 16 MiB and more (see
// FilterRunOptions::spareOutput). The file's header is read once more for the size.
class SpareOutput {
public:
    SpareOutput(const std::string& path, std::uint64_t maximumPixels)
    {
        Document header;
        std::string problem;
        if (!readImageFile(path, header, problem, {maximumPixels, false}) ||
            static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height) > maximumPixels)
            return;
        const std::size_t bytes = header.rowBytes() * static_cast<std::size_t>(header.height);
        if (bytes < (std::size_t{16} << 20))
            return;
        try {
            making_ = std::thread([this, bytes] {
                try {
                    pixels_.assign(bytes, 0);
                } catch (const std::bad_alloc&) {
                    pixels_.clear();  // the filter makes its own output
                }
            });
        } catch (const std::system_error&) {
        }
    }
    ~SpareOutput() { finish(); }
    SpareOutput(const SpareOutput&) = delete;
    SpareOutput& operator=(const SpareOutput&) = delete;

    std::vector<std::uint8_t>& pixels()
    {
        finish();
        return pixels_;
    }

private:
    void finish()
    {
        if (making_.joinable())
            making_.join();
    }

    std::vector<std::uint8_t> pixels_;
    std::thread making_;
};

} // namespace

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
    SpareOutput spare(commandLine.input, commandLine.maxPixels);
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
    options.spareOutput = &spare.pixels();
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
    // What the spare holds now (the pixels the output replaced, or nothing) goes back to the
    // system before the encoder asks for its memory.
    releasePixels(spare.pixels());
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
