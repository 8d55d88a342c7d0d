/*
 * Handles three command lines: `lens`, which shows the correction each photo would get, `profile
 * import`, which converts a database lens to a profile file, and the batch form of `correct`.
 * isLensCommand decides whether a line belongs here, and runLensCommand parses it into a
 * LensCommand and runs the matching verb. Both `lens` and the batch keep their coefficient sources
 * in one ChoiceSources for the run and ask chooseLens about each photo they can read. The batch
 * hands runBatch a callback that reads, corrects and writes one photo, and the plug-ins stay
 * loaded until runBatch has returned.
 */
#include "editor/cli/lens_commands.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <set>
#include <system_error>

#include "editor/cli/batch_run.h"
#include "editor/cli/command_line.h"
#include "editor/cli/correct_command.h"
#include "editor/host/filter_host.h"
#include "editor/cli/help_text.h"
#include "editor/files/image_files.h"
#include "editor/cli/info_command.h"
#include "editor/cli/output_paths.h"
#include "editor/cli/photo_lens.h"
#include "editor/host/plugin_loader.h"
#include "editor/cli/stop_signals.h"
#include "editor/cli/terminal.h"
#include "platform/atomic_file.h"

#ifndef _WIN32
#include "profiles/database_profile.h"
#include "profiles/lens_database.h"
#include "host/api/mx_events.h"
#endif

