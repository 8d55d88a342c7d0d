/*
 * Reads camera and lens facts from a document's EXIF data and turns them into correction
 * coefficients from a given profile, a folder of profiles or the lens database. photoFacts comes
 * first, since the three choice functions all work from its result; the folder search hands its
 * match to the function that handles a single profile. Each returns a LensChoice whose found flag
 * tells whether options holds coefficients and whose reason explains the outcome either way.
 * Unknown facts are empty strings or zeros, which the later steps test for. The database route is
 * built only where _WIN32 is not defined.
 */
#include "editor/cli/photo_lens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "exif/exif_parser.h"
#include "profiles/zoom_interpolation.h"

#ifndef _WIN32
#include "profiles/lens_database.h"
#endif

namespace maridex::editor {

namespace {

constexpr std::uint16_t tagFocal35 = 41989;
constexpr std::uint16_t tagLensModel = 42036;

// Null gives an empty string. Only spaces are cut at the front, so a tab there stays; text made of
// spaces alone comes back empty.
std::string trimmed(const char* text)
{
    std::string value = text != nullptr ? text : "";
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0'))
        value.pop_back();
    const std::size_t start = value.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : value.substr(start);
}

// The format must hold exactly one conversion, for a double. snprintf cuts a result longer than 63
// characters to fit the buffer.
std::string number(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Only the letters A to Z are folded, whatever the locale; other bytes, accented letters among
// them, must match exactly.
bool sameText(const std::string& left, const std::string& right)
{
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(left[i]) != lower(right[i]))
            return false;
    }
    return true;
}

// An empty name matches nothing, so a photo without a lens model cannot be paired with a profile
// by lens.
bool anyNamed(const std::vector<std::string>& names, const std::string& name)
{
    return !name.empty() && std::any_of(names.begin(), names.end(), [&](const std::string& n) { return sameText(n, name); });
}

// A file that cannot be opened gives empty text, which then yields no match keys and so no match.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

PhotoFacts photoFacts(const Document& document)
{
    PhotoFacts facts;
    facts.width = document.width;
    facts.height = document.height;
    // The parser takes its size as a signed 32-bit number, so larger data is not parsed. The early
    // returns still carry the width and height.
    if (document.exif.empty() || document.exif.size() > 0x7fffffffu)
        return facts;
    ExifParser* parser = createExifParser(document.exif.data(), static_cast<std::int32_t>(document.exif.size()), nullptr);
    if (parser == nullptr)
        return facts;
    // Every match overwrites the one before: with makes A and then B in the file, the loop meets B
    // first and ends with A.
    for (const ExifTag* tag = parser->mainTags; tag != nullptr; tag = tag->next) {
        // The lists hold the last entry of the file first; the first entry of a tag wins.
        if (tag->tag == exifTagMake && tagText(tag) != nullptr)
            facts.make = trimmed(tagText(tag));
        else if (tag->tag == exifTagModel && tagText(tag) != nullptr)
            facts.model = trimmed(tagText(tag));
    }
    for (const ExifTag* tag = parser->exifTags; tag != nullptr; tag = tag->next) {
        double value = 0.0;
        // Infinite, NaN, zero and negative values are stored as 0, the mark for unknown, so later
        // code needs to test only for a value above 0.
        if (tag->tag == exifTagFocalLength && tagNumber(tag, 0, &value))
            facts.focalLength = std::isfinite(value) && value > 0.0 ? value : 0.0;
        else if (tag->tag == tagFocal35 && tagNumber(tag, 0, &value))
            facts.focal35 = std::isfinite(value) && value > 0.0 ? value : 0.0;
        else if (tag->tag == tagLensModel && tagText(tag) != nullptr)
            facts.lensModel = trimmed(tagText(tag));
    }
    // The facts hold their own copies of the texts, so they outlive the parser and its tag lists.
    freeExifParser(parser);
    return facts;
}

// Picks out the "#@ key: value" lines. For "#@ lens-model: Wide 20" the colon is at index 13, so
// the key is the 10 characters from index 3 and the value starts at index 15.
ProfileMatchKeys profileMatchKeys(const std::string& text)
{
    ProfileMatchKeys keys;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // After a last line without a newline this lands beyond the end of the text, which ends
        // the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("#@ ", 0) != 0)
            continue;
        // The first colon followed by a space separates key from value, so the value may contain
        // further colons. A line without that pair is skipped.
        const std::size_t colon = line.find(": ", 3);
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(3, colon - 3);
        const std::string value = trimmed(line.substr(colon + 2).c_str());
        if (value.empty())
            continue;
        // A repeated key adds another name, so one profile can serve several cameras or lenses.
        // Unknown keys are ignored.
        if (key == "camera-maker")
            keys.cameraMakers.push_back(value);
        else if (key == "camera-model")
            keys.cameraModels.push_back(value);
        else if (key == "lens-model")
            keys.lensModels.push_back(value);
    }
    return keys;
}

