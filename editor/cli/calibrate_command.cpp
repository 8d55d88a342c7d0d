// The photographs are read one at a time and only their lines are kept, so that many large
// photographs need no more memory than one. Their focal length and camera come from the
// correction filter's camera facts service, as `maridex info` reads them.
#include "editor/cli/calibrate_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "editor/calibrate/chessboard_corners.h"
#include "editor/cli/command_line.h"
#include "editor/calibrate/edge_lines.h"
#include "editor/host/host_services.h"
#include "editor/files/image_files.h"
#include "editor/cli/info_command.h"
#include "editor/cli/terminal.h"
#include "editor/calibrate/lens_profile_writer.h"
#include "editor/measure/line_straightness.h"
#include "editor/host/plugin_loader.h"
#include "profiles/zoom_interpolation.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

namespace {

// Photographs whose focal lengths differ by less than this are one group.
constexpr double focalLengthTolerance = 0.05;

// The widths match the rms and max columns of tableHeader, so a change to either format has to be
// made in both.
std::string figures(const Straightness& s)
{
    char text[64];
    std::snprintf(text, sizeof text, "%8.3f %8.3f", s.rms, s.largest);
    return text;
}

// Zero stands for a focal length that is not known: callers pass value_or(0.0), and the text then
// reads "unknown" instead of "0 mm". %g drops trailing zeros, so 50.0 prints as "50 mm".
std::string focalLengthText(double focalLength)
{
    char text[48];
    if (focalLength > 0.0)
        std::snprintf(text, sizeof text, "%g mm", focalLength);
    else
        std::snprintf(text, sizeof text, "unknown");
    return text;
}

// Adds one row for the photograph and one for each of its lines. The names in photo.lineNames are
// matched to result.lines by position, so both must keep the order in which the lines were found;
// a line beyond the names falls back to "line N", counted from 1.
void appendPhotoLines(std::string& text, const CalibratedPhoto& photo, const PhotoResult& result)
{
    char line[256];
    const std::string file = std::filesystem::path(photo.name).filename().string();
    std::snprintf(line, sizeof line, "  %-28s %6d %s   %s\n", file.c_str(), result.before.points,
                  figures(result.before).c_str(), figures(result.after).c_str());
    text += line;
    for (std::size_t l = 0; l < result.lines.size(); ++l) {
        const LineResult& r = result.lines[l];
        const std::string name = l < photo.lineNames.size() ? photo.lineNames[l] : "line " + std::to_string(l + 1);
        // A rejected line keeps its row and figures and is only marked, so the reader can see how
        // far it was from straight.
        std::snprintf(line, sizeof line, "    %-26s %6d %s   %s%s\n", name.c_str(), r.before.points,
                      figures(r.before).c_str(), figures(r.after).c_str(), r.rejected ? "  (left out)" : "");
        text += line;
    }
}

const char* const tableHeader =
    "  photograph / line             points  before: rms      max   after: rms      max (px)\n";

// Accepts the text only if the number uses up all of it: for "50mm" parsing stops at the "m" and
// the result is false. from_chars also reads "inf" and "nan", which is why isfinite is tested as
// well.
bool parseNumber(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// The options are written only once the whole text has proved valid, so a refused pattern leaves
// the earlier settings as they were.
bool parsePattern(const std::string& text, CalibrationOptions& options, std::string& error)
{
    if (text == "grid") {
        options.pattern = CalibrationPattern::grid;
        return true;
    }
    const std::string prefix = "chessboard:";
    if (text.starts_with(prefix)) {
        const std::string size = text.substr(prefix.size());
        const std::size_t cross = size.find('x');
        int columns = 0;
        int rows = 0;
        if (cross != std::string::npos) {
            const char* first = size.data();
            const auto a = std::from_chars(first, first + cross, columns);
            const auto b = std::from_chars(first + cross + 1, first + size.size(), rows);
            // Both numbers must end exactly where their part ends. For "9x6" the columns end at
            // the "x" and the rows at the end of the text; "9x6x2" is refused because the second
            // number stops at the second "x", and "9x" because it has no digits to read.
            if (a.ec == std::errc() && a.ptr == first + cross && b.ec == std::errc() &&
                b.ptr == first + size.size() && columns >= 3 && rows >= 3 && columns <= 100 && rows <= 100) {
                options.pattern = CalibrationPattern::chessboard;
                options.columns = columns;
                options.rows = rows;
                return true;
            }
        }
        error = "--pattern chessboard:COLSxROWS needs the inner corners per row and column, 3 to 100 each "
                "(chessboard:9x6), not \"" + text + "\"";
        return false;
    }
    error = "--pattern is chessboard:COLSxROWS or grid, not \"" + text + "\"";
    return false;
}

// After parseArguments succeeds, exactly one of output and check is filled, and
// runCalibrateCommand chooses the mode by that alone.
struct Arguments {
    std::vector<std::string> photos;
    std::string output;
    std::string check;
    std::string pluginFolder;
    std::string camera;
    std::string lens;
    // Tells a name typed by the user from none at all; runCalibrate then prefers it to the camera
    // found in the photographs.
    bool cameraGiven = false;
    // Used only for photographs that bring no positive focal length of their own; it does not
    // override theirs.
    std::optional<double> focalLength;
    CalibrationOptions options;
};

// Reads the options in any order and checks how they fit together only after the loop. On false,
// error holds the one message to print and parsed may be half filled.
bool parseArguments(const std::vector<std::string>& arguments, Arguments& parsed, std::string& error)
{
    // Element 0 is the command word itself, so the options and photographs start at 1.
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        std::string argument = arguments[index];
        std::string value;
        bool inlineValue = false;
        if (argument.starts_with("--")) {
            // Only long options are split at "=": "--output=a.mrd" becomes "--output" with the
            // value "a.mrd", while a photograph named "a=b.jpg" stays whole.
            if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
                value = argument.substr(equals + 1);
                argument = argument.substr(0, equals);
                inlineValue = true;
            }
        }
        // Fetches the value of the current option, either from behind "=" or from the next
        // argument. In the second case it moves index on, so that the loop does not take the value
        // for a photograph. An empty value, as in "--lens=", is refused like a missing one.
        const auto take = [&](std::string& into) {
            if (inlineValue) {
                into = value;
            } else if (index + 1 < arguments.size()) {
                into = arguments[++index];
            } else {
                error = argument + " needs a value";
                return false;
            }
            if (into.empty()) {
                error = argument + " needs a value";
                return false;
            }
            return true;
        };
        std::string text;
        if (argument == "-o" || argument == "--output") {
            if (!take(parsed.output))
                return false;
        } else if (argument == "--check") {
            if (!take(parsed.check))
                return false;
        } else if (argument == "--pattern") {
            if (!take(text) || !parsePattern(text, parsed.options, error))
                return false;
        } else if (argument == "--lines") {
            parsed.options.pattern = CalibrationPattern::lines;
        } else if (argument == "--k3") {
            parsed.options.fit.fitK3 = true;
        } else if (argument == "--tangential") {
            parsed.options.fit.fitTangential = true;
        } else if (argument == "--fixed-centre") {
            parsed.options.fit.fitCentre = false;
        } else if (argument == "--focal") {
            double focal = 0.0;
            if (!take(text))
                return false;
            // Written as !(focal > 0.0) so that anything not above zero is refused; zero must not
            // get through, because later code uses it to mean an unknown focal length.
            if (!parseNumber(text, focal) || !(focal > 0.0)) {
                error = "--focal needs a focal length in millimetres above 0, not \"" + text + "\"";
                return false;
            }
            parsed.focalLength = focal;
        } else if (argument == "--camera") {
            if (!take(parsed.camera))
                return false;
            parsed.cameraGiven = true;
        } else if (argument == "--lens") {
            if (!take(parsed.lens))
                return false;
        } else if (argument == "--plugins") {
            if (!take(parsed.pluginFolder))
                return false;
        } else if (argument.starts_with("-") && argument != "-") {
            error = "unknown option for calibrate: " + argument;
            return false;
        } else {
            parsed.photos.push_back(argument);
        }
    }
    if (parsed.photos.empty()) {
        error = "usage: maridex calibrate PHOTO... -o lens.mrd --pattern chessboard:COLSxROWS|grid | --lines";
        return false;
    }
    if (parsed.options.pattern == CalibrationPattern::none) {
        error = "calibrate needs --pattern chessboard:COLSxROWS, --pattern grid or --lines";
        return false;
    }
    // Done after the loop so that the final pattern decides, whatever the order of the options.
    // Only edges of ordinary photographs get a rejection limit here; the lines of a chart keep the
    // default of the fit options.
    if (parsed.options.pattern == CalibrationPattern::lines)
        parsed.options.fit.rejectAbove = edgeRejectionRms;
    for (const std::string& photo : parsed.photos) {
        std::error_code status;
        // Compares the files themselves and not their spelling, so "a.jpg" and "./a.jpg" count as
        // the same. With the error_code overload a profile that does not exist yet gives false
        // instead of an exception, which is the normal case for a new output.
        if (!parsed.output.empty() && std::filesystem::equivalent(photo, parsed.output, status)) {
            error = "the profile " + parsed.output + " would overwrite the photograph " + photo;
            return false;
        }
    }
    // The two are equal when both are missing or both are given, and each case has its own
    // message: check empty means that neither was given, otherwise both were.
    if (parsed.check.empty() == parsed.output.empty()) {
        error = parsed.check.empty() ? "calibrate needs -o lens.mrd for the profile it writes (or --check lens.mrd)"
                                     : "calibrate --check writes nothing: leave out -o";
        return false;
    }
    return true;
}