namespace maridex::editor {

namespace {

// Accepts text only when the whole of it is one finite number. std::from_chars ignores the locale,
// so the decimal point is '.' everywhere, and it stops at the first character it cannot use:
// "1.5mm" leaves `stop` before "mm" and is refused. It also reads "inf" and "nan", which is why
// isfinite is tested.
bool parseDouble(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    return status == std::errc() && stop == end && !text.empty() && std::isfinite(value);
}

// Splits at the first lower-case 'x', and both halves must be used up completely: "4000x3000"
// gives 4000 and 3000, while "4000x" and "4000x30x2" fail. A failed call may already have changed
// `width` or `height`, so the caller must not use them after false.
bool parseSize(const std::string& text, std::int32_t& width, std::int32_t& height)
{
    const std::size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto first = std::from_chars(begin, begin + x, width);
    const auto second = std::from_chars(begin + x + 1, end, height);
    // The lower bound of 2 also turns away zero and the negative numbers from_chars accepts.
    // ImportOptions can therefore use a width of 0 to mean that no size was given.
    return first.ec == std::errc() && first.ptr == begin + x && second.ec == std::errc() && second.ptr == end &&
           width >= 2 && height >= 2;
}

#ifndef _WIN32
// The folder given on the command line wins over the environment variable, which wins over the
// built-in default. A variable that is set but empty counts as not set.
std::string databaseFolder(const std::string& given)
{
    if (!given.empty())
        return given;
    const char* environment = std::getenv("MARIDEX_LENS_DATABASE");
    return environment != nullptr && *environment != '\0' ? environment : defaultLensDatabaseFolder;
}
#endif

bool isHelpOption(const std::string& argument)
{
    return argument == "--help" || argument == "-h";
}

// The zeros and empty strings mean "not given". The parser refuses a crop of 0 and a size below 2,
// so neither can be confused with a value from the user.
struct ImportOptions {
    std::string maker;
    std::string lens;
    std::string output;
    std::string database;
    double crop = 0.0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

constexpr const char* importUsage =
    "usage: maridex profile import --maker M --lens L -o FILE.mrd [--crop C] [--size WxH] [--database DIR]";

// `help` is set, and nothing else read, when --help or -h comes before any fault.
bool parseImport(const std::vector<std::string>& arguments, ImportOptions& options, bool& help, std::string& error)
{
    // Without the word "import" the loop still runs, from the argument after the verb, so that
    // `maridex profile --help` finds the help option. Any line that gets through the loop without
    // it ends in the usage message.
    const bool import = arguments.size() >= 2 && arguments[1] == "import";
    for (std::size_t i = import ? 2 : 1; i < arguments.size(); ++i) {
        if (isHelpOption(arguments[i])) {
            help = true;
            return true;
        }
        if (!isOption(arguments[i])) {
            error = importUsage;
            return false;
        }
        SpelledOption option = spelledOption(arguments[i]);
        // Has to come before the lookup in the help table further down: that result is
        // dereferenced without a test, so an unknown name must have been refused by then.
        if (!checkOptionsBelong("profile", {option.name}, error))
            return false;
        if (!option.hasValue) {
            if (i + 1 >= arguments.size()) {
                error = option.name + " needs a value";
                return false;
            }
            // Takes the next argument whatever it looks like, so "--lens --crop" makes "--crop"
            // the lens name. Advancing `i` keeps the loop from reading the value again as an
            // option.
            option.value = arguments[++i];
        }
        // The table's own name replaces the spelling used, so that the comparisons below need only
        // the long form: -o has to arrive as --output.
        const std::string name = findHelpOption(option.name)->name;
        const std::string& value = option.value;
        if (name == "--maker") {
            options.maker = value;
        } else if (name == "--lens") {
            options.lens = value;
        } else if (name == "--output") {
            options.output = value;
        } else if (name == "--database") {
            options.database = value;
        } else if (name == "--crop") {
            if (!parseDouble(value, options.crop) || !(options.crop > 0.0)) {
                error = "--crop takes a crop factor above 0 with '.' as the decimal point, not '" + value + "'";
                return false;
            }
        } else if (name == "--size") {
            if (!parseSize(value, options.width, options.height)) {
                error = "--size takes WIDTHxHEIGHT in pixels, each 2 or more, not '" + value + "'";
                return false;
            }
        } else {
            error = name + " is not read by profile import";
            return false;
        }
    }
    if (!import) {
        error = importUsage;
        return false;
    }
    // The maker may be left out, and the search then goes by the lens name alone. An option given
    // with an empty value fails here just as a missing one does.
    if (options.lens.empty() || options.output.empty()) {
        error = "profile import needs --lens L and -o FILE.mrd";
        return false;
    }
    return true;
}

// Looks the lens up, converts it for one frame and writes the profile in a single replacement at
// the end. Every failure before that leaves the output file as it was.
int runProfileImport([[maybe_unused]] const ImportOptions& options)
{
#ifdef _WIN32
    printError("profile import is left out of the Windows build: it has no XML reader for the lens database");
    return exitFailure;
#else
    std::string error;
    const std::string folder = databaseFolder(options.database);
    LensDatabase database;
    if (!readLensDatabaseFolder(folder, database, error)) {
        printError(error);
        return exitFailure;
    }
    const std::vector<const DatabaseLens*> found = findDatabaseLenses(database, options.maker, options.lens);
    if (found.empty()) {
        printError("the lens \"" + options.lens + "\"" +
                   (options.maker.empty() ? std::string() : " by \"" + options.maker + "\"") +
                   " is not in the lens database in " + folder);
        return exitFailure;
    }
    // One lens can be found several times, with calibrations at different crop factors. --crop
    // picks the nearest of them; without it the first one found is used, and its own crop factor
    // then stands for the photo's.
    const DatabaseLens* lens = options.crop > 0.0 ? nearestCalibration(found, options.crop) : found.front();
    ConversionFrame photo;
    photo.photoCrop = options.crop > 0.0 ? options.crop : lens->cropFactor;
    // Written as a negated comparison so that a NaN crop factor is refused along with zero and
    // negative ones.
    if (!(photo.photoCrop > 0.0) || !(lens->cropFactor > 0.0)) {
        printError("the lens \"" + lens->model + "\" has no crop factor in the database; give --crop");
        return exitFailure;
    }
    photo.width = options.width;
    photo.height = options.height;
    // No --size was given, so a frame 4000 pixels wide is assumed, with its height taken from the
    // lens's aspect ratio: for 1.5, 4000 / 1.5 = 2666.67 is rounded to 2667.
    if (photo.width == 0) {
        photo.width = 4000;
        photo.height = static_cast<std::int32_t>(std::lround(4000.0 / lens->aspectRatio));
    }
    DatabaseProfile profile;
    if (!convertDatabaseLens(*lens, photo, profile, error)) {
        printError(lens->model + ": " + error + "; nothing was written");
        return exitFailure;
    }
    if (!platform::replaceFile(options.output, databaseProfileText(profile), error)) {
        printError("cannot write " + options.output + ": " + error);
        return exitFailure;
    }
    for (const DatabaseProfileEntry& entry : profile.entries) {
        // An exact conversion has no residual worth printing. For a fitted one, the largest
        // residual in pixels tells the user how far the profile strays from the database's model.
        if (entry.converted.exact)
            std::printf("%g mm: %s, exact\n", entry.focal, databaseModelName(entry.model));
        else
            std::printf("%g mm: %s, fitted, largest residual %.3g px\n", entry.focal, databaseModelName(entry.model),
                        entry.converted.residualPixels);
    }
    std::printf("wrote %s: %s focal lengths of %s %s\n", options.output.c_str(),
                std::to_string(profile.entries.size()).c_str(),
                lens->maker.c_str(), lens->model.c_str());
    return exitSuccess;
#endif
}


// Where each photo's coefficients come from.
struct ChoiceSources {
    std::string profilePath;      // --profile: one profile for all
    // Owned by this object: prepareSources fills it and the destructor releases it. That is why
    // copying is deleted, since two copies would release the same profile twice.
    LensProfile* profile = nullptr;
    bool autoLens = false;        // library, then database
    std::string library;
#ifndef _WIN32
    bool databaseRead = false;
    std::string databaseFolder;
    // Empty as long as no read has failed. chooseLens takes any text here to mean that the
    // database cannot be used, and adds it to the reason it reports.
    std::string databaseProblem;
    LensDatabase database;
#endif

