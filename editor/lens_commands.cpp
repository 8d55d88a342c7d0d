#include "editor/lens_commands.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "editor/command_line.h"
#include "platform/atomic_file.h"

#ifndef _WIN32
#include "profiles/database_profile.h"
#endif

namespace maridex::editor {

namespace {

void printError(const std::string& line)
{
    std::fprintf(stderr, "maridex: %s\n", line.c_str());
}

#ifndef _WIN32

bool parseDouble(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    return status == std::errc() && stop == end && !text.empty() && std::isfinite(value);
}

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
    double crop = 0.0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

bool parseImport(const std::vector<std::string>& arguments, ImportOptions& options, std::string& error)
{
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument != "--maker" && argument != "--lens" && argument != "-o" && argument != "--crop" &&
            argument != "--size" && argument != "--database") {
            error = "profile import: unknown argument " + argument;
            return false;
        }
        if (!hasValue) {
            error = argument + " needs a value";
            return false;
        }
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

int runProfileImport(const std::vector<std::string>& arguments)
{
    ImportOptions options;
    std::string error;
    if (!parseImport(arguments, options, error)) {
        printError(error);
        return exitUsage;
    }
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
    const DatabaseLens* lens = options.crop > 0.0 ? nearestCalibration(found, options.crop) : found.front();
    ConversionFrame photo;
    photo.photoCrop = options.crop > 0.0 ? options.crop : lens->cropFactor;
    if (!(photo.photoCrop > 0.0) || !(lens->cropFactor > 0.0)) {
        printError("the lens \"" + lens->model + "\" has no crop factor in the database; give --crop");
        return exitFailure;
    }
    photo.width = options.width;
    photo.height = options.height;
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
        if (entry.converted.exact)
            std::printf("%g mm: %s, exact\n", entry.focal, databaseModelName(entry.model));
        else
            std::printf("%g mm: %s, fitted, largest residual %.3g px\n", entry.focal, databaseModelName(entry.model),
                        entry.converted.residualPixels);
    }
    std::printf("wrote %s: %zu focal lengths of %s %s\n", options.output.c_str(), profile.entries.size(),
                lens->maker.c_str(), lens->model.c_str());
    return exitSuccess;
}

#endif

}  // namespace

bool isLensCommand(const std::vector<std::string>& arguments)
{
    return arguments.size() >= 2 && arguments[0] == "profile" && arguments[1] == "import";
}

int runLensCommand(const std::vector<std::string>& arguments)
{
#ifdef _WIN32
    (void)arguments;
    printError("the lens database is left out of the Windows build; profile import is not available here");
    return exitFailure;
#else
    return runProfileImport(arguments);
#endif
}

std::string lensCommandHelp()
{
    return R"(  maridex profile import --maker M --lens L -o FILE.mrd [--crop C] [--size WxH]
                [--database DIR]       a zoom profile from all the entries of one lens of the
                                       published lens database (DIR, else $MARIDEX_LENS_DATABASE,
                                       else /usr/share/lensfun/version_1), converted for photos
                                       of WxH pixels (default 4000 wide) at crop factor C
                                       (default the calibration's); an entry whose fit leaves
                                       more than 0.5 px is refused with its figure
)"
#ifdef _WIN32
           R"(                                       (left out of the Windows build: it has no
                                       XML reader for the database)
)"
#endif
        ;
}

}  // namespace maridex::editor