// Reads every photograph, keeping its lines, focal length and camera.
bool readPhotos(const Arguments& arguments, std::vector<CalibratedPhoto>& photos, std::string& camera)
{
    const std::string folder = pluginFolder(arguments.pluginFolder);
    PluginSet plugins = loadPluginFolder(folder);
    LoadedPlugin* filter = findPluginByEvent(plugins, MX_EVENT_FILTER);
    // Without this filter there is no focal length to group or look up by, so the command stops
    // before it reads a photograph. Every way out from here on has to unload the plug-ins.
    if (filter == nullptr || filter->resources.kind != MX_KIND_FILTER) {
        printError("no filter plug-in for the event 'MdxF' was found in " + folder +
                   "; it reads the photographs' focal lengths");
        unloadPlugins(plugins);
        return false;
    }
    HostServices services;
    bool ok = true;
    for (const std::string& path : arguments.photos) {
        Document document;
        std::string error;
        // A file that cannot be read ends the whole run, unlike a photograph without the pattern,
        // which is kept with its problem. The loop is left with break and not return, so that
        // unloadPlugins below still runs.
        if (!readImageFile(path, document, error)) {
            printError(error);
            ok = false;
            break;
        }
        CameraInfo info;
        if (!readCameraInfo(services, *filter, document, info, error)) {
            printError(path + ": " + error);
            ok = false;
            break;
        }
        std::optional<double> focal = info.focalLength;
        // A stored focal length of zero, or one that is not a number, counts as absent, so that
        // the value from --focal can take its place.
        if (focal && !(*focal > 0.0))
            focal.reset();
        if (!focal)
            focal = arguments.focalLength;
        // The first photograph that names a make or model decides the camera text; later ones are
        // not compared with it. Make and model are joined with a space, and a model alone gets no
        // leading space.
        if (camera.empty() && (info.make || info.model)) {
            camera = info.make.value_or("");
            if (info.model)
                camera += (camera.empty() ? "" : " ") + *info.model;
        }
        // Finding no lines is not an error here: the photograph is added all the same, with the
        // reason in its problem field, and the callers decide what to do with it.
        photos.push_back(findPhotoLines(path, document, focal, arguments.options));
    }
    unloadPlugins(plugins);
    return ok;
}

