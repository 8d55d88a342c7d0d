// Reading the editor's command line and running the command it names. Each option is one row of
// the option table below, keyed by its long name: the help tables (help_text.h) say how it is
// spelled, whether it takes a value and which commands take it; the row reads the value into
// the command line. The restrictions that need more than one option or the command come after
// the options are read, in a fixed order, so that a line with several faults is always refused
// for the same one.

#include "editor/cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "editor/cli/batch_run.h"
#include "editor/cli/calibrate_command.h"
#include "editor/cli/correct_command.h"
#include "editor/cli/demo_command.h"
#include "editor/cli/filter_command.h"
#include "editor/cli/info_command.h"
#include "editor/cli/lens_commands.h"
#include "editor/cli/listing_commands.h"
#include "editor/cli/stop_signals.h"
#include "editor/cli/terminal.h"
#include "editor/host/filter_host.h"
#include "platform/platform.h"
#include "host/api/mx_events.h"
#include "host/resource_codec.h"

namespace maridex::editor {

namespace {

constexpr std::int32_t largestExpansion = 2000000;

template <typename Value>
struct NamedValue {
    const char* name;
    Value value;
};

constexpr NamedValue<MxFourCC> interpolationNames[] = {
    {"bilinear", MX_INTERPOLATION_BILINEAR}, {"bicubic", MX_INTERPOLATION_BICUBIC},
    {"lanczos6", MX_INTERPOLATION_LANCZOS6}, {"lanczos8", MX_INTERPOLATION_LANCZOS8},
    {"lanczos12", MX_INTERPOLATION_LANCZOS12},
};

constexpr NamedValue<MxFourCC> orientationNames[] = {
    {"top-normal", MX_ORIENTATION_TOP_NORMAL},    {"left-normal", MX_ORIENTATION_LEFT_NORMAL},
    {"bottom-normal", MX_ORIENTATION_BOTTOM_NORMAL}, {"right-normal", MX_ORIENTATION_RIGHT_NORMAL},
    {"top-mirrored", MX_ORIENTATION_TOP_MIRRORED},  {"left-mirrored", MX_ORIENTATION_LEFT_MIRRORED},
    {"bottom-mirrored", MX_ORIENTATION_BOTTOM_MIRRORED}, {"right-mirrored", MX_ORIENTATION_RIGHT_MIRRORED},
};

constexpr NamedValue<MxFourCC> expandNames[] = {
    {"none", MX_EXPAND_NONE}, {"inner", MX_EXPAND_FIT_INNER},
    {"outer", MX_EXPAND_FIT_OUTER}, {"custom", MX_EXPAND_CUSTOM},
};

constexpr NamedValue<FileFormat> formatNames[] = {
    {"jpeg", FileFormat::jpeg}, {"png", FileFormat::png}, {"tiff", FileFormat::tiff}};
constexpr NamedValue<JpegSubsampling> subsamplingNames[] = {
    {"444", JpegSubsampling::s444}, {"422", JpegSubsampling::s422}, {"420", JpegSubsampling::s420}};
constexpr NamedValue<TiffCompression> tiffCompressionNames[] = {
    {"none", TiffCompression::none}, {"lzw", TiffCompression::lzw}, {"deflate", TiffCompression::deflate},
    {"zstd", TiffCompression::zstd}};

// Case does not matter here, and the greys have their other spellings.
constexpr NamedValue<ImageMode> modeWords[] = {
    {"bitmap", ImageMode::bitmap}, {"grey", ImageMode::grey},       {"gray", ImageMode::grey},
    {"greyscale", ImageMode::grey}, {"grayscale", ImageMode::grey}, {"indexed", ImageMode::indexed},
    {"rgb", ImageMode::rgb},       {"cmyk", ImageMode::cmyk},       {"hsl", ImageMode::hsl},
    {"hsb", ImageMode::hsb},       {"multichannel", ImageMode::multichannel},
    {"duotone", ImageMode::duotone}, {"lab", ImageMode::lab},
};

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
    for (const NamedValue<ImageMode>& entry : modeWords) {
        if (lower == entry.name) {
            mode = entry.value;
            return true;
        }
    }
    error = "--mode takes bitmap, grey, indexed, rgb, cmyk, hsl, hsb, multichannel, duotone or lab, not '" + text + "'";
    return false;
}

// The restrictions that an option puts on the command, checked once all options are read.
enum Mark : unsigned {
    noMark = 0,
    channelsMark = 1u << 0,
    demoSizeMark = 1u << 1,
    jsonMark = 1u << 2,
    stepMark = 1u << 3,        // correct's own: --expand, --save-action and the dialog's options
    sizeLimitMark = 1u << 4,
    sizeLimitAutoMark = 1u << 5,
    batchMark = 1u << 6,       // the "Many files" options, which make correct a batch
};

// One option being read: its spelling and value, and what the options read so far have set.
struct Reading {
    CommandLine& line;
    std::string& error;
    std::string spelled;        // "-o", "--k1"
    std::string value;          // empty for a switch
    unsigned marks = 0;
    bool help = false;          // --help or -h: nothing more is read
    bool versionGiven = false;
    bool verbGiven = false;
    std::string verbWord;       // the command as typed
    std::string otherOption;    // the first option that the lens commands read instead