LensChoice choiceFromProfile(const LensProfile& profile, const std::string& path, const PhotoFacts& facts)
{
    LensChoice choice;
    choice.source = path;
    choice.lens = profile.lens;
    choice.focalLength = facts.focalLength;
    // The focal length is passed on even when it is 0 for unknown; the result code decides whether
    // that matters for this profile. The failing cases return with found still false but with
    // source, lens and reason filled in.
    const ProfileSelection selection = interpolateProfile(profile, facts.focalLength);
    switch (selection.result) {
    case selectionValues:
        break;
    case selectionNoEntries:
        choice.reason = "the profile has no focal lengths";
        return choice;
    case selectionFocalLengthNotPositive:
        choice.reason = "the photo has no focal length, and the profile is for a zoom lens";
        return choice;
    case selectionFocalLengthBelowRange:
        // The limit is the end of the profile's range that was missed, giving for example "the
        // focal length 10 mm is below the profile's first, 16 mm".
        choice.reason = number("the focal length %g mm", facts.focalLength) +
                        number(" is below the profile's first, %g mm", selection.limit);
        return choice;
    case selectionFocalLengthAboveRange:
        choice.reason = number("the focal length %g mm", facts.focalLength) +
                        number(" is above the profile's last, %g mm", selection.limit);
        return choice;
    }
    const LensProfileEntry& values = selection.values;
    choice.found = true;
    choice.options.k1 = values.k1;
    choice.options.k2 = values.k2;
    choice.options.k3 = values.k3;
    choice.options.p1 = values.p1;
    choice.options.p2 = values.p2;
    choice.options.centreX = values.xc;
    choice.options.centreY = values.yc;
    choice.options.fisheyeRadius = values.fish_r;
    // Resolution and pixel size are passed on only for a profile in millimetres; for other units
    // they stay 0.
    if (profile.unit == profileUnitMillimetre) {
        choice.unitResolutionX = profile.xresolution;
        choice.unitResolutionY = profile.yresolution;
        choice.unitPixelSize = profile.pixelsize;
    }
    if (profile.entries.size() == 1)
        choice.reason = "the profile's only set";
    else
        choice.reason = number("the profile's sets for %g mm", facts.focalLength);
    return choice;
}