    ChoiceSources() = default;
    ChoiceSources(const ChoiceSources&) = delete;
    ChoiceSources& operator=(const ChoiceSources&) = delete;
    ~ChoiceSources() { releaseLensProfile(profile); }
};

#ifndef _WIN32
// Puts off the slow read until a photo needs it, so a run whose lenses are all in the library
// never opens the database. The flag has no lock, so with --auto-lens and several jobs
// runCorrectBatch makes this call itself before any worker starts, except in a dry run.
void readDatabaseOnce(ChoiceSources& sources)
{
    if (!sources.databaseRead) {
        // Set before the read, so that a failed one is not tried again for each photo. The problem
        // text stays for later photos, and the database is emptied so that no half-read content is
        // left.
        sources.databaseRead = true;
        if (!readLensDatabaseFolder(sources.databaseFolder, sources.database, sources.databaseProblem))
            sources.database = LensDatabase();
    }
}
#endif

// Tries the sources in a fixed order: the profile given, then the library, then the database. A
// given profile is final even when it does not suit the photo, for the user asked for those
// coefficients and no others.
LensChoice chooseLens(ChoiceSources& sources, const PhotoFacts& facts)
{
    if (sources.profile != nullptr) {
        LensChoice choice = choiceFromProfile(*sources.profile, sources.profilePath, facts);
        choice.reason = "given with --profile; " + choice.reason;
        return choice;
    }
    LensChoice fromLibrary = choiceFromLibrary(sources.library, facts);
    // A library result that names its source ends the search even if it was not found usable: the
    // library has an entry for this lens, and its reason must reach the user instead of being
    // covered by a database match.
    if (fromLibrary.found || !fromLibrary.source.empty())
        return fromLibrary;
#ifdef _WIN32
    fromLibrary.reason += "; the lens database is left out of the Windows build";
    return fromLibrary;
#else
    readDatabaseOnce(sources);
    if (!sources.databaseProblem.empty()) {
        fromLibrary.reason += "; " + sources.databaseProblem;
        return fromLibrary;
    }
    LensChoice fromDatabase = choiceFromDatabase(sources.database, facts);
    // When both searches fail, the reasons are joined, library first, so that the user sees why
    // each of them gave nothing.
    if (!fromDatabase.found)
        fromDatabase.reason = fromLibrary.reason + "; " + fromDatabase.reason;
    return fromDatabase;
#endif
}

// Reads the profile once, ahead of the first photo, so that a bad --profile ends the run before
// any photo is touched. With no profile path it has nothing to do and succeeds.
bool prepareSources(ChoiceSources& sources, std::string& error)
{
    if (!sources.profilePath.empty()) {
        sources.profile = readLensProfile(sources.profilePath.c_str());
        if (sources.profile == nullptr) {
            error = "cannot read the profile " + sources.profilePath + " (missing, unreadable or without \"# MRD\")";
            return false;
        }
    }
    return true;
}

std::string factsText(const PhotoFacts& facts)
{
    // Many cameras repeat the maker in the model. Make "Acme" with model "Acme X1" prints as "Acme
    // X1", not "Acme Acme X1", while model "X1" gets the make put in front. The comparison is
    // case-sensitive.
    const bool named = !facts.make.empty() && facts.model.rfind(facts.make, 0) == 0;
    std::string text = "camera \"" + (named || facts.make.empty() ? facts.model : facts.make + " " + facts.model) +
                       "\", lens " +
                       (facts.lensModel.empty() ? std::string("not named") : "\"" + facts.lensModel + "\"");
    char focal[64];
    if (facts.focalLength > 0.0)
        std::snprintf(focal, sizeof focal, ", focal length %g mm", facts.focalLength);
    else
        std::snprintf(focal, sizeof focal, ", no focal length");
    return text + focal;
}

std::string coefficientsText(const LensChoice& choice)
{
    char text[256];
    std::snprintf(text, sizeof text, "k1 %.9g, k2 %.9g, k3 %.9g, p1 %g, p2 %g, centre (%g, %g), fisheye radius %g",
                  choice.options.k1, choice.options.k2, choice.options.k3, choice.options.p1, choice.options.p2,
                  choice.options.centreX, choice.options.centreY, choice.options.fisheyeRadius);
    return text;
}

// Returns members without the enclosing braces, because both reports place them inside an object
// that begins with fields of their own.
std::string choiceJson(const LensChoice& choice)
{
    std::string json = "\"found\": " + std::string(choice.found ? "true" : "false");
    json += ", \"source\": " + jsonString(choice.source) + ", \"lens\": " + jsonString(choice.lens);
    json += ", \"reason\": " + jsonString(choice.reason);
    // Eleven numbers of at most 24 characters each (such as -1.7976931348623157e+308) make 264,
    // and the names between them add about 130, so 512 leaves room. A new field has to be counted
    // in, for snprintf cuts off what does not fit. The 17 digits let a reader get back exactly the
    // same double.
    char numbers[512];
    std::snprintf(numbers, sizeof numbers,
                  ", \"focalLength\": %.17g, \"cropFactor\": %.17g, \"residualPixels\": %.17g, \"k1\": %.17g, "
                  "\"k2\": %.17g, \"k3\": %.17g, \"p1\": %.17g, \"p2\": %.17g, \"xc\": %.17g, \"yc\": %.17g, "
                  "\"fisheyeRadius\": %.17g",
                  choice.focalLength, choice.cropFactor, choice.residualPixels, choice.options.k1, choice.options.k2,
                  choice.options.k3, choice.options.p1, choice.options.p2, choice.options.centreX,
                  choice.options.centreY, choice.options.fisheyeRadius);
    return json + numbers;
}

// The options of these commands, taken out of the arguments; `rest` keeps the others.
struct LensOptions {
    std::vector<std::string> inputs;
    std::string output;
    std::string profile;
    bool autoLens = false;
    bool json = false;
    std::string profiles;
    std::string database;
    bool help = false;              // --help or -h: the rest is not read
    std::vector<std::string> rest;  // each option as spelled, with its value
};

// An option of the tables that takes a value, so that the value is not taken for an input.
bool takesValue(const std::string& spelled)
{
    // An option that is not in the table counts as taking no value, so the word after it is kept
    // as an input until a later check refuses the option.
    const OptionHelp* option = findHelpOption(spelled);
    return option != nullptr && option->value != nullptr;
}

// Shared by `lens` and the batch form of `correct`, and also used by isCorrectBatch to tell the
// two forms of `correct` apart. It therefore refuses only missing values and contradictory
// options; unknown options go to `rest` for the caller to judge.
bool splitLensOptions(const std::vector<std::string>& arguments, LensOptions& options, std::string& error)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (isHelpOption(argument)) {
            // Returns before the checks at the end, so that help is shown even beside options that
            // exclude each other. Callers have to test `help` before using the other fields, which
            // hold only what came earlier on the line.
            options.help = true;
            return true;
        }
        const SpelledOption option = spelledOption(argument);
        // Takes the value attached to the option, or else the next argument, and then moves the
        // loop's own `i` past it. It captures by reference for that reason.
        const auto value = [&](std::string& into) {
            if (option.hasValue) {
                into = option.value;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        const std::string& name = option.name;
        if (name == "-o" || name == "--output") {
            if (!value(options.output))
                return false;
        } else if (name == "--profile") {
            if (!value(options.profile))
                return false;
        } else if (name == "--profiles") {
            if (!value(options.profiles))
                return false;
        } else if (name == "--database") {
            if (!value(options.database))
                return false;
        } else if (argument == "--auto-lens") {
            options.autoLens = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (isOption(argument)) {
            options.rest.push_back(argument);
            // The value has to travel with its option, or it would be taken for a photo. If the
            // line ends here, the option is kept alone and the parser that reads `rest` deals with
            // the missing value.
            if (!option.hasValue && takesValue(name) && i + 1 < arguments.size())
                options.rest.push_back(arguments[++i]);
        } else {
            options.inputs.push_back(argument);
        }
    }
    // Both name a source of coefficients, and chooseLens would let the profile win without a word.
    // Refusing the pair here keeps --auto-lens from being ignored.
    if (!options.profile.empty() && options.autoLens) {
        error = "--profile and --auto-lens exclude each other";
        return false;
    }
    if (!options.profile.empty() && (!options.profiles.empty() || !options.database.empty())) {
        error = "--profiles and --database find the lens; with --profile the coefficients come from that profile "
                "alone";
        return false;
    }
    return true;
}

// Every option given belongs to the command, and `rest` is empty.
bool lensOptionsBelong(const char* command, const std::vector<std::string>& arguments, const LensOptions& options,
                       std::string& error)
{
    // Goes through the raw arguments and not the split result, because splitLensOptions has
    // already taken its own options out and `rest` no longer shows them.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (isOption(arguments[i])) {
            const SpelledOption option = spelledOption(arguments[i]);
            if (!checkOptionsBelong(command, {option.name}, error))
                return false;
            // Steps over a separate value, so that one beginning with a dash is not checked as if
            // it were an option.
            if (!option.hasValue && takesValue(option.name))
                ++i;
        }
    }
    // splitLensOptions accepts -o and --auto-lens for the sake of `correct`, so they have to be
    // turned away here. `lens` writes no image, and it searches the library and database whenever
    // no profile is given.
    if (!options.rest.empty() || !options.output.empty() || options.autoLens) {
        error = std::string(command) + " does not read " + (options.rest.empty() ? "-o or --auto-lens" : options.rest[0]);
        return false;
    }
    return true;
}

constexpr const char* lensUsage = "usage: maridex lens PHOTO... [--profile FILE.mrd] [--profiles DIR] [--database DIR] "
                                  "[--json]";

bool parseLensVerb(const std::vector<std::string>& arguments, LensOptions& options, std::string& error)
{
    if (!splitLensOptions(arguments, options, error))
        return false;
    // Has to come before the test for inputs, or `maridex lens --help` would end as a usage error.
    if (options.help)
        return true;
    if (!lensOptionsBelong("lens", arguments, options, error))
        return false;
    if (options.inputs.empty()) {
        error = lensUsage;
        return false;
    }
    return true;
}

// The options of a single correct that the batch does not take, and why.
bool singleCorrectOnly(const std::vector<std::string>& rest, std::string& error)
{
    static const std::set<std::string> coefficients = {"--k1", "--k2", "--k3", "--p1", "--p2",
                                                       "--xc", "--yc", "--fisheye-radius"};
    static const std::set<std::string> dialog = {"--focal", "--preview", "--crosshair", "--dialog-script",
                                                 "--save-action"};
    for (const std::string& argument : rest) {
        // `rest` keeps options as they were spelled, so the name is separated first: "--k1=0.1"
        // must match "--k1".
        const std::string name = spelledOption(argument).name;
        if (coefficients.count(name) != 0) {
            error = name + " is for a single correct: in the batch form the lens coefficients and centre come from "
                           "the profile for each photo";
            return false;
        }
        if (dialog.count(name) != 0) {
            error = name + " is for a single correct: the batch form runs no dialog and saves no step";
            return false;
        }
    }
    return true;
}

// correct's batch form: its own options in `options`, correct's others read by correct's parser.
struct CorrectBatch {
    LensOptions options;
    CommandLine line;
    // The part of the correction that is the same for every photo: scale, interpolation and canvas
    // expansion. runCorrectBatch copies it for each photo and fills in the coefficients and
    // centre.
    CorrectionOptions lensDefaults;
};

// correct's command line without the options of the lens library.
std::vector<std::string> correctArguments(const LensOptions& options)
{
    // Rebuilds a line that correct's own parser can read: the verb, the photos, -o and then
    // `rest`. --profile, --auto-lens, --profiles, --database and --json are left out, as this code
    // handles them itself.
    std::vector<std::string> arguments = {"correct"};
    arguments.insert(arguments.end(), options.inputs.begin(), options.inputs.end());
    if (!options.output.empty())
        arguments.insert(arguments.end(), {"-o", options.output});
    arguments.insert(arguments.end(), options.rest.begin(), options.rest.end());
    return arguments;
}

bool parseCorrectBatch(const std::vector<std::string>& arguments, CorrectBatch& batch, std::string& error)
{
    LensOptions& options = batch.options;
    if (!splitLensOptions(arguments, options, error))
        return false;
    if (options.help)
        return true;
    // With --profile this pair was already refused by splitLensOptions, so what remains is a line
    // with no lens source at all. The message names the option that is missing, where the general
    // usage text below would not.
    if (!options.autoLens && (!options.profiles.empty() || !options.database.empty())) {
        error = "--profiles and --database are read with --auto-lens";
        return false;
    }
    if (!singleCorrectOnly(options.rest, error))
        return false;
    if (options.inputs.empty() || (options.profile.empty() && !options.autoLens)) {
        error = "usage: maridex correct PHOTO... --profile FILE.mrd | --auto-lens -o OUTDIR [options]";
        return false;
    }
    // The remaining options are correct's own, read by its parser with the batch's files.
    if (!parseCommandLine(correctArguments(options), batch.line, error))
        return false;
    // Can only be tested after correct's parser has run, since the suffix is read by it from
    // `rest`. Without an output or a suffix there would be nothing to name the corrected files by.
    if (batch.line.output.empty() && batch.line.suffix.empty()) {
        error = "usage: maridex correct PHOTO... --profile FILE.mrd | --auto-lens -o OUTDIR|--output-dir DIR|"
                "--suffix TEXT [options]";
        return false;
    }
    const CommandLine& line = batch.line;
    CorrectionOptions& lensDefaults = batch.lensDefaults;
    // Builds a correction that holds only the fields the batch accepts. Any other field that
    // differs from its default makes the comparison below fail, so a coefficient that got past
    // singleCorrectOnly is still refused. A new field of CorrectionOptions meant for the batch has
    // to be copied here, or lines using it are turned away.
    lensDefaults.scale = line.correction.scale;
    lensDefaults.interpolation = line.correction.interpolation;
    lensDefaults.expandTop = line.correction.expandTop;
    lensDefaults.expandBottom = line.correction.expandBottom;
    lensDefaults.expandLeft = line.correction.expandLeft;
    lensDefaults.expandRight = line.correction.expandRight;
    if (!(line.correction == lensDefaults) || line.usesDialog() || !line.saveAction.empty() || line.hasFocalLength) {
        error = "the batch form takes its lens coefficients from the profile for each photo and runs no dialog";
        return false;
    }
    return true;
}

int runLensVerb(const LensOptions& options)
{
    std::string error;
    ChoiceSources sources;
    sources.profilePath = options.profile;
    sources.library = profileLibraryFolder(options.profiles);
#ifndef _WIN32
    sources.databaseFolder = databaseFolder(options.database);
#endif
    if (!prepareSources(sources, error)) {
        printError(error);
        return exitFailure;
    }
    int code = exitSuccess;
    std::string json = "[";
    for (std::size_t index = 0; index < options.inputs.size(); ++index) {
        const std::string& input = options.inputs[index];
        Document document;
        std::string problem;
        if (!readInfoDocument(input, document, problem, error)) {
            printError(input + ": " + error);
            code = exitFailure;
            continue;
        }
        PhotoFacts facts = photoFacts(document);
        if (!problem.empty())
            facts.width = facts.height = 0;   // a stand-in for pixels that could not be read
        const LensChoice choice = chooseLens(sources, facts);
        // A photo without a correction makes the exit code a failure but is still reported with
        // its reason, and the loop goes on to the next one.
        if (!choice.found)
            code = exitFailure;
        if (options.json) {
            json += std::string(index == 0 ? "" : ",") + "\n  {\"file\": " + jsonString(input) +
                    ", \"make\": " + jsonString(facts.make) + ", \"model\": " + jsonString(facts.model) +
                    ", \"lensModel\": " + jsonString(facts.lensModel) + ", " + choiceJson(choice) + "}";
            continue;
        }
        std::printf("%s: %s\n", input.c_str(), factsText(facts).c_str());
        if (choice.found)
            std::printf("  %s: %s\n  %s\n", choice.source.c_str(), choice.lens.c_str(), choice.reason.c_str());
        else
            std::printf("  no correction: %s\n", choice.reason.c_str());
        if (choice.found)
            std::printf("  %s\n", coefficientsText(choice).c_str());
    }
    if (options.json)
        std::printf("%s\n]\n", json.c_str());
    return code;
}

// correct with one set of coefficients for each photo.
int runCorrectBatch(const CorrectBatch& batch)
{
    const LensOptions& options = batch.options;
    const CommandLine& line = batch.line;
    const CorrectionOptions& lensDefaults = batch.lensDefaults;
    std::string error;
    ChoiceSources sources;
    sources.profilePath = options.profile;
    sources.autoLens = options.autoLens;
    sources.library = profileLibraryFolder(options.profiles);
#ifndef _WIN32
    sources.databaseFolder = databaseFolder(options.database);
#endif
    if (!prepareSources(sources, error)) {
        printError(error);
        return exitFailure;
    }
    const std::string folder = pluginFolder(line.pluginFolder);
    PluginSet plugins = loadPluginFolder(folder);
    for (const PluginLoadFailure& failure : plugins.failures) {
        // Only a failure of the folder itself ends the run. A single plug-in that does not load is
        // passed over here, since the others may still do the correction.
        if (failure.path == folder) {
            printError(failure.message);
            unloadPlugins(plugins);
            return exitFailure;
        }
    }
    HostServices services;
    services.faults.faults = line.faults;
    FilterRunOptions filterOptions;
    filterOptions.outputTile = line.outputTile;
    filterOptions.inputTile = line.inputTile;
    filterOptions.offerBigDocument = line.bigDocument;
    filterOptions.cancelRequested = &interruptRequested();
    // A named object, so that it lives until the function returns and covers the whole batch; a
    // temporary would be gone at the end of this statement.
    const StopSignalScope stopSignals;

    // Each photo's choice is sent back with its outcome, for the report.
    const auto correctPhoto = [&](const BatchFile& file) {
        // These locals belong to one photo, which keeps calls for different photos apart when
        // there are several workers. `choice` is declared outside the tests below so that its
        // record can be written even when the photo could not be read.
        FileOutcome outcome;
        LensChoice choice;
        Document document;
        std::string problem;
        // The output is checked before the lens is looked up, so that a document that cannot be
        // written in the format asked for costs no correction.
        if (readImageFile(file.input, document, problem, {line.maxPixels}) &&
            checkWritable(file.output, document, problem, line.write)) {
            if (const std::string note = metadataNote(file.input, document, outputFormat(file.output, line.write));
                !note.empty())
                printBatchLine(file.place + ": " + note);
            choice = chooseLens(sources, photoFacts(document));
            if (!choice.found) {
                outcome.state = FileState::skipped;
                // A skipped photo does not by itself say that something went wrong, so this marks
                // it: the user asked for a correction and got none.
                outcome.failsRun = true;
                problem = choice.reason;
            } else {
                CorrectionOptions lens = lensDefaults;
                lens.k1 = choice.options.k1;
                lens.k2 = choice.options.k2;
                lens.k3 = choice.options.k3;
                lens.p1 = choice.options.p1;
                lens.p2 = choice.options.p2;
                lens.centreX = choice.options.centreX;
                lens.centreY = choice.options.centreY;
                lens.fisheyeRadius = choice.options.fisheyeRadius;
                Descriptor descriptor =
                    automationStepDescriptor(lens, line.expandMode, line.hasSizeLimit ? line.sizeLimit : 0);
                // Every photo carries its unit data, so that none is left from the photo before.
                descriptor.items.push_back(integerItem(MX_KEY_UNIT_RESOLUTION_X, choice.unitResolutionX));
                descriptor.items.push_back(integerItem(MX_KEY_UNIT_RESOLUTION_Y, choice.unitResolutionY));
                descriptor.items.push_back(floatItem(MX_KEY_UNIT_PIXEL_SIZE, choice.unitPixelSize));
                // Prepared before the correction, so that an output that cannot be opened is found
                // before the filter runs; `code` is then exitFailure and the step is not played.
                // The image goes into this object first, and finishOutput has to succeed as well
                // before the photo counts as done.
                platform::AtomicFile output;
                const int code = prepareOutput(file.output, output, problem)
                                     ? playCorrectionStep(services, plugins, descriptor, filterOptions, document,
                                                          nullptr, problem)
                                     : exitFailure;
                if (code == exitSuccess && writePreparedImage(output, document, problem, line.write) &&
                    finishOutput(output, problem)) {
                    outcome.state = FileState::done;
                    // Drops any text the steps left behind, since `problem` becomes the outcome's
                    // message below and a finished photo must not carry one.
                    problem.clear();
                    char focal[64];
                    std::snprintf(focal, sizeof focal, " at %g mm", choice.focalLength);
                    outcome.detail = choice.source + ", " + choice.lens + focal;
                } else {
                    // A cancelled step is kept apart from a failed one, so that stopping the run
                    // does not show up as a fault of the photo.
                    outcome.state = code == exitCancelled ? FileState::cancelled : FileState::failed;
                    if (problem.empty())
                        problem = "the correction failed";
                }
            }
        }
        outcome.message = problem;
        // Stored for every outcome. A photo that failed before the lens was looked up records a
        // default choice, with `found` as LensChoice initialises it.
        outcome.record = choiceJson(choice);
        return outcome;
    };
    BatchSettings settings = batchSettings(line);
    settings.inputs = options.inputs;
    settings.reportDone = !options.json;
    if (!options.profile.empty())
        settings.readFiles.push_back({"the profile", options.profile});
#ifndef _WIN32
    // Read once here rather than once in every worker.
    if (options.autoLens && line.jobs > 1 && !line.dryRun)
        readDatabaseOnce(sources);
#endif
    BatchReport report;
    const int code = runBatch(settings, correctPhoto, report);
    // Needs the plug-ins still loaded, so it comes before unloadPlugins, and after runBatch, when
    // no photo is using them any more.
    for (const auto& plugin : plugins.plugins)
        releasePluginState(services, *plugin);
    unloadPlugins(plugins);
    if (options.json && !report.files.empty()) {
        // Indexed by the numeric value of FileState, so the texts have to stay in the order of its
        // enumerators, and a new state needs a text here.
        static const char* const states[] = {"corrected", "skipped", "failed", "cancelled"};
        std::string json = "{\"files\": [";
        for (std::size_t index = 0; index < report.files.size(); ++index) {
            const BatchFile& file = report.files[index];
            const FileOutcome& outcome = report.outcomes[index];
            // The output path is given only for a finished photo and the error only for the
            // others, so a script can rely on one of the two being empty. In a dry run a finished
            // photo is called "planned", because no file was written.
            const bool done = outcome.state == FileState::done;
            json += std::string(index == 0 ? "" : ",") + "\n  {\"input\": " + jsonString(file.input) +
                    ", \"output\": " + jsonString(done ? file.output : std::string()) +
                    ", \"status\": " + jsonString(done && line.dryRun ? "planned" : states[static_cast<int>(outcome.state)]) +
                    ", \"error\": " + jsonString(done ? std::string() : outcome.message) + ", " +
                    (outcome.record.empty() ? choiceJson(LensChoice()) : outcome.record) + "}";
        }
        std::printf("%s\n], \"corrected\": %zu, \"skipped\": %zu, \"failed\": %zu}\n", json.c_str(), report.done,
                    report.skipped, report.failed);
    }
    return code;
}

// Whether a correct command line is the batch form: --auto-lens or an option only the batch takes,
// or --profile with several photos or an output folder.
bool isCorrectBatch(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0] != "correct")
        return false;
    LensOptions options;
    std::string error;
    // A line that does not split is claimed for the batch, whose parser meets the same error again
    // and reports it. `error` here is local and is never shown.
    if (!splitLensOptions(arguments, options, error))
        return true;   // reported by the batch
    if (options.autoLens || options.json || !options.profiles.empty() || !options.database.empty())
        return true;
    if (options.profile.empty())
        return false;
    // The batch forms as the parser tells them from a single correct through the dialog.
    CommandLine line;
    // With one photo and a profile, correct's own parser decides. If it refuses the line, the
    // wording of its message tells whether the line was meant as a batch, so changing "are for a
    // single correct" there changes which command handles such lines. Other errors give false and
    // are left to the single correct.
    return options.inputs.size() > 1 || (parseCommandLine(correctArguments(options), line, error) && line.batch) ||
           error.find("are for a single correct") != std::string::npos;
}