    Reading(CommandLine& into, std::string& message) : line(into), error(message) {}

    bool fail(std::string message)
    {
        error = std::move(message);
        return false;
    }
    bool text(std::string& into)
    {
        into = value;
        return true;
    }
    // A file or folder name, which may not be empty.
    bool path(std::string& into, const char* what)
    {
        into = value;
        return !into.empty() || fail(spelled + " needs " + what);
    }
    bool set(bool& flag, bool to = true)
    {
        flag = to;
        return true;
    }
    // A number of the correction, kept as typed for the dialog's fields.
    bool number(double& into)
    {
        if (!parseDouble(spelled, value, into, error))
            return false;
        line.typedOptions.push_back({spelled, value});
        return true;
    }
    bool expansion(std::int32_t& into)
    {
        std::int64_t parsed = 0;
        if (!parseInteger(spelled, value, -largestExpansion, largestExpansion, parsed, error))
            return false;
        into = static_cast<std::int32_t>(parsed);
        line.typedOptions.push_back({spelled, value});
        return true;
    }
    template <typename Whole>
    bool whole(std::int64_t low, std::int64_t high, Whole& into)
    {
        std::int64_t parsed = 0;
        const bool ok = parseInteger(spelled, value, low, high, parsed, error);
        into = static_cast<Whole>(parsed);
        return ok;
    }
    bool tile(TileSize& into) { return parseTile(spelled, value, into, error); }
    template <typename Value, std::size_t count>
    bool choice(const NamedValue<Value> (&names)[count], Value& into)
    {
        return parseChoice(spelled, value, names, into, error);
    }
};

struct OptionReader {
    const char* name;                 // the long name, as the help tables spell it
    bool (*read)(Reading& reading);   // false with the error set
    unsigned marks = noMark;
};

// Left to the lens commands: refused once all options are read, as not belonging to the command
// or as an option of correct's batch form.
bool readByLensCommands(Reading& reading)
{
    if (reading.otherOption.empty())
        reading.otherOption = reading.spelled;
    return true;
}

// Every option of the help tables, in their order. The options of the lens library are read by
// the lens commands (lens_commands.h), which take correct's batch form before this parser sees it.
constexpr OptionReader optionReaders[] = {
    {"--output", [](Reading& r) { return r.text(r.line.output); }},
    {"--plugins", [](Reading& r) { return r.path(r.line.pluginFolder, "a folder"); }},
    {"--max-pixels", [](Reading& r) { return r.whole(1, std::int64_t{maximumSide} * maximumSide, r.line.maxPixels); }},
    {"--tile", [](Reading& r) { return r.tile(r.line.outputTile); }},
    {"--input-tile", [](Reading& r) { return r.tile(r.line.inputTile); }},
    {"--no-big-document", [](Reading& r) { return r.set(r.line.bigDocument, false); }},
    {"--quiet", [](Reading& r) { return r.set(r.line.quiet); }},
    {"--verbose", [](Reading& r) { return r.set(r.line.verbose); }},
    {"--help",
     [](Reading& r) {
         r.line.verb = Verb::help;
         r.line.helpTopic = r.versionGiven && !r.verbGiven ? "--version" : r.verbWord;
         return r.set(r.help);
     }},
    {"--version", [](Reading& r) { return r.set(r.versionGiven); }},
    {"--k1", [](Reading& r) { return r.number(r.line.correction.k1); }},
    {"--k2", [](Reading& r) { return r.number(r.line.correction.k2); }},
    {"--k3", [](Reading& r) { return r.number(r.line.correction.k3); }},
    {"--p1", [](Reading& r) { return r.number(r.line.correction.p1); }},
    {"--p2", [](Reading& r) { return r.number(r.line.correction.p2); }},
    {"--xc", [](Reading& r) { return r.number(r.line.correction.centreX); }},
    {"--yc", [](Reading& r) { return r.number(r.line.correction.centreY); }},
    {"--fisheye-radius",
     [](Reading& r) {
         return r.number(r.line.correction.fisheyeRadius) &&
                (r.line.correction.fisheyeRadius >= 0.0 || r.fail("--fisheye-radius must be 0 (off) or more"));
     }},
    {"--scale",
     [](Reading& r) {
         return r.number(r.line.correction.scale) && (r.line.correction.scale != 0.0 || r.fail("--scale must not be 0"));
     }},
    {"--width-in-units",
     [](Reading& r) {
         return r.number(r.line.correction.widthInUnits) &&
                (r.line.correction.widthInUnits > 0.0 || r.fail("--width-in-units must be more than 0"));
     }},
    {"--interp", [](Reading& r) { return r.choice(interpolationNames, r.line.correction.interpolation); }},
    {"--orientation", [](Reading& r) { return r.choice(orientationNames, r.line.correction.orientation); }},
    {"--channels",
     [](Reading& r) {
         return r.text(r.line.channels) && (r.value.find_first_not_of(", ") != std::string::npos ||
                                            r.fail("--channels needs a list of channels, for example red,green or 1,2"));
     },
     channelsMark},
    {"--expand-top", [](Reading& r) { return r.expansion(r.line.correction.expandTop); }},
    {"--expand-bottom", [](Reading& r) { return r.expansion(r.line.correction.expandBottom); }},
    {"--expand-left", [](Reading& r) { return r.expansion(r.line.correction.expandLeft); }},
    {"--expand-right", [](Reading& r) { return r.expansion(r.line.correction.expandRight); }},
    {"--expand", [](Reading& r) { return r.choice(expandNames, r.line.expandMode); }, stepMark},
    {"--size-limit",
     [](Reading& r) {
         if (r.value == "auto") {
             r.marks |= sizeLimitAutoMark;
             return r.set(r.line.sizeLimitAuto);
         }
         r.line.hasSizeLimit = true;
         if (!r.whole(1, maximumSide, r.line.sizeLimit))
             return false;
         r.line.typedOptions.push_back({r.spelled, r.value});
         return true;
     },
     sizeLimitMark},
    {"--save-action", [](Reading& r) { return r.path(r.line.saveAction, "a file"); }, stepMark},
    {"--profile", [](Reading& r) { return r.path(r.line.profile, "a file"); }, stepMark},
    {"--focal",
     [](Reading& r) {
         double focalLength = 0.0;
         r.line.hasFocalLength = true;
         return r.text(r.line.focalLength) && parseDouble(r.spelled, r.value, focalLength, r.error);
     },
     stepMark},
    {"--preview", [](Reading& r) { return r.path(r.line.preview, "a file"); }, stepMark},
    {"--crosshair", [](Reading& r) { return r.set(r.line.crosshair); }, stepMark},
    {"--dialog-script", [](Reading& r) { return r.path(r.line.dialogScript, "a file"); }, stepMark},
    {"--auto-lens", readByLensCommands},
    {"--profiles", readByLensCommands},
    {"--database", readByLensCommands},
    {"--maker", readByLensCommands},
    {"--lens", readByLensCommands},
    {"--crop", readByLensCommands},
    {"--format", [](Reading& r) { return r.choice(formatNames, r.line.write.format); }},
    {"--quality", [](Reading& r) { return r.whole(1, 100, r.line.write.jpegQuality); }},
    {"--subsampling", [](Reading& r) { return r.choice(subsamplingNames, r.line.write.jpegSubsampling); }},
    {"--compression", [](Reading& r) { return r.whole(0, 9, r.line.write.pngCompression); }},
    {"--tiff-compression", [](Reading& r) { return r.choice(tiffCompressionNames, r.line.write.tiffCompression); }},
    {"--json", [](Reading& r) { return r.set(r.line.json); }, jsonMark},
    {"--output-dir", [](Reading& r) { return r.path(r.line.outputDir, "a folder"); }, batchMark},
    {"--suffix",
     [](Reading& r) {
         return r.text(r.line.suffix) &&
                ((!r.value.empty() && r.value.find_first_of("/\\") == std::string::npos) ||
                 r.fail("--suffix needs text to put into each file's name, without '/' or '\\', not '" + r.value + "'"));
     },
     batchMark},
    {"--recursive", [](Reading& r) { return r.set(r.line.recursive); }, batchMark},
    {"--overwrite", [](Reading& r) { return r.set(r.line.overwrite); }, batchMark},
    {"--jobs", [](Reading& r) { return r.whole(1, largestJobCount, r.line.jobs); }, batchMark},
    {"--dry-run", [](Reading& r) { return r.set(r.line.dryRun); }, batchMark},
    {"--mode", [](Reading& r) { return parseMode(r.value, r.line.listMode, r.error); }},
    {"--depth",
     [](Reading& r) {
         return r.whole(8, 16, r.line.listDepth) &&
                (r.line.listDepth == 8 || r.line.listDepth == 16 || r.fail("--depth takes 8 or 16, not '" + r.value + "'"));
     }},
    {"--size", [](Reading& r) { return parseDemoSize(r.value, r.line.demoWidth, r.line.demoHeight, r.error); },
     demoSizeMark},
    {"--inject-fault",
     [](Reading& r) {
         Fault fault{};
         if (!parseFault(r.value, fault, r.error))
             return false;
         r.line.faults.push_back(fault);
         return true;
     }},
    {"--exif-as-jpeg", [](Reading& r) { return r.set(r.line.exifAsJpegStream); }},
};

const OptionReader* findOptionReader(std::string_view name)
{
    for (const OptionReader& reader : optionReaders) {
        if (name == reader.name)
            return &reader;
    }
    return nullptr;
}

// The restrictions of the marks, in the order they are checked.
struct Restriction {
    unsigned marks;
    bool (*allows)(Verb verb);
    const char* message;
};

constexpr Restriction restrictions[] = {
    {channelsMark, [](Verb verb) { return verb != Verb::correct && verb != Verb::replay; },
     "--channels belongs to maridex filter; a correction step works on the colour channels"},
    {demoSizeMark, [](Verb verb) { return verb == Verb::demo; }, "--size belongs to maridex demo"},
    {jsonMark, [](Verb verb) { return verb == Verb::info; }, "--json belongs to maridex info"},
    {stepMark, [](Verb verb) { return verb == Verb::correct; },
     "--expand, --save-action and the dialog's options (--profile, --focal, --preview, --crosshair, "
     "--dialog-script) belong to maridex correct"},
    {sizeLimitMark, [](Verb verb) { return verb == Verb::correct || verb == Verb::replay; },
     "--size-limit belongs to maridex correct and maridex replay"},
    {sizeLimitAutoMark, [](Verb verb) { return verb == Verb::replay; },
     "--size-limit auto belongs to maridex replay; without --size-limit, correct takes the photograph's own "
     "limit"},
};

constexpr NamedValue<Verb> verbWords[] = {
    {"filter", Verb::filter}, {"plugins", Verb::plugins}, {"about", Verb::about}, {"demo", Verb::demo},
    {"info", Verb::info},     {"correct", Verb::correct}, {"replay", Verb::replay},
};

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

bool isOption(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

SpelledOption spelledOption(const std::string& argument)
{
    SpelledOption option{argument, std::string(), false};
    if (argument.starts_with("--")) {
        if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
            option.name = argument.substr(0, equals);
            option.value = argument.substr(equals + 1);
            option.hasValue = true;
        }
    }
    return option;
}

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

std::string interpolationName(MxFourCC code)
{
    for (const NamedValue<MxFourCC>& entry : interpolationNames) {
        if (entry.value == code)
            return entry.name;
    }
    return fourCCText(code);
}

std::vector<std::string_view> parsedOptionNames()
{
    std::vector<std::string_view> names;
    for (const OptionReader& reader : optionReaders)
        names.push_back(reader.name);
    return names;
}

bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& commandLine, std::string& error)
{
    commandLine = CommandLine{};
    Reading reading(commandLine, error);
    std::vector<std::string> positional;
    std::vector<std::string> optionsGiven;  // as spelled, checked against the command's own list
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const SpelledOption spelled = spelledOption(arguments[index]);
        const std::string& argument = spelled.name;
        if (isOption(argument)) {
            optionsGiven.push_back(argument);
            const OptionHelp* option = findHelpOption(argument);
            const OptionReader* reader = option != nullptr ? findOptionReader(option->name) : nullptr;
            if (reader == nullptr) {
                error = "unknown option " + argument + " (see maridex --help)";
                return false;
            }
            // The option's value: after '=' or the next argument. A switch takes none.
            reading.spelled = argument;
            reading.value.clear();
            if (option->value != nullptr) {
                if (spelled.hasValue) {
                    reading.value = spelled.value;
                } else if (index + 1 < arguments.size()) {
                    reading.value = arguments[++index];
                } else {
                    error = argument + " needs a value";
                    return false;
                }
            }
            if (!reader->read(reading))
                return false;
            reading.marks |= reader->marks;
            if (reading.help)
                return true;
        } else if (!reading.verbGiven) {
            reading.verbGiven = true;
            if (argument == "help") {
                commandLine.verb = Verb::help;
                return parseHelpTopic(arguments, index + 1, commandLine, error);
            }
            const NamedValue<Verb>* verb = std::find_if(std::begin(verbWords), std::end(verbWords),
                                                        [&](const NamedValue<Verb>& entry) { return argument == entry.name; });
            if (verb == std::end(verbWords)) {
                error = "unknown command '" + argument + "' (filter, correct, replay, plugins, about, info, demo or help)";
                return false;
            }
            commandLine.verb = verb->value;
            reading.verbWord = argument;
        } else {
            positional.push_back(argument);
        }
    }
    for (const Restriction& restriction : restrictions) {
        if ((reading.marks & restriction.marks) != 0 && !restriction.allows(commandLine.verb)) {
            error = restriction.message;
            return false;
        }
    }
    if (reading.versionGiven) {
        if (reading.verbGiven || !positional.empty()) {
            error = "--version takes no command or file (see maridex help --version)";
            return false;
        }
        commandLine.verb = Verb::version;
        reading.verbWord = "--version";
    }
    if (!checkOptionsBelong(reading.verbWord, optionsGiven, error))
        return false;
    if (!reading.otherOption.empty()) {
        error = reading.otherOption + " is read by the batch form: maridex correct PHOTO... --profile FILE.mrd | --auto-lens "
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
        commandLine.batch = positional.size() > 1 || (reading.marks & batchMark) != 0 ||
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
