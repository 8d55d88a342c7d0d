// maridex_resource_script OUTPUT_DIR
//
// Writes the Win32 resource scripts of both plug-ins, OrvikMaridexFilter.rc and
// OrvikMaridexAutomate.rc, and the files they include, from the tables the plug-ins themselves
// are built from:
//   - the plug-in resource and the terminology, id 16000, as the bytes the module's resource
//     directory holds, in custom resource types named by their four character codes, 'PiPL' and
//     'aete' (the resource compiler stores type names in capitals; FindResource compares them
//     without regard to case, so the loader asks for "PiPL" and "aete");
//   - the dialog templates as DIALOGEX resources of their ids, in dialog units and their font;
//   - the camera bitmaps 110 to 113 as 24-bit .bmp files.
// A file is rewritten only when its contents change, so an unchanged table compiles nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "automation/automation_resources.h"
#include "filter/filter_resources.h"
#include "ui/bitmaps.h"
#include "ui/dialog_templates.h"

namespace maridex {

namespace {

namespace fs = std::filesystem;

bool writeIfChanged(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    {
        std::ifstream old(path, std::ios::binary);
        if (old) {
            const std::vector<std::uint8_t> current{std::istreambuf_iterator<char>(old), {}};
            if (current.size() == bytes.size() && std::equal(current.begin(), current.end(), bytes.begin()))
                return true;
        }
    }
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "maridex_resource_script: cannot write %s\n", temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "maridex_resource_script: cannot write %s: %s\n", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// The build does not see into the files a script includes, so the script names a digest of them
// (FNV-1a) and changes with them.
void addToDigest(std::uint64_t& digest, std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t byte : bytes)
        digest = (digest ^ byte) * 0x100000001b3u;
}

std::string digestLine(std::uint64_t digest)
{
    char text[40];
    std::snprintf(text, sizeof text, "// Included files: %016llx\n", static_cast<unsigned long long>(digest));
    return text;
}

bool writeText(const fs::path& path, std::string_view text)
{
    return writeIfChanged(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string fourCCText(MxFourCC code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((code >> shift) & 0xff);
    return text;
}

// A string literal of the resource compiler: quotes doubled, backslashes and line ends escaped;
// other bytes stand as they are (the script's code page is UTF-8).
std::string rcString(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// Forward slashes, which the resource compiler takes on every host.
std::string scriptPath(const fs::path& path)
{
    return rcString(path.generic_string());
}

std::string header(std::string_view what)
{
    return "// " + std::string(what) +
           "\n// Made by maridex_resource_script from the plug-in's own tables; do not edit.\n"
           "#include <windows.h>\n#pragma code_page(65001)\n";
}

bool writeModuleResources(const fs::path& directory, std::string_view stem, const MxResourceDirectory& resources,
                          std::string& script, std::uint64_t& digest)
{
    for (std::uint32_t i = 0; i < resources.count; ++i) {
        const MxResource& resource = resources.resources[i];
        const std::string type = fourCCText(resource.type);
        const fs::path file = directory / (std::string(stem) + "-" + type + "-" + std::to_string(resource.id) + ".bin");
        if (!writeIfChanged(file, {resource.bytes, resource.length}))
            return false;
        addToDigest(digest, {resource.bytes, resource.length});
        script += std::to_string(resource.id) + " " + type + " " + scriptPath(file) + "\n";
    }
    script += "\n";
    return true;
}

std::string controlStatement(const platform::DialogControl& control)
{
    using platform::ControlKind;
    const std::uint32_t styles = control.styles;
    std::string windowClass;
    std::string style;
    switch (control.kind) {
    case ControlKind::defaultButton:
        windowClass = "Button", style = "BS_DEFPUSHBUTTON | WS_TABSTOP";
        break;
    case ControlKind::button:
        windowClass = "Button", style = "BS_PUSHBUTTON | WS_TABSTOP";
        break;
    case ControlKind::bitmapButton:
        windowClass = "Button", style = "BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP";
        break;
    case ControlKind::checkBox:
        windowClass = "Button", style = "BS_AUTOCHECKBOX | WS_TABSTOP";
        if (styles & platform::styleMultiline)
            style += " | BS_MULTILINE";
        break;
    case ControlKind::radioButton:
        // Only the first radio of a group is a tab stop; arrows move within the group.
        windowClass = "Button", style = "BS_AUTORADIOBUTTON";
        if (styles & platform::styleGroup)
            style += " | WS_TABSTOP";
        break;
    case ControlKind::edit:
        windowClass = "Edit", style = "ES_LEFT | WS_BORDER | WS_TABSTOP";
        style += (styles & platform::styleMultiline) ? " | ES_MULTILINE | ES_AUTOVSCROLL" : " | ES_AUTOHSCROLL";
        if (styles & platform::styleReadOnly)
            style += " | ES_READONLY";
        if (styles & platform::styleDigitsOnly)
            style += " | ES_NUMBER";
        break;
    case ControlKind::staticText:
        windowClass = "Static";
        if (styles & platform::styleCentred)
            style = "SS_CENTER";
        else if (styles & platform::styleRight)
            style = "SS_RIGHT";
        else
            style = (styles & platform::styleMultiline) ? "SS_LEFT" : "SS_LEFTNOWORDWRAP";
        break;
    case ControlKind::groupBox:
        windowClass = "Button", style = "BS_GROUPBOX";
        break;
    }
    if (styles & platform::styleGroup)
        style += " | WS_GROUP";
    if (styles & platform::styleDisabled)
        style += " | WS_DISABLED";
    if (styles & platform::styleHidden)
        style += " | NOT WS_VISIBLE";
    // Check marks are no window style: the dialog sets them from the template when it starts.
    return "    CONTROL " + rcString(control.text ? control.text : "") + ", " + std::to_string(control.id) + ", " +
           rcString(windowClass) + ", " + style + ", " + std::to_string(control.x) + ", " + std::to_string(control.y) +
           ", " + std::to_string(control.width) + ", " + std::to_string(control.height) + "\n";
}

std::string dialogStatement(const platform::DialogTemplate& dialog)
{
    std::string text = std::to_string(dialog.id) + " DIALOGEX 0, 0, " + std::to_string(dialog.width) + ", " +
                       std::to_string(dialog.height) + "\n";
    text += "STYLE DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU\n";
    text += "CAPTION " + rcString(dialog.caption ? dialog.caption : "") + "\n";
    text += "FONT " + std::to_string(dialog.fontPoints) + ", " + rcString(dialog.fontName ? dialog.fontName : "") + "\n";
    text += "BEGIN\n";
    for (const platform::DialogControl& control : dialog.controls)
        text += controlStatement(control);
    return text + "END\n\n";
}

void putLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A .bmp file of a square picture given top down in blue, green, red order.
std::vector<std::uint8_t> bitmapFile(std::span<const std::uint8_t> pixels, std::uint32_t side)
{
    const std::uint32_t rowBytes = (side * 3 + 3) / 4 * 4;
    const std::uint32_t imageBytes = rowBytes * side;
    constexpr std::uint32_t headerBytes = 14 + 40;
    std::vector<std::uint8_t> bytes = {'B', 'M'};
    putLittleEndian(bytes, headerBytes + imageBytes, 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, headerBytes, 4);
    putLittleEndian(bytes, 40, 4);
    putLittleEndian(bytes, side, 4);
    putLittleEndian(bytes, side, 4);  // positive: rows bottom up
    putLittleEndian(bytes, 1, 2);
    putLittleEndian(bytes, 24, 2);
    putLittleEndian(bytes, 0, 4);  // no compression
    putLittleEndian(bytes, imageBytes, 4);
    putLittleEndian(bytes, 2835, 4);  // 72 pixels per inch
    putLittleEndian(bytes, 2835, 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, 0, 4);
    for (std::uint32_t row = side; row-- > 0;) {
        const std::uint8_t* line = pixels.data() + static_cast<std::size_t>(row) * side * 3;
        bytes.insert(bytes.end(), line, line + side * 3);
        bytes.resize(bytes.size() + (rowBytes - side * 3), 0);
    }
    return bytes;
}

bool writeBitmaps(const fs::path& directory, std::string& script, std::uint64_t& digest)
{
    constexpr std::int32_t ids[] = {ui::cameraBottomNormalBitmap, ui::cameraLeftNormalBitmap,
                                    ui::cameraRightNormalBitmap, ui::cameraTopNormalBitmap};
    constexpr auto side = static_cast<std::uint32_t>(ui::cameraBitmapSide);
    for (std::int32_t id : ids) {
        const std::vector<std::uint8_t> pixels = ui::cameraBitmapPixels(id);
        if (pixels.size() != std::size_t{side} * side * 3) {
            std::fprintf(stderr, "maridex_resource_script: bitmap %d has no picture\n", id);
            return false;
        }
        const fs::path file = directory / ("camera-" + std::to_string(id) + ".bmp");
        const std::vector<std::uint8_t> bytes = bitmapFile(pixels, side);
        if (!writeIfChanged(file, bytes))
            return false;
        addToDigest(digest, bytes);
        script += std::to_string(id) + " BITMAP " + scriptPath(file) + "\n";
    }
    script += "\n";
    return true;
}

int run(const fs::path& directory)
{
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "maridex_resource_script: cannot make %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }
    const fs::path absolute = fs::absolute(directory);

    std::uint64_t filterDigest = 0xcbf29ce484222325u;
    std::string filter;
    if (!writeModuleResources(absolute, "filter", *filterResources(), filter, filterDigest) ||
        !writeText(absolute / "OrvikMaridexFilter.rc",
                   header("Resources of OrvikMaridexFilter.8bf") + digestLine(filterDigest) + "\n" + filter))
        return 1;

    std::uint64_t automationDigest = 0xcbf29ce484222325u;
    std::string automation;
    if (!writeModuleResources(absolute, "automation", *automation::automationResources(), automation,
                              automationDigest))
        return 1;
    for (const platform::DialogTemplate* dialog : ui::dialogTemplates())
        automation += dialogStatement(*dialog);
    if (!writeBitmaps(absolute, automation, automationDigest) ||
        !writeText(absolute / "OrvikMaridexAutomate.rc",
                   header("Resources of OrvikMaridexAutomate.8li") + digestLine(automationDigest) + "\n" + automation))
        return 1;
    return 0;
}

}  // namespace

}  // namespace maridex

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: maridex_resource_script OUTPUT_DIR\n");
        return 2;
    }
    return maridex::run(argv[1]);
}
