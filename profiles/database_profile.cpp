/*
 * Turns the distortion entries of one lens into coefficient sets for a photograph's size and crop,
 * and writes them out as profile text. convertDatabaseLens comes first: it passes each entry
 * through radialPolynomial and convertDistortion and gathers the results in a DatabaseProfile.
 * databaseProfileText then formats that profile without converting anything again. The profile
 * points at the lens instead of copying it, so the lens must stay alive and in place until the
 * text is made.
 */
#include "profiles/database_profile.h"

#include <charconv>
#include <cstdio>

namespace maridex {

namespace {

std::string printed(const char* format, double value)
{
    // The format must hold exactly one conversion for a double; output past 63 characters would be
    // cut.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Header texts end at the first character the profile reader would take as a line end or
// comment.
std::string headerText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '#' || c == '\r' || c == '\n')
            break;
        out.push_back(c);
    }
    return out;
}

// The shortest text that reads back as the same double.
std::string exactNumber(double value)
{
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so to_chars cannot run out of room. It ignores the locale and writes no closing zero, hence
    // the length from result.ptr.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool startsWithName(const std::string& text, const std::string& prefix)
{
    // The space is required so that "ABCD 50mm" does not start with the name "ABC", while "Abc
    // 50mm" does, ASCII case being ignored.
    if (prefix.empty() || text.size() <= prefix.size() || text[prefix.size()] != ' ')
        return false;
    return sameDatabaseName(text.substr(0, prefix.size()), prefix);
}

}  // namespace

const char* databaseModelName(DatabaseModel model)
{
    switch (model) {
    case DatabaseModel::poly3: return "poly3";
    case DatabaseModel::poly5: return "poly5";
    case DatabaseModel::ptlens: return "ptlens";
    }
    return "?";
}

bool convertDatabaseLens(const DatabaseLens& lens, const ConversionFrame& photo, DatabaseProfile& profile,
                         std::string& error)
{
    profile = DatabaseProfile();
    profile.lens = &lens;
    profile.frame = photo;
    // Replaces whatever calibration values the caller left in photo, before the first conversion
    // reads them.
    profile.frame.calibrationCrop = lens.cropFactor;
    profile.frame.calibrationAspect = lens.aspectRatio;
    std::string refused;
    for (const DatabaseDistortion& distortion : lens.distortions) {
        DatabaseProfileEntry entry;
        entry.focal = distortion.focal;
        entry.model = distortion.model;
        entry.converted = convertDistortion(radialPolynomial(distortion), profile.frame);
        if (!entry.converted.accepted) {
            if (!refused.empty())
                refused += ", ";
            refused += printed("%g mm", distortion.focal) + printed(" (%.3g px)", entry.converted.residualPixels);
        }
        // A refused entry is kept too, so after false the profile still holds every entry with its
        // residual.
        profile.entries.push_back(entry);
    }
    if (!refused.empty()) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", largestAcceptedResidual);
        error = "the fit of our coefficients to the database leaves more than " + std::string(limit) +
                " px at " + refused;
        return false;
    }
    return true;
}

std::string databaseProfileText(const DatabaseProfile& profile)
{
    const DatabaseLens& lens = *profile.lens;
    const ConversionFrame& frame = profile.frame;
    std::string text = "# MRD lens profile converted from the published lens database\n";
    // The maker goes in front unless the model already carries it: with maker "Abc", "50mm"
    // becomes "Abc 50mm" and "ABC 50mm" stays as it is.
    const bool named = lens.maker.empty() || startsWithName(lens.model, lens.maker);
    text += "lens: " + headerText(named ? lens.model : lens.maker + " " + lens.model) + "\n";
    text += "author: maridex profile import\n";
    text += "model: distortion\n";
    text += "unit: halflongestside\n";
    text += "#@ lens-maker: " + headerText(lens.maker) + "\n";
    text += "#@ lens-model: " + headerText(lens.model) + "\n";
    for (const std::string& mount : lens.mounts)
        text += "#@ lens-mount: " + headerText(mount) + "\n";
    text += printed("#@ crop-factor: %g\n", frame.photoCrop);
    text += "# Converted for photographs of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
            printed(" pixels at crop %g", frame.photoCrop) + printed(" from a calibration at crop %g", lens.cropFactor) +
            printed(", aspect %.6g.\n", lens.aspectRatio);
    text += "# Each set maps like the database's entry magnified by its scale; the canvas fit takes that up.\n";
    for (const DatabaseProfileEntry& entry : profile.entries) {
        const ConvertedDistortion& c = entry.converted;
        text += "\n";
        // The scale is written in this comment line alone; k1 to k3 below are coefficients of
        // powers of r/scale.
        text += std::string("# ") + databaseModelName(entry.model) +
                (c.exact ? ", exact" : printed(", fitted, largest residual %.3g px", c.residualPixels)) +
                ", scale " + exactNumber(c.scale) + "\n";
        text += "focallength: " + exactNumber(entry.focal) + "\n";
        text += "k1: " + exactNumber(c.k1) + "\n";
        text += "k2: " + exactNumber(c.k2) + "\n";
        text += "k3: " + exactNumber(c.k3) + "\n";
    }
    return text;
}

}  // namespace maridex