// A lens command line as read.
struct LensCommand {
    std::string helpTopic;
    LensOptions lens;
    ImportOptions import;
    CorrectBatch batch;
};

bool parseLensCommand(const std::vector<std::string>& arguments, LensCommand& command, std::string& error)
{
    // The list must not be empty. Any verb other than `lens` and `correct` is read as `profile`,
    // so callers ask isLensCommand first.
    const std::string& verb = arguments.front();
    bool ok = false;
    bool help = false;
    if (verb == "lens") {
        ok = parseLensVerb(arguments, command.lens, error);
        help = command.lens.help;
    } else if (verb == "correct") {
        ok = parseCorrectBatch(arguments, command.batch, error);
        help = command.batch.options.help;
    } else {
        ok = parseImport(arguments, command.import, help, error);
    }
    if (ok && help)
        command.helpTopic = verb;
    return ok;
}

}  // namespace

bool isLensCommand(const std::vector<std::string>& arguments)
{
    if (!arguments.empty() && (arguments[0] == "profile" || arguments[0] == "lens"))
        return true;
    return isCorrectBatch(arguments);
}

// Parses without running anything: no profile, database or photo is opened, and the result is
// dropped apart from the help topic. runLensCommand parses the same arguments again for itself.
bool parseLensCommandLine(const std::vector<std::string>& arguments, std::string& helpTopic, std::string& error)
{
    LensCommand command;
    if (!parseLensCommand(arguments, command, error))
        return false;
    helpTopic = command.helpTopic;
    return true;
}

int runLensCommand(const std::vector<std::string>& arguments)
{
    LensCommand command;
    std::string error;
    if (!parseLensCommand(arguments, command, error)) {
        printError(error);
        // A line that cannot be read gives the usage code, while a command that was understood but
        // went wrong returns the code of its own run function, so scripts can tell the two apart.
        return exitUsage;
    }
    // Tested before the verbs, because a line with --help was not read to its end and its options
    // must not be run.
    if (!command.helpTopic.empty()) {
        std::fputs(commandHelpText(*findHelpCommand(command.helpTopic)).c_str(), stdout);
        return exitSuccess;
    }
    if (arguments[0] == "lens")
        return runLensVerb(command.lens);
    if (arguments[0] == "correct")
        return runCorrectBatch(command.batch);
    return runProfileImport(command.import);
}

}  // namespace maridex::editor