// The date is in UTC, so near midnight it can differ from the local one. If the time cannot be
// converted the text stays empty.
std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    char text[32] = "";
    if (gmtime_r(&now, &parts) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// Taking the array by reference fixes its size in the type, so a field of another length does not
// compile. Longer text is cut to profileTextLimit bytes, which leaves room for the closing zero.
void copyText(char (&into)[profileTextLimit + 1], const std::string& text)
{
    const std::size_t length = std::min(text.size(), profileTextLimit);
    text.copy(into, length);
    into[length] = '\0';
}

// Owns the profile from readLensProfile until releaseLensProfile, so each early return after the
// null test has to release it first.
int runCheck(const Arguments& arguments)
{
    LensProfile* profile = readLensProfile(arguments.check.c_str());
    if (profile == nullptr) {
        printError(arguments.check + ": no lens profile (it cannot be read, or does not begin with \"# MRD\")");
        return exitFailure;
    }
    // Tested before the photographs are read, so that a profile that cannot be used is refused
    // without that work.
    if (profile->unit == profileUnitMillimetre || profile->unit == profileUnitUnknown) {
        printError(arguments.check + ": only profiles in half-longest-side or pixel units can be checked");
        releaseLensProfile(profile);
        return exitFailure;
    }
    std::vector<CalibratedPhoto> photos;
    std::string camera;
    if (!readPhotos(arguments, photos, camera)) {
        releaseLensProfile(profile);
        return exitFailure;
    }
    std::string text = "Check of " + arguments.check + "\n\n" + tableHeader;
    bool measured = false;
    Straightness allBefore;
    Straightness allAfter;
    double beforeSquares = 0.0;
    double afterSquares = 0.0;
    for (const CalibratedPhoto& photo : photos) {
        if (!photo.problem.empty()) {
            text += "  " + photo.name + ": " + photo.problem + "\n";
            continue;
        }
        // Each photograph gets coefficients for its own focal length, so photographs of different
        // zoom settings can be checked in one run. An unknown focal length is looked up as 0.
        const ProfileSelection selection = interpolateProfile(*profile, photo.focalLength.value_or(0.0));
        if (selection.result != selectionValues) {
            text += "  " + photo.name + ": the profile has no set for the focal length " +
                    focalLengthText(photo.focalLength.value_or(0.0)) + "\n";
            continue;
        }
        const LensProfileEntry& v = selection.values;
        // The values are matched by position and the order differs from that of LensProfileEntry,
        // where the centre comes before k1. Swapped coefficients would still compile, so compare
        // both orders when a field is added.
        const LensEstimate lens{v.k1, v.k2, v.k3, v.p1, v.p2, v.xc, v.yc, v.fish_r};
        CalibrationPhoto one{photo.name, photo.width, photo.height, photo.lines};
        std::vector<PhotoResult> results;
        Straightness before;
        Straightness after;
        std::string problem;
        // Measured one photograph per call, because each has its own lens and because a failure
        // then leaves out only that photograph. The list passed in has one element, so
        // results.front() below is its result.
        if (!measureWithLens({one}, lens, results, before, after, problem)) {
            text += "  " + problem + "\n";
            continue;
        }
        appendPhotoLines(text, photo, results.front());
        measured = true;
        // An rms cannot be averaged directly, so it is turned back into a sum of squares, rms *
        // rms * points, and the root is taken after the loop. With 100 points at 1 px and 300 at 2
        // px the sum is 100 + 1200, and the rms of all 400 is about 1.80 px, not 1.5.
        const auto add = [](Straightness& total, double& squares, const Straightness& photoFigures) {
            total.points += photoFigures.points;
            total.largest = std::max(total.largest, photoFigures.largest);
            squares += photoFigures.rms * photoFigures.rms * photoFigures.points;
        };
        add(allBefore, beforeSquares, before);
        add(allAfter, afterSquares, after);
    }
    releaseLensProfile(profile);
    if (measured) {
        // The lower bound of 1 avoids a division by zero when the measured photographs add up to
        // no points.
        allBefore.rms = std::sqrt(beforeSquares / std::max(allBefore.points, 1));
        allAfter.rms = std::sqrt(afterSquares / std::max(allAfter.points, 1));
        char line[200];
        std::snprintf(line, sizeof line,
                      "\nAll photographs: %d points, rms %.3f px (largest %.3f) before, %.3f px (largest %.3f) after\n",
                      allAfter.points, allBefore.rms, allBefore.largest, allAfter.rms, allAfter.largest);
        text += line;
    }
    // Printed even when nothing could be measured, since the text then holds the reason for each
    // photograph; the failure itself follows on standard error.
    std::fputs(text.c_str(), stdout);
    if (!measured) {
        printError("no photograph could be measured with " + arguments.check);
        return exitFailure;
    }
    return exitSuccess;
}

// The profile is written only if every focal length was fitted and accepted; one refused group
// stops it for all.
int runCalibrate(const Arguments& arguments)
{
    std::vector<CalibratedPhoto> photos;
    std::string camera;
    if (!readPhotos(arguments, photos, camera))
        return exitFailure;
    CalibrationResult result;
    std::string error;
    if (!calibratePhotos(photos, arguments.options, result, error)) {
        printError(error);
        return exitFailure;
    }
    // The report comes before the test of acceptance, so that a refused fit can still be judged by
    // its figures.
    std::fputs(calibrationReportText(result).c_str(), stdout);
    if (!result.accepted()) {
        for (const FocalLengthFit& fit : result.fits) {
            if (!fit.refusal.empty())
                printError("focal length " + focalLengthText(fit.focalLength) + ": " + fit.refusal +
                           "; no profile written");
        }
        return exitFailure;
    }
    const LensProfile profile =
        calibratedProfile(result, arguments.cameraGiven ? arguments.camera : camera, arguments.lens);
    if (!writeLensProfile(arguments.output, profile, error)) {
        printError(error);
        return exitFailure;
    }
    std::printf("\nWrote %s\n", arguments.output.c_str());
    return exitSuccess;
}

}  // namespace

