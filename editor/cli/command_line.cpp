// Parsing and running the editor's command line. The correction filter is found among the loaded
// plug-ins by the event its terminology names and played with a descriptor built from the
// options, without a dialog, exactly as the automation plug-in plays it. While it runs, Ctrl-C
// sets a flag that the abort test answers, and a progress bar is drawn on standard error when it
// is a terminal.

#include "editor/cli/command_line.h"

#include <unistd.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "editor/cli/batch_files.h"
#include "editor/cli/batch_run.h"
#include "editor/cli/calibrate_command.h"
#include "editor/cli/correct_command.h"
#include "editor/cli/demo_command.h"
#include "editor/host/document_channels.h"
#include "editor/files/image_files.h"
#include "editor/cli/info_command.h"
#include "editor/cli/lens_commands.h"
#include "editor/cli/output_paths.h"
#include "editor/host/plugin_loader.h"
#include "editor/host/result_messages.h"
#include "editor/cli/stop_signals.h"
#include "editor/cli/unused_options.h"
#include "platform/platform.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

namespace {

constexpr std::int32_t largestExpansion = 2000000;

struct NamedCode {
    const char* name;
    MxFourCC code;
};

constexpr NamedCode interpolationNames[] = {
    {"bilinear", MX_INTERPOLATION_BILINEAR}, {"bicubic", MX_INTERPOLATION_BICUBIC},
    {"lanczos6", MX_INTERPOLATION_LANCZOS6}, {"lanczos8", MX_INTERPOLATION_LANCZOS8},
    {"lanczos12", MX_INTERPOLATION_LANCZOS12},
};

constexpr NamedCode orientationNames[] = {
    {"top-normal", MX_ORIENTATION_TOP_NORMAL},    {"left-normal", MX_ORIENTATION_LEFT_NORMAL},
    {"bottom-normal", MX_ORIENTATION_BOTTOM_NORMAL}, {"right-normal", MX_ORIENTATION_RIGHT_NORMAL},
    {"top-mirrored", MX_ORIENTATION_TOP_MIRRORED},  {"left-mirrored", MX_ORIENTATION_LEFT_MIRRORED},
    {"bottom-mirrored", MX_ORIENTATION_BOTTOM_MIRRORED}, {"right-mirrored", MX_ORIENTATION_RIGHT_MIRRORED},
};

template <typename Value>
struct NamedValue {
    const char* name;
    Value value;
};

constexpr NamedValue<FileFormat> formatNames[] = {
    {"jpeg", FileFormat::jpeg}, {"png", FileFormat::png}, {"tiff", FileFormat::tiff}};
constexpr NamedValue<JpegSubsampling> subsamplingNames[] = {
    {"444", JpegSubsampling::s444}, {"422", JpegSubsampling::s422}, {"420", JpegSubsampling::s420}};
constexpr NamedValue<TiffCompression> tiffCompressionNames[] = {
    {"none", TiffCompression::none}, {"lzw", TiffCompression::lzw}, {"deflate", TiffCompression::deflate},
    {"zstd", TiffCompression::zstd}};

template <typename Value, std::size_t count>
bool parseChoice(const std::string& option, const std::string& text, const NamedValue<Value> (&names)[count],
                 Value& value, std::string& error)
{
    std::string choices;
    for (const NamedValue<Value>& entry : names) {
        if (text == entry.name) {
            value = entry.value;
            return true;
        }
        choices += choices.empty() ? entry.name : std::string(", ") + entry.name;
    }
    error = option + " takes one of " + choices + ", not '" + text + "'";
    return false;
}

constexpr NamedCode expandNames[] = {
    {"none", MX_EXPAND_NONE}, {"inner", MX_EXPAND_FIT_INNER},
    {"outer", MX_EXPAND_FIT_OUTER}, {"custom", MX_EXPAND_CUSTOM},
};

struct ModeWord {
    const char* name;
    ImageMode mode;
};

constexpr ModeWord modeWords[] = {
    {"bitmap", ImageMode::bitmap}, {"grey", ImageMode::grey},       {"gray", ImageMode::grey},
    {"greyscale", ImageMode::grey}, {"grayscale", ImageMode::grey}, {"indexed", ImageMode::indexed},
    {"rgb", ImageMode::rgb},       {"cmyk", ImageMode::cmyk},       {"hsl", ImageMode::hsl},
    {"hsb", ImageMode::hsb},       {"multichannel", ImageMode::multichannel},
    {"duotone", ImageMode::duotone}, {"lab", ImageMode::lab},
};

bool parseDouble(const std::string& option, const std::string& text, double& value, std::string& error)
{
    double parsed = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no leading '+', which people do write.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [stop, status] = std::from_chars(begin, end, parsed, std::chars_format::fixed | std::chars_format::scientific);
    if (text.empty() || status != std::errc() || stop != end || !std::isfinite(parsed)) {
        error = option + " needs a finite decimal number with '.' as the decimal point, not '" + text + "'";
        return false;
    }
    value = parsed;
    return true;
}

bool parseInteger(const std::string& option, const std::string& text, std::int64_t low, std::int64_t high,
                  std::int64_t& value, std::string& error)
{
    std::int64_t parsed = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [stop, status] = std::from_chars(begin, end, parsed);
    if (text.empty() || status != std::errc() || stop != end || parsed < low || parsed > high) {
        error = option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                ", not '" + text + "'";
        return false;
    }
    value = parsed;
    return true;
}

bool parseTile(const std::string& option, const std::string& text, TileSize& tile, std::string& error)
{
    const std::size_t cross = text.find('x');
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::string ignored;
    if (cross == std::string::npos ||
        !parseInteger(option, text.substr(0, cross), 1, largestTileSide, width, ignored) ||
        !parseInteger(option, text.substr(cross + 1), 1, largestTileSide, height, ignored)) {
        error = option + " needs WIDTHxHEIGHT with sides from 1 to " + std::to_string(largestTileSide) + ", not '" +
                text + "'";
        return false;
    }
    tile = TileSize{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    return true;
}

template <std::size_t count>
bool parseName(const std::string& option, const std::string& text, const NamedCode (&names)[count], MxFourCC& code,
               std::string& error)
{
    std::string choices;
    for (const NamedCode& entry : names) {
        if (text == entry.name) {
            code = entry.code;
            return true;
        }
        choices += choices.empty() ? entry.name : std::string(", ") + entry.name;
    }
    error = option + " takes one of " + choices + ", not '" + text + "'";
    return false;
}

template <std::size_t count>
std::string nameOf(MxFourCC code, const NamedCode (&names)[count])
{
    for (const NamedCode& entry : names) {
        if (entry.code == code)
            return entry.name;
    }
    return fourCCText(code);
}

bool parseDemoSize(const std::string& text, std::int32_t& width, std::int32_t& height, std::string& error)
{
    const std::size_t cross = text.find('x');
    std::int64_t parsedWidth = 0;
    std::int64_t parsedHeight = 0;
    std::string ignored;
    if (cross == std::string::npos ||
        !parseInteger("--size", text.substr(0, cross), smallestDemoSide, largestDemoSide, parsedWidth, ignored) ||
        !parseInteger("--size", text.substr(cross + 1), smallestDemoSide, largestDemoSide, parsedHeight, ignored)) {
        error = "--size needs WIDTHxHEIGHT with sides from " + std::to_string(smallestDemoSide) + " to " +
                std::to_string(largestDemoSide) + ", not '" + text + "'";
        return false;
    }
    width = static_cast<std::int32_t>(parsedWidth);
    height = static_cast<std::int32_t>(parsedHeight);
    return true;
}

bool parseMode(const std::string& text, ImageMode& mode, std::string& error)
{
    std::string lower;
    for (const char c : text)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (const ModeWord& entry : modeWords) {
        if (lower == entry.name) {
            mode = entry.mode;
            return true;
        }
    }
    error = "--mode takes bitmap, grey, indexed, rgb, cmyk, hsl, hsb, multichannel, duotone or lab, not '" + text + "'";
    return false;
}

std::string nullAddress()
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(nullptr));
    return text;
}