LensChoice choiceFromLibrary(const std::string& folder, const PhotoFacts& facts)
{
    LensChoice none;
    // The answer for no match is prepared first; it leaves out the lens name when the photo has
    // none.
    none.reason = "no profile in " + folder + " names the lens" +
                  (facts.lensModel.empty() ? std::string() : " \"" + facts.lensModel + "\"") + " or the camera \"" +
                  facts.make + " " + facts.model + "\"";
    std::error_code status;
    std::vector<std::filesystem::path> files;
    // The error code keeps the iterator from throwing: a missing folder just gives an empty list
    // and the ordinary "no profile" answer. Subfolders are not searched, and the extension must be
    // in lower case.
    for (std::filesystem::directory_iterator it(folder, status), end; !status && it != end; it.increment(status))
        if (it->path().extension() == ".mrd")
            files.push_back(it->path());
    // Directory order is unspecified, so sorting makes the same file win on every run when several
    // match.
    std::sort(files.begin(), files.end());
    // A profile for the lens comes before one for the camera.
    for (const bool byLens : {true, false}) {
        // Each pass goes through the whole list, so a lens match in z.mrd beats a camera match in
        // a.mrd.
        for (const auto& file : files) {
            const ProfileMatchKeys keys = profileMatchKeys(fileText(file));
            std::string why;
            // The camera pass needs the maker to match only when the profile names one; without a
            // maker key the model is enough.
            if (byLens && anyNamed(keys.lensModels, facts.lensModel)) {
                why = "its lens-model key names \"" + facts.lensModel + "\"";
            } else if (!byLens && anyNamed(keys.cameraModels, facts.model) &&
                       (keys.cameraMakers.empty() || anyNamed(keys.cameraMakers, facts.make))) {
                why = "its camera keys name \"" + facts.make + " " + facts.model + "\"";
            } else {
                continue;
            }
            LensProfile* profile = readLensProfile(file.string().c_str());
            if (profile == nullptr)
                continue;
            // The first matching profile that can be read settles the search, even when it has no
            // set for this focal length: the choice then comes back with found false, and later
            // files are not tried.
            LensChoice choice = choiceFromProfile(*profile, file.string(), facts);
            releaseLensProfile(profile);
            choice.reason = why + "; " + choice.reason;
            return choice;
        }
    }
    return none;
}

