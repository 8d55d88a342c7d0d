/*
 * Handles three command forms: importing a zoom profile from the lens database, reporting which
 * coefficients a photo gets, and correcting several photos with coefficients picked for each.
 * isLensCommand decides whether the arguments belong here, and runLensCommand must follow a true
 * answer, since it dispatches without checking again. The report and the batch share one path:
 * splitLensOptions sorts the arguments, prepareSources loads a given profile, and chooseLens turns
 * a photo's facts into a LensChoice. ChoiceSources carries the loaded profile and database from
 * photo to photo, so neither is read twice. Results go to stdout and problems to stderr, while the
 * exit code sums up the run.
 */
#include "editor/lens_commands.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <set>
#include <system_error>

#include "editor/command_line.h"
#include "editor/correct_command.h"
#include "editor/filter_host.h"
#include "editor/image_files.h"
#include "editor/info_command.h"
#include "editor/output_paths.h"
#include "editor/photo_lens.h"
#include "editor/plugin_loader.h"
#include "editor/stop_signals.h"
#include "platform/atomic_file.h"

#include "profiles/lens_database.h"
#ifndef _WIN32
#include "profiles/database_profile.h"
#include "host/api/mx_events.h"
#endif

namespace maridex::editor {

namespace {

// The message goes through %s, so a percent sign in a file name is not read as a format. Keeping
// messages on stderr leaves stdout free for results and JSON.
void printError(const std::string& line)
{
    std::fprintf(stderr, "maridex: %s\n", line.c_str());
}

// from_chars ignores the locale, so the decimal point is always '.'. Checking stop against end
// refuses trailing text: "1,5" stops at the comma and fails. It does accept "inf" and "nan", which
// isfinite then refuses. On failure value may already hold the part that was read, 1 in this
// example, so callers must go by the result.
bool parseDouble(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    return status == std::errc() && stop == end && !text.empty() && std::isfinite(value);
}

// For "6000x4000" the 'x' is at index 4: the first number has to end exactly there and the second
// at the end of the text. "6000x4000x2" fails because the second number stops at the next 'x', and
// "6000x" fails because nothing follows. Width and height may be changed even when the result is
// false.
bool parseSize(const std::string& text, std::int32_t& width, std::int32_t& height)
{
    const std::size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto first = std::from_chars(begin, begin + x, width);
    const auto second = std::from_chars(begin + x + 1, end, height);
    return first.ec == std::errc() && first.ptr == begin + x && second.ec == std::errc() && second.ptr == end &&
           width >= 2 && height >= 2;
}

// The folder given on the command line wins, then the environment variable, then the built-in
// default. A variable that is set but empty counts as not set.
std::string databaseFolder(const std::string& given)
{
    if (!given.empty())
        return given;
    const char* environment = std::getenv("MARIDEX_LENS_DATABASE");
    return environment != nullptr && *environment != '\0' ? environment : defaultLensDatabaseFolder;
}

struct ImportOptions {
    std::string maker;
    std::string lens;
    std::string output;
    std::string database;
    // 0 stands for "not given" here and in width and height below. The parser refuses 0 for all
    // three, so a given value can't be mistaken for a missing one.
    double crop = 0.0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Each option takes exactly one value, and a repeated option keeps the last one. --maker may be
// left out; --lens and -o may not.
bool parseImport(const std::vector<std::string>& arguments, ImportOptions& options, std::string& error)
{
    // Items 0 and 1 are the words "profile" and "import".
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // Unknown names are refused before the value is looked for, so an unknown last argument is
        // reported as unknown and not as lacking a value. The final branch below relies on this
        // check: what reaches it can only be --size. A new option has to be added in both places.
        if (argument != "--maker" && argument != "--lens" && argument != "-o" && argument != "--crop" &&
            argument != "--size" && argument != "--database") {
            error = "profile import: unknown argument " + argument;
            return false;
        }
        if (!hasValue) {
            error = argument + " needs a value";
            return false;
        }
        // Moves the index past the value, so the loop doesn't read it as an option.
        const std::string& value = arguments[++i];
        if (argument == "--maker") {
            options.maker = value;
        } else if (argument == "--lens") {
            options.lens = value;
        } else if (argument == "-o") {
            options.output = value;
        } else if (argument == "--database") {
            options.database = value;
        } else if (argument == "--crop") {
            if (!parseDouble(value, options.crop) || !(options.crop > 0.0)) {
                error = "--crop takes a crop factor above 0 with '.' as the decimal point, not '" + value + "'";
                return false;
            }
        } else if (!parseSize(value, options.width, options.height)) {
            error = "--size takes WIDTHxHEIGHT in pixels, each 2 or more, not '" + value + "'";
            return false;
        }
    }
    if (options.lens.empty() || options.output.empty()) {
        error = "profile import needs --lens L and -o FILE.mrd";
        return false;
    }
    return true;
}

// Works strictly in order: find the lens, settle the crop factor and size, convert, then write.
// The output file is touched only after the whole conversion has succeeded, so a refused entry
// leaves an existing profile as it was.
int runProfileImport(const std::vector<std::string>& arguments)
{
    ImportOptions options;
    std::string error;
    if (!parseImport(arguments, options, error)) {
        printError(error);
        return exitUsage;
    }
#ifdef _WIN32
    // The arguments are parsed before this point, so a usage error gives the same exit code here
    // as on other platforms.
    printError("profile import is left out of the Windows build: it has no XML reader for the lens database");
    return exitFailure;
#else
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
    // One lens can have several calibrations. With --crop the one nearest to that crop factor is
    // used, otherwise the first found; front() is valid because an empty list has returned above.
    const DatabaseLens* lens = options.crop > 0.0 ? nearestCalibration(found, options.crop) : found.front();
    ConversionFrame photo;
    photo.photoCrop = options.crop > 0.0 ? options.crop : lens->cropFactor;
    // Written as a negated comparison so that NaN is refused along with 0 and negative values.
    if (!(photo.photoCrop > 0.0) || !(lens->cropFactor > 0.0)) {
        printError("the lens \"" + lens->model + "\" has no crop factor in the database; give --crop");
        return exitFailure;
    }
    photo.width = options.width;
    photo.height = options.height;
    // A width of 0 means no --size was given. The height then follows the calibration's aspect
    // ratio: at 1.5, 4000 / 1.5 = 2666.67 is rounded to 2667.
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
    // Reports how well each focal length was converted; the residual has a meaning only for fitted
    // entries, so exact ones show none.
    for (const DatabaseProfileEntry& entry : profile.entries) {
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
    // Owned by this struct and released in its destructor. Null means that no --profile was given,
    // and chooseLens then turns to the library and the database.
    LensProfile* profile = nullptr;
    bool autoLens = false;        // library, then database
    std::string library;
    // Set before the read is tried, so a folder that can't be read is tried once and not again for
    // each photo.
    bool databaseRead = false;
    std::string databaseFolder;
    // Stays filled after a failed read and is added to the reason of each later photo that the
    // library doesn't settle.
    std::string databaseProblem;
    LensDatabase database;

    // Has to be spelled out, because declaring the copy constructor removes the implicit default
    // one. Copying is deleted since two copies would release the same profile twice.
    ChoiceSources() = default;
    ChoiceSources(const ChoiceSources&) = delete;
    ChoiceSources& operator=(const ChoiceSources&) = delete;
    // Also runs when no profile was loaded, so releaseLensProfile has to accept null.
    ~ChoiceSources() { releaseLensProfile(profile); }
};

// Asks the sources in a fixed order: the given profile, the library, then the database. A given
// profile is final: if it doesn't fit the photo, the other two are not asked.
LensChoice chooseLens(ChoiceSources& sources, const PhotoFacts& facts)
{
    if (sources.profile != nullptr) {
        LensChoice choice = choiceFromProfile(*sources.profile, sources.profilePath, facts);
        choice.reason = "given with --profile; " + choice.reason;
        return choice;
    }
    LensChoice fromLibrary = choiceFromLibrary(sources.library, facts);
    // A source without a match means the library named a profile for this photo but could not use
    // it. That answer stands, with its reason, and the database is not asked to override it.
    if (fromLibrary.found || !fromLibrary.source.empty())
        return fromLibrary;
#ifdef _WIN32
    fromLibrary.reason += "; the lens database is left out of the Windows build";
    return fromLibrary;
#else
    // The database is read when the first photo needs it, so a run settled by a profile or the
    // library never pays for it. After a failed read it is replaced by an empty one, so no partly
    // read entries remain.
    if (!sources.databaseRead) {
        sources.databaseRead = true;
        if (!readLensDatabaseFolder(sources.databaseFolder, sources.database, sources.databaseProblem))
            sources.database = LensDatabase();
    }
    // An unreadable database doesn't end the run. The photo keeps the library's "not found"
    // answer, with the database problem added to its reason.
    if (!sources.databaseProblem.empty()) {
        fromLibrary.reason += "; " + sources.databaseProblem;
        return fromLibrary;
    }
    // When both miss, the reason tells what each of them said; when the database matches, its own
    // reason is enough.
    LensChoice fromDatabase = choiceFromDatabase(sources.database, facts);
    if (!fromDatabase.found)
        fromDatabase.reason = fromLibrary.reason + "; " + fromDatabase.reason;
    return fromDatabase;
#endif
}

// Reads only the --profile file, so a bad one ends the run before any photo is opened. With no
// profile path there is nothing to prepare and the result is true.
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
    // rfind with position 0 tests whether the model starts with the make. Make "Acme" with model
    // "Acme 100" prints "Acme 100" and not "Acme Acme 100"; with model "X100" it prints "Acme
    // X100".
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

// Rounded for reading. choiceJson prints the same coefficients with 17 significant digits, enough
// to get the same double back.
std::string coefficientsText(const LensChoice& choice)
{
    char text[256];
    std::snprintf(text, sizeof text, "k1 %.9g, k2 %.9g, k3 %.9g, p1 %g, p2 %g, centre (%g, %g), fisheye radius %g",
                  choice.options.k1, choice.options.k2, choice.options.k3, choice.options.p1, choice.options.p2,
                  choice.options.centreX, choice.options.centreY, choice.options.fisheyeRadius);
    return text;
}

// Returns members without the enclosing braces, because both callers place them inside an object
// of their own after other members.
std::string choiceJson(const LensChoice& choice)
{
    std::string json = "\"found\": " + std::string(choice.found ? "true" : "false");
    json += ", \"source\": " + jsonString(choice.source) + ", \"lens\": " + jsonString(choice.lens);
    json += ", \"reason\": " + jsonString(choice.reason);
    // Eleven numbers of at most 24 characters each and about 130 characters of fixed text stay
    // below 512. Enlarge the buffer when adding members, as snprintf would cut the text off
    // without an error.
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
    // Kept in the order given, each value right after its option, so that correct's parser can
    // read them as they stand.
    std::vector<std::string> rest;
};

// correct's options that take a value, so that the value is not taken for an input.
bool takesValue(const std::string& option)
{
    // Has to keep step with correct's parser. If "--k1" were missing here, "--k1 0.02 a.jpg" would
    // leave 0.02 among the inputs as a photo.
    static const std::set<std::string> options = {
        "--plugins", "--channels", "--tile", "--input-tile", "--inject-fault", "--k1", "--k2", "--k3", "--p1",
        "--p2", "--xc", "--yc", "--fisheye-radius", "--scale", "--width-in-units", "--interp", "--orientation",
        "--expand-top", "--expand-bottom", "--expand-left", "--expand-right", "--expand", "--size-limit",
        "--save-action", "--preview", "--dialog-script", "--focal", "--mode", "--depth", "--size"};
    return options.count(option) != 0;
}

// Starts after the verb and sorts each argument into a known option, an input or rest. It doesn't
// judge what is in rest: the lens verb refuses it, and the batch hands it to correct's parser.
bool splitLensOptions(const std::vector<std::string>& arguments, LensOptions& options, std::string& error)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Advances the loop's own index, so the value is skipped on the next round. argument is a
        // reference bound earlier and still names the option in the message.
        const auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        if (argument == "-o" || argument == "--output") {
            if (!value(options.output))
                return false;
        } else if (argument == "--profile") {
            if (!value(options.profile))
                return false;
        } else if (argument == "--profiles") {
            if (!value(options.profiles))
                return false;
        } else if (argument == "--database") {
            if (!value(options.database))
                return false;
        } else if (argument == "--auto-lens") {
            options.autoLens = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            options.rest.push_back(argument);
            // If the value is missing at the end of the line, the option is passed on alone,
            // without an error from here.
            if (takesValue(argument) && i + 1 < arguments.size())
                options.rest.push_back(arguments[++i]);
        } else {
            options.inputs.push_back(argument);
        }
    }
    if (!options.profile.empty() && options.autoLens) {
        error = "--profile and --auto-lens exclude each other";
        return false;
    }
    return true;
}

// Accepts both kinds of slash on every platform. An empty path has no last character, hence the
// first test.
bool endsWithSeparator(const std::string& path)
{
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// Only reports; no image is written. One unreadable or unmatched photo makes the exit code a
// failure, but the remaining photos are still handled.
int runLensVerb(const std::vector<std::string>& arguments)
{
    LensOptions options;
    std::string error;
    // -o and any option left in rest are refused, since this verb has no use for them. error is
    // empty in those cases, and the usage text is printed in its place.
    if (!splitLensOptions(arguments, options, error) || options.inputs.empty() || !options.output.empty() ||
        !options.rest.empty()) {
        printError(error.empty() ? "usage: maridex lens PHOTO... [--profile FILE.mrd] [--profiles DIR] "
                                   "[--database DIR] [--json]"
                                 : error);
        return exitUsage;
    }
    ChoiceSources sources;
    sources.profilePath = options.profile;
    sources.library = profileLibraryFolder(options.profiles);
    sources.databaseFolder = databaseFolder(options.database);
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
        // False means there is nothing to report on. True with a problem set still yields the
        // photo's facts, so the lens can be looked up.
        if (!readInfoDocument(input, document, problem, error)) {
            printError(input + ": " + error);
            code = exitFailure;
            continue;
        }
        PhotoFacts facts = photoFacts(document);
        if (!problem.empty())
            facts.width = facts.height = 0;   // a stand-in for pixels that could not be read
        const LensChoice choice = chooseLens(sources, facts);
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
int runCorrectBatch(const std::vector<std::string>& arguments)
{
    LensOptions options;
    std::string error;
    if (!splitLensOptions(arguments, options, error)) {
        printError(error);
        return exitUsage;
    }
    if (options.inputs.empty() || options.output.empty() || (options.profile.empty() && !options.autoLens)) {
        printError("usage: maridex correct PHOTO... --profile FILE.mrd | --auto-lens -o OUTDIR [options]");
        return exitUsage;
    }
    // The remaining options are correct's own, read by its parser.
    std::vector<std::string> checked = {"correct", "photo.png", "-o", "corrected.png"};
    // The two file names complete a single-photo command for the parser. Only options are taken
    // from line afterwards, never these names.
    checked.insert(checked.end(), options.rest.begin(), options.rest.end());
    CommandLine line;
    if (!parseCommandLine(checked, line, error)) {
        printError(error);
        return exitUsage;
    }
    // Copies just the settings that may apply to a whole batch. Any difference left between this
    // and line.correction is then a coefficient or centre given by hand, which is refused: --scale
    // is copied and compares equal, --k1 0.02 is not copied and differs. A new batch-wide setting
    // must be copied here too. The result later serves as the base for each photo's options.
    CorrectionOptions lensDefaults;
    lensDefaults.scale = line.correction.scale;
    lensDefaults.interpolation = line.correction.interpolation;
    lensDefaults.expandTop = line.correction.expandTop;
    lensDefaults.expandBottom = line.correction.expandBottom;
    lensDefaults.expandLeft = line.correction.expandLeft;
    lensDefaults.expandRight = line.correction.expandRight;
    if (!(line.correction == lensDefaults)) {
        printError("the lens coefficients and centre come from the profile for each photo; --k1, --k2, --k3, --p1, "
                   "--p2, --xc, --yc and --fisheye-radius are for a single correct");
        return exitUsage;
    }
    if (line.usesDialog() || !line.saveAction.empty() || line.hasFocalLength) {
        printError("--preview, --dialog-script, --focal and --save-action are for a single correct");
        return exitUsage;
    }
    ChoiceSources sources;
    sources.profilePath = options.profile;
    sources.autoLens = options.autoLens;
    sources.library = profileLibraryFolder(options.profiles);
    sources.databaseFolder = databaseFolder(options.database);
    if (!prepareSources(sources, error)) {
        printError(error);
        return exitFailure;
    }
    // Comes after the option and profile checks, so a mistyped command creates no folder.
    // is_directory is asked as well and resets status, which is why an empty status below means
    // that something other than a folder has the name.
    std::error_code status;
    std::filesystem::create_directories(options.output, status);
    if (status || !std::filesystem::is_directory(options.output, status)) {
        printError("cannot create the folder " + options.output + ": " +
                   (status ? status.message() : std::string("a file of that name is in the way")));
        return exitFailure;
    }
    const std::string folder = pluginFolder(line.pluginFolder);
    PluginSet plugins = loadPluginFolder(folder);
    // Only a failure of the folder itself ends the run. A single plug-in that failed to load is
    // passed over here.
    for (const PluginLoadFailure& failure : plugins.failures) {
        if (failure.path == folder) {
            printError(failure.message);
            unloadPlugins(plugins);
            return exitFailure;
        }
    }
    // Shared by all photos, and still needed after the loop to release the plug-ins' state.
    HostServices services;
    services.faults.faults = line.faults;
    FilterRunOptions filterOptions;
    filterOptions.outputTile = line.outputTile;
    filterOptions.inputTile = line.inputTile;
    filterOptions.offerBigDocument = line.bigDocument;
    // Passes the address of the flag, so a stop request that arrives while a filter is running can
    // be noticed.
    filterOptions.cancelRequested = &interruptRequested();
    const StopSignalScope stopSignals;

    const std::size_t count = options.inputs.size();
    std::size_t corrected = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;
    bool cancelled = false;
    // Holds the file names already taken in the output folder. A name stays taken even if its
    // photo fails or is skipped.
    std::set<std::string> written;
    std::string json = "{\"files\": [";
    for (std::size_t index = 0; index < count && !cancelled; ++index) {
        const std::string& input = options.inputs[index];
        const std::string name = std::filesystem::path(input).filename().string();
        // The result keeps the input's file name and extension; only the folder changes.
        const std::string output = (std::filesystem::path(options.output) / name).string();
        std::string place = "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " + input;
        // Assumed until something below says otherwise: a photo with no match sets "skipped", and
        // a non-empty error turns the state into "failed" or "cancelled".
        std::string state = "corrected";
        LensChoice choice;
        Document document;
        // error is shared by the whole run, and text left from the photo before would mark this
        // one as failed.
        error.clear();
        // a/one.jpg and b/one.jpg would both become one.jpg in the output folder, so the second is
        // refused. The chain goes on only while each check passes; a check that fails leaves its
        // message in error, so the branch with no body needs no code.
        if (!written.insert(name).second) {
            error = "an earlier input has the name " + name + "; its result is not overwritten";
        } else if (!checkDistinctOutputs(options.profile.empty()
                                             ? std::vector<NamedFile>{{"the input", input}}
                                             : std::vector<NamedFile>{{"the input", input}, {"the profile", options.profile}},
                                         {{"the output", output}}, error)) {
        } else if (readImageFile(input, document, error) && checkWritable(output, document, error)) {
            choice = chooseLens(sources, photoFacts(document));
            if (!choice.found) {
                // error stays empty here; the explanation is in choice.reason, which is printed
                // and put in the JSON.
                state = "skipped";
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
                // A size limit of 0 is passed when none was given.
                Descriptor descriptor =
                    automationStepDescriptor(lens, line.expandMode, line.hasSizeLimit ? line.sizeLimit : 0);
                // Every photo carries its unit data, so that none is left from the photo before.
                descriptor.items.push_back(integerItem(MX_KEY_UNIT_RESOLUTION_X, choice.unitResolutionX));
                descriptor.items.push_back(integerItem(MX_KEY_UNIT_RESOLUTION_Y, choice.unitResolutionY));
                descriptor.items.push_back(floatItem(MX_KEY_UNIT_PIXEL_SIZE, choice.unitPixelSize));
                platform::AtomicFile file;
                // The output is prepared before the correction, so a target that can't be written
                // is found before the work is done. A failed preparation skips the filter and
                // counts as exitFailure.
                const int code = prepareOutput(output, file, error)
                                     ? playCorrectionStep(services, plugins, descriptor, filterOptions, document,
                                                          nullptr, error)
                                     : exitFailure;
                // Ends the loop after this photo has been reported.
                if (code == exitCancelled)
                    cancelled = true;
                // Correct, write and finish must all succeed, in this order. Success clears error
                // because the state is judged by it below; a failure without a message gets a
                // general one, or the photo would be counted as corrected.
                if (code == exitSuccess && writePreparedImage(file, document, error) && finishOutput(file, error))
                    error.clear();
                else if (error.empty())
                    error = "the correction failed";
            }
        }
        // A cancelled photo is added to failed, while photos not reached are in no count. If the
        // third of five is cancelled after two successes, the totals are 2 corrected, 0 skipped
        // and 1 failed.
        if (state == "corrected" && !error.empty())
            state = cancelled ? "cancelled" : "failed";
        if (state == "corrected") {
            ++corrected;
            if (!options.json)
                std::printf("%s -> %s: %s, %s at %g mm\n", place.c_str(), output.c_str(), choice.source.c_str(),
                            choice.lens.c_str(), choice.focalLength);
        } else if (state == "skipped") {
            ++skipped;
            printError(place + ": skipped: " + choice.reason);
        } else {
            ++failed;
            printError(place + ": " + state + ": " + error);
        }
        // Puts the success line out before messages of the next photo reach stderr, which keeps
        // the order when both streams go to the same place.
        std::fflush(stdout);
        if (options.json) {
            // The loop body has no early exit, so each photo handled adds one object and the comma
            // depends on the index alone. The output path is empty unless the photo was corrected.
            json += std::string(index == 0 ? "" : ",") + "\n  {\"input\": " + jsonString(input) +
                    ", \"output\": " + jsonString(state == "corrected" ? output : std::string()) +
                    ", \"status\": " + jsonString(state) + ", \"error\": " + jsonString(error) + ", " +
                    choiceJson(choice) + "}";
        }
    }
    // Must come before unloadPlugins, because the state is released through the plug-ins that are
    // still loaded.
    for (const auto& plugin : plugins.plugins)
        releasePluginState(services, *plugin);
    unloadPlugins(plugins);
    if (options.json)
        std::printf("%s\n], \"corrected\": %s, \"skipped\": %s, \"failed\": %s}\n", json.c_str(),
                    std::to_string(corrected).c_str(), std::to_string(skipped).c_str(),
                    std::to_string(failed).c_str());
    else if (skipped + failed > 0)
        printError(std::to_string(corrected) + " of " + std::to_string(count) + " photos corrected, " +
                   std::to_string(skipped) + " skipped, " + std::to_string(failed) + " failed");
    // Cancelling takes precedence over the failure code, although the cancelled photo was counted
    // as failed.
    if (cancelled)
        return exitCancelled;
    return skipped + failed > 0 ? exitFailure : exitSuccess;
}

// Tells a batch from a single correct by parsing the arguments on trial; runCorrectBatch parses
// them again. An error found here is dropped, and returning true lets the batch meet and print it.
bool isCorrectBatch(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0] != "correct")
        return false;
    LensOptions options;
    std::string error;
    if (!splitLensOptions(arguments, options, error))
        return true;   // reported by the batch
    if (options.autoLens)
        return true;
    std::error_code status;
    // With --profile, "a.jpg -o out.jpg" is a single correct, while "-o out/", an existing folder
    // or a second photo makes it a batch. Several photos with neither --profile nor --auto-lens
    // are not taken. Passing status keeps is_directory from throwing.
    return !options.profile.empty() &&
           (options.inputs.size() > 1 || endsWithSeparator(options.output) ||
            std::filesystem::is_directory(options.output, status));
}

}  // namespace