// The command line's own sink for message boxes; a progress bar on the line is ended first.
struct Terminal {
    bool progressShown = false;
    bool progressLineOpen = false;
};

Terminal terminal;

void endProgressLine()
{
    if (terminal.progressLineOpen) {
        std::fputc('\n', stderr);
        terminal.progressLineOpen = false;
    }
}

void printMessage(void*, void*, const char* caption, const char* text)
{
    endProgressLine();
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

void drawProgress(void*, std::int32_t done, std::int32_t total)
{
    reachStopPoint("correcting");
    if (!terminal.progressShown || total <= 0)
        return;
    const double fraction = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
    constexpr int barWidth = 40;
    const int filled = static_cast<int>(fraction * barWidth);
    char bar[barWidth + 1];
    for (int i = 0; i < barWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[barWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%", bar, static_cast<int>(fraction * 100.0));
    std::fflush(stderr);
    terminal.progressLineOpen = true;
}

std::atomic<bool>& interrupted = interruptRequested();

void printError(const std::string& line)
{
    endProgressLine();
    std::fprintf(stderr, "maridex: %s\n", line.c_str());
}

std::string versionText(std::uint32_t version)
{
    return std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFFu);
}

// Files that failed to load are warnings; a folder that cannot be read is the one error line.
bool reportLoadFailures(const PluginSet& plugins, const std::string& folder)
{
    for (const PluginLoadFailure& failure : plugins.failures) {
        if (failure.path == folder) {
            printError(failure.message);
            return false;
        }
    }
    for (const PluginLoadFailure& failure : plugins.failures)
        printError("warning: " + failure.message);
    return true;
}

// Loads the plug-ins folder and finds the filter in it; says why on standard error, with
// nothing left loaded, when it cannot.
LoadedPlugin* loadFilterPlugin(const CommandLine& commandLine, PluginSet& plugins)
{
    const std::string folder = pluginFolder(commandLine.pluginFolder);
    plugins = loadPluginFolder(folder);
    if (!reportLoadFailures(plugins, folder))
        return nullptr;
    LoadedPlugin* plugin = findPluginByEvent(plugins, MX_EVENT_FILTER);
    if (plugin == nullptr || plugin->resources.kind != MX_KIND_FILTER) {
        printError("no filter plug-in for the event 'MdxF' was found in " + folder);
        unloadPlugins(plugins);
        return nullptr;
    }
    return plugin;
}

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
    options.cancelRequested = &interrupted;
    options.progress = drawProgress;
    terminal.progressShown = !commandLine.quiet && isatty(STDERR_FILENO) == 1;

    FilterRunReport report;
    std::int16_t result = 0;
    {
        const CancelOnInterrupt interrupt;
        result = runFilter(services, *plugin, document, options, report);
        // A Ctrl-C that came after the filter's last abort test still writes nothing.
        if (result == mxNoError && interrupted.load())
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
    if (!finishOutput(output, error)) {
        printError(error);
        return exitFailure;
    }
    return exitSuccess;
}

int runDemoVerb(const CommandLine& commandLine)
{
    DemoOptions options;
    options.folder = commandLine.folder;
    options.width = commandLine.demoWidth;
    options.height = commandLine.demoHeight;
    options.interpolation = commandLine.correction.interpolation;
    options.interpolationName = nameOf(options.interpolation, interpolationNames);
    options.pluginFolder = commandLine.pluginFolder;
    options.outputTile = commandLine.outputTile;
    options.inputTile = commandLine.inputTile;
    options.offerBigDocument = commandLine.bigDocument;
    options.cancelRequested = &interrupted;
    options.progress = drawProgress;
    terminal.progressShown = !commandLine.quiet && isatty(STDERR_FILENO) == 1;

    DemoReport report;
    std::string error;
    const int code = runDemo(options, report, error);
    endProgressLine();
    if (code != exitSuccess) {
        printError(error);
        return code;
    }
    std::fputs(demoReportText(report).c_str(), stdout);
    return exitSuccess;
}

int runStepVerb(const CommandLine& commandLine)
{
    CommandEnvironment environment;
    environment.cancelRequested = &interrupted;
    environment.progress = drawProgress;
    environment.printError = printError;
    environment.endProgressLine = endProgressLine;
    // Files corrected at once in worker processes draw no bar.
    terminal.progressShown = !commandLine.quiet && isatty(STDERR_FILENO) == 1 && commandLine.jobs <= 1;
    const int code = commandLine.verb == Verb::correct ? runCorrectVerb(commandLine, environment)
                                                       : runReplayVerb(commandLine, environment);
    endProgressLine();
    return code;
}

// info on every file given and every image file of the folders given; a file that cannot be
// read is reported and the others go on.
int runInfoVerb(const CommandLine& commandLine)
{
    BatchListing listing;
    listing.recursive = commandLine.recursive;
    const std::vector<BatchInput> inputs = listBatchInputs(commandLine.inputs, listing);
    if (inputs.empty()) {
        printError("no image files (.jpg, .jpeg, .png, .tif, .tiff) in the folders given");
        return exitFailure;
    }
    PluginSet plugins;
    LoadedPlugin* plugin = nullptr;
    int code = exitSuccess;
    bool first = true;
    for (const BatchInput& input : inputs) {
        Document document;
        std::string problem;
        std::string error = input.problem;
        if (!error.empty() || !readInfoDocument(input.path, document, problem, error)) {
            printError(error);
            code = exitFailure;
            continue;
        }
        if (plugin == nullptr) {
            plugin = loadFilterPlugin(commandLine, plugins);
            if (plugin == nullptr)
                return exitFailure;
        }
        HostServices services;
        services.faults.faults = commandLine.faults;
        services.exifAsJpegStream = commandLine.exifAsJpegStream;
        CameraInfo camera;
        if (!readCameraInfo(services, *plugin, document, camera, error)) {
            printError(error);
            code = exitFailure;
            continue;
        }
        // A file whose pixels cannot be read still has its EXIF data reported, and fails.
        const Document* image = problem.empty() ? &document : nullptr;
        if (!problem.empty()) {
            printError(problem + "; only its EXIF data is reported");
            code = exitFailure;
        }
        // Text reports are set apart by a blank line; JSON Lines take one line each.
        if (!commandLine.json && !first)
            std::fputc('\n', stdout);
        first = false;
        const std::string report = commandLine.json ? infoJson(input.path, image, camera, problem)
                                                    : infoText(input.path, image, camera, problem);
        std::fputs(report.c_str(), stdout);
        std::fflush(stdout);
    }
    unloadPlugins(plugins);
    return code;
}

int runPluginsVerb(const CommandLine& commandLine)
{
    const std::string folder = pluginFolder(commandLine.pluginFolder);
    PluginSet plugins = loadPluginFolder(folder);
    if (!reportLoadFailures(plugins, folder))
        return exitFailure;
    const std::string documentText = std::to_string(commandLine.listDepth) + "-bit " + modeName(commandLine.listMode);
    std::printf("Plug-ins in %s:\n", folder.c_str());
    if (plugins.plugins.empty())
        std::printf("  none\n");
    for (const auto& plugin : plugins.plugins) {
        const PluginResources& resources = plugin->resources;
        const TerminologyReference& terms = resources.terminologyReference;
        std::printf("%s\n", plugin->fileName.c_str());
        std::printf("  kind: %s\n", pluginKindName(resources.kind).c_str());
        std::printf("  name: %s\n", resources.name.c_str());
        std::printf("  category: %s\n", resources.category.c_str());
        std::printf("  version: %s\n", versionText(resources.version).c_str());
        std::printf("  event: %s\n", resources.hasTerminologyReference ? fourCCText(terms.eventId).c_str() : "none");
        std::string problem;
        const bool enabled = pluginEnabledFor(*plugin, commandLine.listMode, commandLine.listDepth, problem);
        if (!isListedPlugin(*plugin))
            std::printf("  %s: hidden, runs only when its event is played (%s)\n", documentText.c_str(),
                        enabled ? "enabled" : "not enabled");
        else if (enabled)
            std::printf("  %s: enabled\n", documentText.c_str());
        else
            std::printf("  %s: not enabled: %s\n", documentText.c_str(), problem.c_str());
    }
    unloadPlugins(plugins);
    return exitSuccess;
}

int runAboutVerb(const CommandLine& commandLine)
{
    const std::string folder = pluginFolder(commandLine.pluginFolder);
    PluginSet plugins = loadPluginFolder(folder);
    if (!reportLoadFailures(plugins, folder))
        return exitFailure;
    LoadedPlugin* plugin = findPluginByFileOrName(plugins, commandLine.plugin);
    if (plugin == nullptr) {
        printError("no plug-in named " + commandLine.plugin + " was found in " + folder);
        unloadPlugins(plugins);
        return exitFailure;
    }
    HostServices services;
    const std::int32_t result = runAbout(services, *plugin, nullptr);
    const std::string fileName = plugin->fileName;
    releasePluginState(services, *plugin);
    unloadPlugins(plugins);
    if (result != 0) {
        printError("the about box of " + fileName + " failed: " + resultSentence(result));
        return exitFailure;
    }
    return exitSuccess;
}

// `maridex help COMMAND`: the one argument after "help", when there is one, names a command.
bool parseHelpTopic(const std::vector<std::string>& arguments, std::size_t next, CommandLine& commandLine,
                    std::string& error)
{
    if (next >= arguments.size())
        return true;
    if (next + 1 < arguments.size()) {
        error = "usage: maridex help [COMMAND]";
        return false;
    }
    if (findHelpCommand(arguments[next]) == nullptr) {
        std::string names;
        for (const CommandHelp& command : helpCommands())
            names += (names.empty() ? "" : ", ") + std::string(command.name);
        error = "no command '" + arguments[next] + "' (" + names + ")";
        return false;
    }
    commandLine.helpTopic = arguments[next];
    return true;
}

// Every option given must be one that the command's page lists.
bool checkOptionsBelong(const std::string& command, const std::vector<std::string>& options, std::string& error)
{
    const CommandHelp* help = findHelpCommand(command);
    for (const std::string& spelled : options) {
        const OptionHelp* option = findHelpOption(spelled);
        if (option == nullptr) {
            error = "unknown option " + spelled + " (see maridex --help)";
            return false;
        }
        if (help == nullptr) {
            error = spelled + " needs a command: maridex COMMAND ... " + spelled + " (see maridex --help)";
            return false;
        }
        if (!commandTakesOption(*help, option->name)) {
            error = spelled + " does not belong to maridex " + command + " (see maridex help " + command + ")";
            return false;
        }
    }
    return true;
}

int runHelpVerb(const CommandLine& commandLine)
{
    const CommandHelp* command = findHelpCommand(commandLine.helpTopic);
    const std::string text = command != nullptr ? commandHelpText(*command) : helpText();
    std::fputs(text.c_str(), stdout);
    return exitSuccess;
}

// The program's version; with -v each plug-in's name and version from its own resources.
int runVersionVerb(const CommandLine& commandLine)
{
    std::printf("%s\n", programVersionText().c_str());
    if (!commandLine.verbose)
        return exitSuccess;
    const std::string folder = pluginFolder(commandLine.pluginFolder);
    PluginSet plugins = loadPluginFolder(folder);
    if (!reportLoadFailures(plugins, folder))
        return exitFailure;
    std::printf("plug-ins in %s:\n", folder.c_str());
    if (plugins.plugins.empty())
        std::printf("  none\n");
    for (const auto& plugin : plugins.plugins)
        std::printf("  %s: %s %s\n", plugin->fileName.c_str(), plugin->resources.name.c_str(),
                    versionText(plugin->resources.version).c_str());
    unloadPlugins(plugins);
    return exitSuccess;
}

}  // namespace

void addLensItems(Descriptor& descriptor, const CorrectionOptions& options)
{
    const auto add = [&](DescriptorItem item) { descriptor.items.push_back(std::move(item)); };
    add(floatItem(MX_KEY_K1, options.k1));
    add(floatItem(MX_KEY_K2, options.k2));
    add(floatItem(MX_KEY_K3, options.k3));
    add(floatItem(MX_KEY_P1, options.p1));
    add(floatItem(MX_KEY_P2, options.p2));
    add(floatItem(MX_KEY_CENTRE_X, options.centreX));
    add(floatItem(MX_KEY_CENTRE_Y, options.centreY));
    add(floatItem(MX_KEY_FISHEYE_RADIUS, options.fisheyeRadius));
    add(floatItem(MX_KEY_SCALE, options.scale));
    add(integerItem(MX_KEY_EXPAND_TOP, options.expandTop));
    add(integerItem(MX_KEY_EXPAND_BOTTOM, options.expandBottom));
    add(integerItem(MX_KEY_EXPAND_LEFT, options.expandLeft));
    add(integerItem(MX_KEY_EXPAND_RIGHT, options.expandRight));
}

Descriptor correctionDescriptor(const CorrectionOptions& options)
{
    Descriptor descriptor;
    addLensItems(descriptor, options);
    const auto add = [&](DescriptorItem item) { descriptor.items.push_back(std::move(item)); };
    add(enumeratedItem(MX_KEY_ORIENTATION, MX_ENUM_ORIENTATION, options.orientation));
    add(enumeratedItem(MX_KEY_INTERPOLATION, MX_ENUM_INTERPOLATION, options.interpolation));
    add(floatItem(MX_KEY_WIDTH_IN_UNITS, options.widthInUnits));
    add(integerItem(MX_KEY_CROSSHAIR, 0));
    // The address keys only ever carry addresses between plug-ins of one process; from the
    // command line they are always null.
    const std::string null = nullAddress();
    for (const MxFourCC key : {MX_ADDRESS_KEYS})
        add(textItem(key, null));
    return descriptor;
}

namespace {

bool endsWithSeparator(const std::string& path)
{
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

bool isFolder(const std::string& path)
{
    std::error_code status;
    return std::filesystem::is_directory(std::filesystem::path(std::u8string(path.begin(), path.end())), status);
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& commandLine, std::string& error)
{
    commandLine = CommandLine{};
    std::vector<std::string> positional;
    bool verbGiven = false;
    bool stepOptionGiven = false;
    bool sizeLimitGiven = false;
    bool demoSizeGiven = false;
    bool versionGiven = false;
    bool batchOptionGiven = false;
    std::string verbWord;                   // the command as typed
    std::vector<std::string> optionsGiven;  // as spelled, checked against the command's own list
    std::string otherOption;                // the first option of the tables that is read elsewhere
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        std::string argument = arguments[index];
        std::string value;
        bool hasInlineValue = false;
        if (argument.starts_with("--")) {
            if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
                value = argument.substr(equals + 1);
                argument = argument.substr(0, equals);
                hasInlineValue = true;
            }
        }
        if (argument.size() > 1 && argument[0] == '-')
            optionsGiven.push_back(argument);
        // The option's value: after '=' or the next argument.
        const auto takeValue = [&](std::string& into) {
            if (hasInlineValue) {
                into = value;
                return true;
            }
            if (index + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            into = arguments[++index];
            return true;
        };
        const auto number = [&](double& into) {
            std::string text;
            if (!takeValue(text) || !parseDouble(argument, text, into, error))
                return false;
            commandLine.typedOptions.push_back({argument, text});
            return true;
        };
        const auto expansion = [&](std::int32_t& into) {
            std::string text;
            std::int64_t parsed = 0;
            if (!takeValue(text) || !parseInteger(argument, text, -largestExpansion, largestExpansion, parsed, error))
                return false;
            into = static_cast<std::int32_t>(parsed);
            commandLine.typedOptions.push_back({argument, text});
            return true;
        };
        CorrectionOptions& correction = commandLine.correction;
        std::string text;
        bool ok = true;
        if (argument == "--help" || argument == "-h") {
            commandLine.verb = Verb::help;
            commandLine.helpTopic = versionGiven && !verbGiven ? "--version" : verbWord;
            return true;
        } else if (argument == "--version") {
            versionGiven = true;
        } else if (argument == "--verbose" || argument == "-v") {
            commandLine.verbose = true;
        } else if (argument == "-o" || argument == "--output") {
            ok = takeValue(commandLine.output);
        } else if (argument == "--plugins") {
            ok = takeValue(commandLine.pluginFolder);
            if (ok && commandLine.pluginFolder.empty()) {
                error = "--plugins needs a folder";
                ok = false;
            }
        } else if (argument == "--quiet" || argument == "-q") {
            commandLine.quiet = true;
        } else if (argument == "--no-big-document") {
            commandLine.bigDocument = false;
        } else if (argument == "--channels") {
            ok = takeValue(commandLine.channels);
            if (ok && commandLine.channels.find_first_not_of(", ") == std::string::npos) {
                error = "--channels needs a list of channels, for example red,green or 1,2";
                ok = false;
            }
        } else if (argument == "--tile") {
            ok = takeValue(text) && parseTile(argument, text, commandLine.outputTile, error);
        } else if (argument == "--input-tile") {
            ok = takeValue(text) && parseTile(argument, text, commandLine.inputTile, error);
        } else if (argument == "--inject-fault") {
            Fault fault{};
            ok = takeValue(text) && parseFault(text, fault, error);
            if (ok)
                commandLine.faults.push_back(fault);
        } else if (argument == "--max-pixels") {
            std::int64_t limit = 0;
            ok = takeValue(text) && parseInteger(argument, text, 1, std::int64_t{maximumSide} * maximumSide, limit, error);
            commandLine.maxPixels = static_cast<std::uint64_t>(limit);
        } else if (argument == "--format") {
            ok = takeValue(text) && parseChoice(argument, text, formatNames, commandLine.write.format, error);
        } else if (argument == "--quality") {
            std::int64_t quality = 0;
            ok = takeValue(text) && parseInteger(argument, text, 1, 100, quality, error);
            commandLine.write.jpegQuality = static_cast<std::int32_t>(quality);
        } else if (argument == "--subsampling") {
            ok = takeValue(text) &&
                 parseChoice(argument, text, subsamplingNames, commandLine.write.jpegSubsampling, error);
        } else if (argument == "--compression") {
            std::int64_t level = 0;
            ok = takeValue(text) && parseInteger(argument, text, 0, 9, level, error);
            commandLine.write.pngCompression = static_cast<std::int32_t>(level);
        } else if (argument == "--tiff-compression") {
            ok = takeValue(text) &&
                 parseChoice(argument, text, tiffCompressionNames, commandLine.write.tiffCompression, error);
        } else if (argument == "--k1") {
            ok = number(correction.k1);
        } else if (argument == "--k2") {
            ok = number(correction.k2);
        } else if (argument == "--k3") {
            ok = number(correction.k3);
        } else if (argument == "--p1") {
            ok = number(correction.p1);
        } else if (argument == "--p2") {
            ok = number(correction.p2);
        } else if (argument == "--xc") {
            ok = number(correction.centreX);
        } else if (argument == "--yc") {
            ok = number(correction.centreY);
        } else if (argument == "--fisheye-radius") {
            ok = number(correction.fisheyeRadius);
            if (ok && correction.fisheyeRadius < 0.0) {
                error = "--fisheye-radius must be 0 (off) or more";
                ok = false;
            }
        } else if (argument == "--scale") {
            ok = number(correction.scale);
            if (ok && correction.scale == 0.0) {
                error = "--scale must not be 0";
                ok = false;
            }
        } else if (argument == "--width-in-units") {
            ok = number(correction.widthInUnits);
            if (ok && !(correction.widthInUnits > 0.0)) {
                error = "--width-in-units must be more than 0";
                ok = false;
            }
        } else if (argument == "--interp") {
            ok = takeValue(text) && parseName(argument, text, interpolationNames, correction.interpolation, error);
        } else if (argument == "--orientation") {
            ok = takeValue(text) && parseName(argument, text, orientationNames, correction.orientation, error);
        } else if (argument == "--expand-top") {
            ok = expansion(correction.expandTop);
        } else if (argument == "--expand-bottom") {
            ok = expansion(correction.expandBottom);
        } else if (argument == "--expand-left") {
            ok = expansion(correction.expandLeft);
        } else if (argument == "--expand-right") {
            ok = expansion(correction.expandRight);
        } else if (argument == "--expand") {
            ok = takeValue(text) && parseName(argument, text, expandNames, commandLine.expandMode, error);
            stepOptionGiven = true;
        } else if (argument == "--size-limit") {
            std::int64_t limit = 0;
            ok = takeValue(text);
            if (ok && text == "auto") {
                commandLine.sizeLimitAuto = true;
            } else {
                ok = ok && parseInteger(argument, text, 1, maximumSide, limit, error);
                commandLine.hasSizeLimit = true;
                commandLine.sizeLimit = static_cast<std::int32_t>(limit);
                if (ok)
                    commandLine.typedOptions.push_back({argument, text});
            }
            sizeLimitGiven = true;
        } else if (argument == "--save-action") {
            ok = takeValue(commandLine.saveAction);
            if (ok && commandLine.saveAction.empty()) {
                error = "--save-action needs a file";
                ok = false;
            }
            stepOptionGiven = true;
        } else if (argument == "--profile" || argument == "--preview" || argument == "--dialog-script") {
            std::string& into = argument == "--profile"   ? commandLine.profile
                                : argument == "--preview" ? commandLine.preview
                                                          : commandLine.dialogScript;
            ok = takeValue(into);
            if (ok && into.empty()) {
                error = argument + " needs a file";
                ok = false;
            }
            stepOptionGiven = true;
        } else if (argument == "--focal") {
            double focalLength = 0.0;
            ok = takeValue(commandLine.focalLength) &&
                 parseDouble(argument, commandLine.focalLength, focalLength, error);
            commandLine.hasFocalLength = true;
            stepOptionGiven = true;
        } else if (argument == "--crosshair") {
            commandLine.crosshair = true;
            stepOptionGiven = true;
        } else if (argument == "--size") {
            ok = takeValue(text) && parseDemoSize(text, commandLine.demoWidth, commandLine.demoHeight, error);
            demoSizeGiven = true;
        } else if (argument == "--output-dir") {
            ok = takeValue(commandLine.outputDir);
            if (ok && commandLine.outputDir.empty()) {
                error = "--output-dir needs a folder";
                ok = false;
            }
            batchOptionGiven = true;
        } else if (argument == "--suffix") {
            ok = takeValue(commandLine.suffix);
            if (ok && (commandLine.suffix.empty() || commandLine.suffix.find_first_of("/\\") != std::string::npos)) {
                error = "--suffix needs text to put into each file's name, without '/' or '\\', not '" +
                        commandLine.suffix + "'";
                ok = false;
            }
            batchOptionGiven = true;
        } else if (argument == "--recursive") {
            commandLine.recursive = true;
            batchOptionGiven = true;
        } else if (argument == "--overwrite") {
            commandLine.overwrite = true;
            batchOptionGiven = true;
        } else if (argument == "--dry-run") {
            commandLine.dryRun = true;
            batchOptionGiven = true;
        } else if (argument == "--jobs") {
            std::int64_t jobs = 0;
            ok = takeValue(text) && parseInteger(argument, text, 1, largestJobCount, jobs, error);
            commandLine.jobs = static_cast<std::int32_t>(jobs);
            batchOptionGiven = true;
        } else if (argument == "--json") {
            commandLine.json = true;
        } else if (argument == "--exif-as-jpeg") {
            commandLine.exifAsJpegStream = true;
        } else if (argument == "--mode") {
            ok = takeValue(text) && parseMode(text, commandLine.listMode, error);
        } else if (argument == "--depth") {
            std::int64_t depth = 0;
            ok = takeValue(text) && parseInteger(argument, text, 8, 16, depth, error);
            if (ok && depth != 8 && depth != 16) {
                error = "--depth takes 8 or 16, not '" + text + "'";
                ok = false;
            }
            commandLine.listDepth = static_cast<std::int32_t>(depth);
        } else if (const OptionHelp* other = findHelpOption(argument); other != nullptr) {
            // An option that only the lens commands read: refused below as not belonging, or as
            // one of correct's batch form.
            if (other->value != nullptr)
                ok = takeValue(text);
            if (otherOption.empty())
                otherOption = argument;
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = "unknown option " + argument + " (see maridex --help)";
            ok = false;
        } else if (!verbGiven) {
            verbGiven = true;
            if (argument == "filter") {
                commandLine.verb = Verb::filter;
            } else if (argument == "plugins") {
                commandLine.verb = Verb::plugins;
            } else if (argument == "about") {
                commandLine.verb = Verb::about;
            } else if (argument == "demo") {
                commandLine.verb = Verb::demo;
            } else if (argument == "info") {
                commandLine.verb = Verb::info;
            } else if (argument == "correct") {
                commandLine.verb = Verb::correct;
            } else if (argument == "replay") {
                commandLine.verb = Verb::replay;
            } else if (argument == "help") {
                commandLine.verb = Verb::help;
                return parseHelpTopic(arguments, index + 1, commandLine, error);
            } else {
                error = "unknown command '" + argument + "' (filter, correct, replay, plugins, about, info, demo or help)";
                ok = false;
            }
            if (ok)
                verbWord = argument;
        } else {
            positional.push_back(argument);
        }
        if (!ok)
            return false;
    }
    if (!commandLine.channels.empty() && (commandLine.verb == Verb::correct || commandLine.verb == Verb::replay)) {
        error = "--channels belongs to maridex filter; a correction step works on the colour channels";
        return false;
    }
    if (demoSizeGiven && commandLine.verb != Verb::demo) {
        error = "--size belongs to maridex demo";
        return false;
    }
    if (commandLine.json && commandLine.verb != Verb::info) {
        error = "--json belongs to maridex info";
        return false;
    }
    if (stepOptionGiven && commandLine.verb != Verb::correct) {
        error = "--expand, --save-action and the dialog's options (--profile, --focal, --preview, "
                "--crosshair, --dialog-script) belong to maridex correct";
        return false;
    }
    if (sizeLimitGiven && commandLine.verb != Verb::correct && commandLine.verb != Verb::replay) {
        error = "--size-limit belongs to maridex correct and maridex replay";
        return false;
    }
    if (commandLine.sizeLimitAuto && commandLine.verb != Verb::replay) {
        error = "--size-limit auto belongs to maridex replay; without --size-limit, correct takes the "
                "photograph's own limit";
        return false;
    }
    if (versionGiven) {
        if (verbGiven || !positional.empty()) {
            error = "--version takes no command or file (see maridex help --version)";
            return false;
        }
        commandLine.verb = Verb::version;
        verbWord = "--version";
    }
    if (!checkOptionsBelong(verbWord, optionsGiven, error))
        return false;
    if (!otherOption.empty()) {
        error = otherOption + " is read by the batch form: maridex correct PHOTO... --profile FILE.mrd | --auto-lens "
                              "-o OUTDIR";
        return false;
    }
    if (!commandLine.outputDir.empty()) {
        if (!commandLine.output.empty()) {
            error = "-o and --output-dir both name the output folder; give one of them";
            return false;
        }
        commandLine.output = commandLine.outputDir;
    }
    switch (commandLine.verb) {
    case Verb::help:
        break;
    case Verb::version:
        return true;
    case Verb::correct: {
        const CorrectionOptions& correction = commandLine.correction;
        commandLine.batch = positional.size() > 1 || batchOptionGiven ||
                            (!positional.empty() && isFolder(positional[0])) ||
                            (!commandLine.output.empty() &&
                             (endsWithSeparator(commandLine.output) || isFolder(commandLine.output)));
        if (commandLine.batch && (positional.empty() || (commandLine.output.empty() && commandLine.suffix.empty()))) {
            error = "usage: maridex correct IN... -o OUTDIR|--output-dir DIR|--suffix TEXT [options]";
            return false;
        }
        if (!commandLine.batch && (positional.size() != 1 || commandLine.output.empty())) {
            error = "usage: maridex correct IN -o OUT [options]";
            return false;
        }
        if (commandLine.batch && (commandLine.usesDialog() || !commandLine.saveAction.empty() ||
                                  commandLine.hasFocalLength || commandLine.crosshair)) {
            error = "--preview, --dialog-script, --focal, --crosshair and --save-action are for a single correct "
                    "IN -o OUT; a profile for each photo of many is --profile with several inputs or a folder";
            return false;
        }
        const bool sidesGiven = correction.expandTop != 0 || correction.expandBottom != 0 ||
                                correction.expandLeft != 0 || correction.expandRight != 0;
        if (sidesGiven && commandLine.expandMode != MX_EXPAND_CUSTOM) {
            error = "--expand-top, --expand-bottom, --expand-left and --expand-right need --expand custom";
            return false;
        }
        if (commandLine.hasFocalLength && commandLine.profile.empty()) {
            error = "--focal is the focal length that --profile is loaded for; it needs --profile";
            return false;
        }
        if (commandLine.crosshair && !commandLine.usesDialog()) {
            error = "--crosshair is drawn in the dialog's preview; it needs --profile, --preview or --dialog-script";
            return false;
        }
        // The dialog keeps the first 20 characters of what is typed into a number field.
        if (commandLine.usesDialog()) {
            for (const CommandLine::TypedOption& typed : commandLine.typedOptions) {
                if (typed.text.size() > 20) {
                    error = typed.option + " '" + typed.text + "' is longer than the 20 characters that the "
                            "dialog's fields take";
                    return false;
                }
            }
        }
        commandLine.input = positional[0];
        if (commandLine.batch)
            commandLine.inputs = positional;
        return true;
    }
    case Verb::replay:
        if (positional.size() < 2 || (commandLine.output.empty() && commandLine.suffix.empty())) {
            error = "usage: maridex replay ACTION IN... -o OUTDIR|--output-dir DIR|--suffix TEXT [--size-limit N|auto]";
            return false;
        }
        commandLine.batch = true;
        commandLine.action = positional[0];
        commandLine.inputs.assign(positional.begin() + 1, positional.end());
        return true;
    case Verb::filter:
        if (positional.size() != 1 || commandLine.output.empty()) {
            error = "usage: maridex filter IN -o OUT [options]";
            return false;
        }
        commandLine.input = positional[0];
        return true;
    case Verb::plugins:
        if (!positional.empty()) {
            error = "usage: maridex plugins [--mode MODE --depth 8|16]";
            return false;
        }
        return true;
    case Verb::info:
        if (positional.empty()) {
            error = "usage: maridex info IN... [--recursive] [--json]";
            return false;
        }
        commandLine.input = positional[0];
        commandLine.inputs = positional;
        return true;
    case Verb::about:
        if (positional.size() != 1) {
            error = "usage: maridex about PLUGIN";
            return false;
        }
        commandLine.plugin = positional[0];
        return true;
    case Verb::demo:
        if (positional.size() != 1) {
            error = "usage: maridex demo OUTDIR [--interp METHOD] [--size WxH]";
            return false;
        }
        commandLine.folder = positional[0];
        return true;
    }
    if (!positional.empty()) {
        error = "usage: maridex filter|correct|replay|plugins|about|info|demo|help ...";
        return false;
    }
    return true;
}

int runCommandLine(const std::vector<std::string>& arguments)
{
    if (!arguments.empty() && arguments.front() == "calibrate") {
        const StopSignalScope stopSignals;
        return runCalibrateCommand(arguments);
    }
    if (isLensCommand(arguments))
        return runLensCommand(arguments);
    CommandLine commandLine;
    std::string error;
    if (!parseCommandLine(arguments, commandLine, error)) {
        printError(error);
        return exitUsage;
    }
    const platform::MessageSink previous = platform::setMessageSink(printMessage, nullptr);
    const StopSignalScope stopSignals;
    int code = exitSuccess;
    switch (commandLine.verb) {
    case Verb::help: code = runHelpVerb(commandLine); break;
    case Verb::version: code = runVersionVerb(commandLine); break;
    case Verb::filter: code = runFilterVerb(commandLine); break;
    case Verb::plugins: code = runPluginsVerb(commandLine); break;
    case Verb::about: code = runAboutVerb(commandLine); break;
    case Verb::info: code = runInfoVerb(commandLine); break;
    case Verb::demo: code = runDemoVerb(commandLine); break;
    case Verb::correct:
    case Verb::replay: code = runStepVerb(commandLine); break;
    }
    std::fflush(stdout);
    platform::setMessageSink(previous, nullptr);
    return code;
}

}  // namespace maridex::editor