bool CalibrationResult::accepted() const
{
    // all_of is true for an empty range, so without this test a result with no fits would count as
    // accepted.
    if (fits.empty())
        return false;
    return std::all_of(fits.begin(), fits.end(), [](const FocalLengthFit& fit) { return fit.refusal.empty(); });
}

// On success lines and names have the same length and order, which appendPhotoLines depends on. On
// false they may be partly filled, and problem says why; findPhotoLines clears them in that case.
bool findCalibrationLines(const Document& document, const CalibrationOptions& options,
                          std::vector<ObservedLine>& lines, std::vector<std::string>& names, std::string& problem)
{
    lines.clear();
    names.clear();
    if (options.pattern == CalibrationPattern::chessboard) {
        if (!findChessboardLines(document, options.columns, options.rows, lines, problem))
            return false;
        // The names assume that the lines come as all rows followed by all columns: a 9x6 board
        // has 6 rows and then 9 columns, 15 names in all.
        for (std::int32_t r = 0; r < options.rows; ++r)
            names.push_back("row " + std::to_string(r + 1));
        for (std::int32_t c = 0; c < options.columns; ++c)
            names.push_back("column " + std::to_string(c + 1));
        return true;
    }
    if (options.pattern == CalibrationPattern::grid) {
        if (document.mode != ImageMode::grey && document.mode != ImageMode::rgb) {
            problem = "only grey and RGB photographs can be searched for grid lines";
            return false;
        }
        Document grey;
        // Points at the caller's document, so that an 8-bit photograph is traced without a copy;
        // only other depths are converted into grey. Despite its name, that copy keeps the colour
        // mode and all planes.
        const Document* measured = &document;
        if (document.depth != 8) {
            // The line tracer reads 8-bit samples.
            grey = document;
            grey.depth = 8;
            // The buffer is resized for the new depth before setSample writes to it. The cast on
            // the first factor makes the whole product std::size_t, so a large photograph does not
            // overflow 32 bits.
            grey.pixels.assign(static_cast<std::size_t>(document.width) * document.height * document.planes(), 0);
            for (std::int32_t y = 0; y < document.height; ++y)
                for (std::int32_t x = 0; x < document.width; ++x)
                    for (std::int32_t c = 0; c < document.planes(); ++c)
                        grey.setSample(x, y, c, (document.sample(x, y, c) * 255u + 16384u) / 32768u);
            measured = &grey;
        }
        for (const std::vector<LinePoint>& traced : traceStraightLines(*measured)) {
            ObservedLine line;
            for (const LinePoint& p : traced)
                line.push_back({p.x, p.y});
            lines.push_back(std::move(line));
            // The size is read after the push, so the numbering starts at 1.
            names.push_back("line " + std::to_string(lines.size()));
        }
        if (lines.size() < 2) {
            problem = "no grid of dark lines found";
            return false;
        }
        return true;
    }
    if (options.pattern == CalibrationPattern::lines) {
        if (!findEdgeLines(document, {}, lines, problem))
            return false;
        for (std::size_t i = 0; i < lines.size(); ++i)
            names.push_back("edge " + std::to_string(i + 1));
        return true;
    }
    // Reached only for a pattern that none of the branches above handles, such as
    // CalibrationPattern::none.
    problem = "no pattern to look for";
    return false;
}

