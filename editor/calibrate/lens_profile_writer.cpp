/*
 * Builds a lens profile as lines of key and value in memory, then replaces the target file with
 * the whole text in one go. The text and the writing are separate steps, so a caller can hold or
 * show the text and write exactly that.
 */
#include "editor/calibrate/lens_profile_writer.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"

namespace maridex::editor {

namespace {

// The shortest text that reads back to the same double, with '.' whatever the locale.
std::string number(double value)
{
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
    // to_chars adds no terminating zero, hence the string made from the end pointer.
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string headerText(const char* value)
{
    std::string text(value);
    // "Lens #2" becomes "Lens " with its trailing space. A line break left in would start a new
    // line of the profile.
    const std::size_t end = text.find_first_of("#\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

const char* unitWord(std::int32_t unit)
{
    switch (unit) {
    case profileUnitHalfLongestSide: return "halflongestside";
    case profileUnitMillimetre: return "mm";
    case profileUnitPixel: return "pixel";
    default: return "unknown";
    }
}

const char* modelWord(std::int32_t model)
{
    switch (model) {
    case profileModelDistortion: return "distortion";
    case profileModelCorrection: return "correction";
    default: return "unknown";
    }
}

}  // namespace

std::string lensProfileText(const LensProfile& profile)
{
    std::string text = "# MRD lens profile\n";
    // Each key brings its own colon and space.
    const auto line = [&](const char* key, const std::string& value) {
        text += key;
        text += value;
        text += '\n';
    };
    line("camera: ", headerText(profile.camera));
    line("lens: ", headerText(profile.lens));
    line("date: ", headerText(profile.date));
    line("author: ", headerText(profile.author));
    line("model: ", modelWord(profile.model));
    line("unit: ", unitWord(profile.unit));
    // The sensor's pixel size and resolutions are written for millimetre profiles only.
    if (profile.unit == profileUnitMillimetre) {
        line("pixelsize: ", number(profile.pixelsize));
        line("xresolution: ", std::to_string(profile.xresolution));
        line("yresolution: ", std::to_string(profile.yresolution));
    }
    // A blank line goes before each entry, and the entries keep the order they have in the
    // profile.
    for (const LensProfileEntry& entry : profile.entries) {
        text += '\n';
        line("focallength: ", number(entry.focallength));
        line("xc: ", number(entry.xc));
        line("yc: ", number(entry.yc));
        line("k1: ", number(entry.k1));
        line("k2: ", number(entry.k2));
        line("k3: ", number(entry.k3));
        line("p1: ", number(entry.p1));
        line("p2: ", number(entry.p2));
        line("fish_r: ", number(entry.fish_r));
    }
    return text;
}

bool writeLensProfile(const std::string& path, const LensProfile& profile, std::string& error)
{
    return writeLensProfileText(path, lensProfileText(profile), error);
}

bool writeLensProfileText(const std::string& path, const std::string& text, std::string& error)
{
    // The cause is collected apart so that the message can start with the path. On success error
    // is left as it was.
    std::string problem;
    if (!platform::replaceFile(path, text, problem)) {
        error = path + ": cannot be written: " + problem;
        return false;
    }
    return true;
}

}  // namespace maridex::editor