#ifndef _WIN32
LensChoice choiceFromDatabase(const LensDatabase& database, const PhotoFacts& facts)
{
    LensChoice choice;
    choice.source = "lens database";
    choice.focalLength = facts.focalLength;
    std::vector<const DatabaseLens*> lenses;
    std::string how;
    if (!facts.lensModel.empty()) {
        lenses = findDatabaseLenses(database, "", facts.lensModel);
        how = "the photo's lens model";
    }
    const DatabaseCamera* camera = findDatabaseCamera(database, facts.make, facts.model);
    // Also reached when the photo names a lens that the database does not have; the camera's mount
    // is then the second try.
    if (lenses.empty() && camera != nullptr && !camera->mount.empty()) {
        // A fixed-lens camera has a mount of its own that one lens has.
        std::vector<const DatabaseLens*> onMount;
        for (const DatabaseLens& lens : database.lenses)
            if (std::find(lens.mounts.begin(), lens.mounts.end(), camera->mount) != lens.mounts.end())
                onMount.push_back(&lens);
        // A lens can have several entries, for instance one calibrated at crop factor 1 and one at
        // 1.5, so entries are compared by model and maker instead of being counted. all_of is true
        // for an empty list, hence the separate test.
        const bool oneLens = !onMount.empty() && std::all_of(onMount.begin(), onMount.end(), [&](const DatabaseLens* l) {
            return sameDatabaseName(l->model, onMount.front()->model) && sameDatabaseName(l->maker, onMount.front()->maker);
        });
        if (oneLens) {
            lenses = onMount;
            how = "the only lens on the camera's mount " + camera->mount;
        }
    }
    if (lenses.empty()) {
        if (!facts.lensModel.empty())
            choice.reason = "the lens \"" + facts.lensModel + "\" is not in the lens database";
        else if (camera == nullptr)
            choice.reason = "the camera \"" + facts.make + " " + facts.model +
                            "\" is not in the lens database and the photo names no lens";
        else
            choice.reason = "the photo names no lens, and the camera's mount " + camera->mount +
                            " has no single lens in the lens database";
        return choice;
    }
    std::string cropFrom;
    // The camera's own entry is preferred. Otherwise the ratio of the two focal lengths serves:
    // 52.5 mm equivalent over 35 mm gives 1.5.
    double crop = 0.0;
    if (camera != nullptr && camera->cropFactor > 0.0) {
        crop = camera->cropFactor;
        cropFrom = "the camera's entry";
    } else if (facts.focal35 > 0.0 && facts.focalLength > 0.0) {
        crop = facts.focal35 / facts.focalLength;
        cropFrom = "the photo's 35 mm equivalent focal length";
    }
    // With no crop factor known, the first entry's value stands in for the search, and the photo
    // is then taken to have the crop factor of the calibration that was picked.
    const DatabaseLens* lens = nearestCalibration(lenses, crop > 0.0 ? crop : lenses.front()->cropFactor);
    if (!(crop > 0.0)) {
        crop = lens->cropFactor;
        cropFrom = "assumed that of the calibration";
    }
    // The maker is put in front only when the model does not already begin with it: maker "Acme"
    // with "Wide 20" or with "Acme Wide 20" gives "Acme Wide 20" both times.
    choice.lens = sameDatabaseName(lens->model.substr(0, lens->maker.size()), lens->maker)
                      ? lens->model
                      : lens->maker + " " + lens->model;
    choice.cropFactor = crop;
    // Written as a negated comparison so that a NaN crop factor is turned away along with zero and
    // negative ones.
    if (facts.width < 2 || facts.height < 2 || !(lens->cropFactor > 0.0)) {
        choice.reason = "the photo or the lens's calibration has no size to convert for";
        return choice;
    }
    RadialPolynomial polynomial;
    std::string error;
    if (!interpolateDistortion(lens->distortions, facts.focalLength, polynomial, error)) {
        choice.reason = error;
        return choice;
    }
    // The frame pairs the calibration's crop factor and aspect ratio with the photo's crop factor
    // and pixel size, as the coefficients have to move from the one to the other.
    const ConversionFrame frame{lens->cropFactor, lens->aspectRatio, crop, facts.width, facts.height};
    const ConvertedDistortion converted = convertDistortion(polynomial, frame);
    // Stored before the acceptance test, so a refused conversion still reports how far off it was.
    choice.residualPixels = converted.residualPixels;
    choice.exact = converted.exact;
    const std::string found = "found by " + how + number(", crop factor %g from ", crop) + cropFrom;
    if (!converted.accepted) {
        choice.reason = found + number("; the fit of our coefficients leaves %.3g px", converted.residualPixels) +
                        number(", more than %g px", largestAcceptedResidual);
        return choice;
    }
    choice.found = true;
    // Only the three radial coefficients come from the database; the other options keep their
    // defaults.
    choice.options.k1 = converted.k1;
    choice.options.k2 = converted.k2;
    choice.options.k3 = converted.k3;
    choice.reason = found + (converted.exact ? std::string("; converted exactly")
                                             : number("; fitted, largest residual %.3g px", converted.residualPixels));
    return choice;
}
#endif

std::string profileLibraryFolder(const std::string& option)
{
    if (!option.empty())
        return option;
    // A variable that is set but empty counts as not set.
    if (const char* variable = std::getenv("MARIDEX_PROFILES"); variable != nullptr && *variable != '\0')
        return variable;
#ifdef _WIN32
    return "share\\maridex\\profiles";
#else
    // The editor sits in bin/; the library in share/maridex/profiles beside bin/.
    std::error_code status;
    // If the link cannot be read, the fallback path is relative to the working directory.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", status);
    if (status)
        return "share/maridex/profiles";
    // The first parent_path drops the program's name and the second drops bin:
    // /opt/maridex/bin/maridex leads to /opt/maridex/share/maridex/profiles.
    return (executable.parent_path().parent_path() / "share" / "maridex" / "profiles").string();
#endif
}

}  // namespace maridex::editor