// Reports failure through the problem field instead of a return value. A photograph with a problem
// has neither lines nor names, so half-found lines cannot get into a fit.
CalibratedPhoto findPhotoLines(const std::string& name, const Document& document, std::optional<double> focalLength,
                               const CalibrationOptions& options)
{
    CalibratedPhoto photo;
    photo.name = name;
    photo.width = document.width;
    photo.height = document.height;
    photo.focalLength = focalLength;
    if (!findCalibrationLines(document, options, photo.lines, photo.lineNames, photo.problem)) {
        photo.lines.clear();
        photo.lineNames.clear();
    }
    return photo;
}

// Returns true once the groups have been fitted, even if some fits are refused; ask
// result.accepted() before using the coefficients. False means that the photographs could not be
// grouped at all.
bool calibratePhotos(const std::vector<CalibratedPhoto>& photos, const CalibrationOptions& options,
                     CalibrationResult& result, std::string& error)
{
    result = CalibrationResult{};
    // Keeps every photograph, the unusable ones too, so that the report can name those left out
    // and the indices in each group stay valid for this list.
    result.photos = photos;
    std::vector<std::size_t> usable;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (photos[i].problem.empty() && !photos[i].lines.empty())
            usable.push_back(i);
    }
    if (usable.empty()) {
        error = "no photograph shows the pattern";
        if (photos.size() == 1)
            error = photos.front().name + ": " + photos.front().problem;
        return false;
    }
    // Either all usable photographs have a focal length or none has. A mixture would put those
    // without one into a group of their own at 0 and the profile would get an entry for it. If
    // none has one, they all form a single group at 0.
    const bool withFocal = photos[usable.front()].focalLength.has_value();
    for (const std::size_t i : usable) {
        if (photos[i].focalLength.has_value() != withFocal) {
            // The message must name a photograph that lacks the value: that is the current one if
            // the first usable one has a focal length, otherwise the first.
            const std::size_t without = withFocal ? i : usable.front();
            error = photos[without].name +
                    " has no focal length in its EXIF data while others have: give it with --focal MM";
            return false;
        }
    }
    // Groups by focal length, ascending.
    std::vector<std::size_t> order = usable;
    // The loop below compares only with the latest group, so equal focal lengths have to be
    // neighbours. The stable sort keeps photographs of the same focal length in the order given.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return photos[a].focalLength.value_or(0.0) < photos[b].focalLength.value_or(0.0);
    });
    for (const std::size_t i : order) {
        const double focal = photos[i].focalLength.value_or(0.0);
        // Measured from the first and smallest focal length of the group, not from the previous
        // photograph, so a group cannot creep upwards: 50.00 and 50.04 share one, while 50.08
        // starts the next because it is 0.08 from 50.00.
        if (result.fits.empty() || !(std::abs(focal - result.fits.back().focalLength) < focalLengthTolerance))
            result.fits.push_back({focal, {}, {}, {}});
        result.fits.back().photos.push_back(i);
    }
    for (FocalLengthFit& group : result.fits) {
        std::vector<CalibrationPhoto> fitted;
        // Filled in the order of group.photos, because the report pairs fit.photos with that list
        // by position.
        for (const std::size_t i : group.photos)
            fitted.push_back({photos[i].name, photos[i].width, photos[i].height, photos[i].lines});
        group.fit = fitPlumbLine(fitted, options.fit);
        group.refusal = fitRefusal(group.fit);
    }
    return true;
}