bool isLensCommand(const std::vector<std::string>& arguments)
{
    if (arguments.size() >= 2 && arguments[0] == "profile" && arguments[1] == "import")
        return true;
    if (!arguments.empty() && arguments[0] == "lens")
        return true;
    return isCorrectBatch(arguments);
}

// Call only after isLensCommand returned true: the first argument is read without a check for an
// empty list, and whatever is neither "lens" nor "correct" is run as a profile import.
int runLensCommand(const std::vector<std::string>& arguments)
{
    if (arguments[0] == "lens")
        return runLensVerb(arguments);
    if (arguments[0] == "correct")
        return runCorrectBatch(arguments);
    return runProfileImport(arguments);
}

std::string lensCommandHelp()
{
    // A raw string, so its line breaks and indentation are printed exactly as they stand. The
    // defaults it quotes live in the code, such as the width of 4000 in runProfileImport and the
    // variable in databaseFolder, and have to be changed together. On Windows the second literal
    // is joined to this one at compile time.
    return R"(  maridex correct PHOTO... --profile FILE.mrd | --auto-lens -o OUTDIR [--json]
                [--profiles DIR] [--database DIR] [options]
                                       correct each photo with the coefficients for its own
                                       EXIF focal length: from FILE.mrd, or with --auto-lens
                                       from the profile library, else the lens database; a
                                       photo with no focal length or no match is reported and
                                       skipped, the others go on (exit code 1 if any was
                                       skipped or failed); --json prints the summary as JSON.
                                       This form is taken with --auto-lens, several photos, or
                                       an OUTDIR that exists or ends in /
  maridex lens PHOTO... [--profile FILE.mrd] [--profiles DIR] [--database DIR] [--json]
                                       which profile and coefficients each photo gets and why
                                       (make, model, lens model, focal length, crop factor),
                                       or why none fits
  maridex profile import --maker M --lens L -o FILE.mrd [--crop C] [--size WxH]
                [--database DIR]       a zoom profile from all the entries of one lens of the
                                       lens database, converted for photos of WxH pixels
                                       (default 4000 wide) at crop factor C (default the
                                       calibration's); an entry whose fit leaves more than
                                       0.5 px is refused with its figure
                                       The profile library is DIR, else $MARIDEX_PROFILES, else
                                       share/maridex/profiles beside bin/; the lens database
                                       (Debian's liblensfun-data-v1) DIR, else
                                       $MARIDEX_LENS_DATABASE, else /usr/share/lensfun/version_1
)"
#ifdef _WIN32
           R"(                                       The lens database is left out of the Windows
                                       build (it has no XML reader for it): profile import
                                       is not available, and --auto-lens and lens use the
                                       profile library alone
)"
#endif
        ;
}

}  // namespace maridex::editor