// Makes one entry per focal length group. It does not look at refusals, so callers test accepted()
// first, as runCalibrate does.
LensProfile calibratedProfile(const CalibrationResult& result, const std::string& camera, const std::string& lens)
{
    LensProfile profile{};
    copyText(profile.camera, camera);
    copyText(profile.lens, lens);
    copyText(profile.date, today());
    copyText(profile.author, "maridex calibrate");
    profile.model = profileModelDistortion;
    profile.unit = profileUnitHalfLongestSide;
    for (const FocalLengthFit& group : result.fits) {
        const LensEstimate& l = group.fit.lens;
        // Filled by position, with the centre ahead of k1, unlike LensEstimate; the order must
        // follow the fields of LensProfileEntry.
        insertEntry(profile, LensProfileEntry{group.focalLength, l.xc, l.yc, l.k1, l.k2, l.k3, l.p1, l.p2, 0.0});
    }
    return profile;
}

std::string calibrationReportText(const CalibrationResult& result)
{
    std::string text;
    char line[256];
    for (const CalibratedPhoto& photo : result.photos) {
        if (!photo.problem.empty())
            text += "Left out " + photo.name + ": " + photo.problem + "\n";
    }
    for (const FocalLengthFit& group : result.fits) {
        const PlumbLineFit& fit = group.fit;
        std::snprintf(line, sizeof line, "\nFocal length %s: %zu photograph%s\n", focalLengthText(group.focalLength).c_str(),
                      group.photos.size(), group.photos.size() == 1 ? "" : "s");
        text += line;
        // Without a fit there are no coefficients or deviations to show, so the group ends with
        // the reason.
        if (!fit.found) {
            text += "  no fit: " + fit.problem + "\n";
            continue;
        }
        const LensEstimate& l = fit.lens;
        const LensEstimate& e = fit.standardError;
        const PlumbLineOptions& o = fit.options;
        // The last field says whether the fit was free to change the value. Those held fixed are
        // still listed, but without a standard error; k1 and k2 are always fitted.
        const struct {
            const char* name;
            double value;
            double error;
            bool fitted;
        } values[] = {{"k1", l.k1, e.k1, true},
                      {"k2", l.k2, e.k2, true},
                      {"k3", l.k3, e.k3, o.fitK3},
                      {"p1", l.p1, e.p1, o.fitTangential},
                      {"p2", l.p2, e.p2, o.fitTangential},
                      {"xc", l.xc, e.xc, o.fitCentre},
                      {"yc", l.yc, e.yc, o.fitCentre}};
        for (const auto& v : values) {
            if (v.fitted)
                std::snprintf(line, sizeof line, "  %s %13.8f +- %.8f\n", v.name, v.value, v.error);
            else
                std::snprintf(line, sizeof line, "  %s %13.8f    (not fitted)\n", v.name, v.value);
            text += line;
        }
        std::snprintf(line, sizeof line, "  all lines: %d points, rms %.3f px (largest %.3f) before, %.3f px (largest %.3f) after\n",
                      fit.after.points, fit.before.rms, fit.before.largest, fit.after.rms, fit.after.largest);
        text += line;
        if (!group.refusal.empty())
            text += "  refused: " + group.refusal + "\n";
        text += tableHeader;
        // Entries of group.photos are indices into result.photos, while fit.photos runs alongside
        // the group itself. The second bound stops the loop if the fit holds fewer results than
        // the group has photographs.
        for (std::size_t k = 0; k < group.photos.size() && k < fit.photos.size(); ++k)
            appendPhotoLines(text, result.photos[group.photos[k]], fit.photos[k]);
    }
    return text;
}

int runCalibrateCommand(const std::vector<std::string>& arguments)
{
    Arguments parsed;
    std::string error;
    // Handled before parseArguments, which would refuse it as an unknown option; it counts only as
    // the first argument after the command.
    if (arguments.size() >= 2 && (arguments[1] == "--help" || arguments[1] == "-h")) {
        std::fputs(calibrateHelpText().c_str(), stdout);
        return exitSuccess;
    }
    if (!parseArguments(arguments, parsed, error)) {
        printError(error);
        return exitUsage;
    }
    // Large photographs can exhaust memory while they are read or searched, so that case ends with
    // a message and a failure code instead of ending the program. Other exceptions pass through.
    try {
        return parsed.check.empty() ? runCalibrate(parsed) : runCheck(parsed);
    } catch (const std::bad_alloc&) {
        printError("not enough memory to calibrate these photographs");
        return exitFailure;
    }
}

std::string calibrateHelpText()
{
    return R"(  maridex calibrate PHOTO... -o lens.mrd --pattern chessboard:COLSxROWS|grid | --lines
                [--k3] [--tangential] [--fixed-centre] [--focal MM] [--camera TEXT]
                [--lens TEXT]
                                       fit a lens profile to photographs of straight lines:
                                       a chessboard's inner corners (COLS x ROWS of them), a
                                       chart of dark grid lines, or with --lines the long
                                       straight edges of ordinary photographs (buildings,
                                       horizons; edges that no lens straightens are left
                                       out). Fits k1, k2 and the lens
                                       centre (--k3 adds k3, --tangential p1 and p2,
                                       --fixed-centre keeps the centre in the middle), one
                                       entry per EXIF focal length (--focal for photographs
                                       without one). Prints the coefficients with their
                                       standard errors and every photograph's and line's
                                       deviation before and after in pixels; a fit that
                                       removes less than it leaves is refused and nothing
                                       is written
  maridex calibrate --check lens.mrd PHOTO... --pattern ...|--lines
                                       how straight the photographs' lines come out when
                                       corrected with that profile
)";
}

}  // namespace maridex::editor
