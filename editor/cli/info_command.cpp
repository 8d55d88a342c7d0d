// Playing the filter's camera facts service, reporting a document, and the info command that does
// both for every file given.

#include "editor/cli/info_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/cli/batch_files.h"
#include "editor/cli/command_line.h"
#include "editor/cli/loaded_plugins.h"
#include "editor/cli/terminal.h"
#include "editor/host/filter_host.h"
#include "editor/files/image_files.h"
#include "editor/host/result_messages.h"
#include "platform/regular_file.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

namespace {

constexpr std::size_t factTextBytes = mxExifTextCapacity;

// The requester's side of the service: the filter writes a text with its NUL and a focal length
// only when the document has it, so the buffers start out holding no NUL and a NaN of our own.
constexpr std::uint64_t unwrittenFocalLength = 0x7FFC0DE0C0FFEE01u;

std::string addressText(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

std::optional<std::string> writtenText(const char (&buffer)[factTextBytes])
{
    const void* end = std::memchr(buffer, '\0', factTextBytes);
    if (end == nullptr)
        return std::nullopt;
    return std::string(buffer, static_cast<const char*>(end));
}

std::string numberText(double value)
{
    char text[64];
    const auto [end, status] = std::to_chars(text, text + sizeof text, value);
    return status == std::errc() ? std::string(text, end) : std::string("nan");
}

// A text for a terminal: control characters shown as '?'.
std::string printable(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

// The length of the UTF-8 sequence at `at`, or 0 when it is not one.
std::size_t utf8Sequence(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool holdsJpegOrTiff(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return true;
    return bytes.size() >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
                                 (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42));
}

// The whole file when it is a regular file not larger than the limit; false otherwise.
bool readWholeFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes)
{
    std::string problem;
    std::FILE* file = platform::openRegularFileStream(path.c_str(), problem);
    if (file == nullptr)
        return false;
    bytes.clear();
    std::uint8_t buffer[65536];
    std::size_t count = 0;
    bool fits = true;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes.size() + count > limit) {
            fits = false;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return fits && !failed && !bytes.empty();
}

}  // namespace

bool readInfoDocument(const std::string& path, Document& document, std::string& problem, std::string& error)
{
    problem.clear();
    ReadOptions header;
    header.pixels = false;
    if (readImageFile(path, document, error, header))
        return true;
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, largestMetadataFile, bytes) || !holdsJpegOrTiff(bytes))
        return false;
    Document standIn;
    std::string shapeError;
    if (!shapeDocument(standIn, ImageMode::rgb, 8, 1, 1, 0, shapeError))
        return false;
    standIn.exif = std::move(bytes);
    document = std::move(standIn);
    problem = error;
    error.clear();
    return true;
}

bool readCameraInfo(HostServices& services, LoadedPlugin& filter, Document& document, CameraInfo& camera,
                    std::string& error)
{
    camera = CameraInfo{};
    MxExifFacts facts;
    std::memset(facts.make, 0xFF, sizeof facts.make);
    std::memset(facts.model, 0xFF, sizeof facts.model);
    std::memcpy(&facts.focalLength, &unwrittenFocalLength, sizeof facts.focalLength);
    // A preview request whose `requested` flag is clear: the filter leaves it alone and ends the
    // play as a served request.
    MxPreviewRequest uncorrected{};

    FilterRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = correctionDescriptor(CorrectionOptions{});
    putItem(options.descriptor, textItem(MX_KEY_EXIF_MAKE, addressText(facts.make)));
    putItem(options.descriptor, textItem(MX_KEY_EXIF_MODEL, addressText(facts.model)));
    putItem(options.descriptor, textItem(MX_KEY_EXIF_FOCAL_LENGTH, addressText(&facts.focalLength)));
    putItem(options.descriptor, textItem(MX_KEY_UNCORRECTED_PREVIEW, addressText(&uncorrected)));
    options.playInfo = mxDialogDontDisplay;

    // The filter reads the camera facts from the metadata; a document read without its pixels
    // lends them to a one-pixel stand-in of its kind.
    Document standIn;
    const bool lent = document.pixels.empty();
    if (lent) {
        if (!shapeDocument(standIn, document.mode, document.depth, 1, 1, document.extraChannels, error,
                           document.colourChannels))
            return false;
        standIn.resolution = document.resolution;
        standIn.exif = document.exif;
        standIn.icc = document.icc;
        standIn.sourceFormat = document.sourceFormat;
    }
    FilterRunReport report;
    const std::int16_t result = runFilter(services, filter, lent ? standIn : document, options, report);
    releasePluginState(services, filter);
    if (result != mxUserCancelled) {
        error = "the filter did not serve the camera facts request";
        if (result == mxNoError)
            error += " (it answered 0 instead of -128)";
        else if (!report.message.empty())
            error += ": " + report.message;
        else
            error += ": " + resultSentence(result);
        return false;
    }
    camera.make = writtenText(facts.make);
    camera.model = writtenText(facts.model);
    if (std::memcmp(&facts.focalLength, &unwrittenFocalLength, sizeof facts.focalLength) != 0)
        camera.focalLength = facts.focalLength;
    return true;
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t length = utf8Sequence(text, at); length != 0) {
            out.append(text, at, length);
            at += length;
            continue;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
        ++at;
    }
    return out + "\"";
}

std::string infoText(const std::string& file, const Document* document, const CameraInfo& camera,
                     const std::string& problem)
{
    std::string out;
    const auto line = [&](const char* name, const std::string& value) { out += std::string(name) + ": " + value + "\n"; };
    line("file", printable(file));
    if (document != nullptr) {
        line("size", std::to_string(document->width) + " x " + std::to_string(document->height) + " pixels");
        line("mode", modeName(document->mode));
        line("depth", std::to_string(document->depth) + " bits per channel");
        line("channels", std::to_string(document->planes()) + " (" + std::to_string(document->colourChannels) +
                             " colour, " + std::to_string(document->extraChannels) + " extra)");
        line("resolution", numberText(document->resolution) + " pixels per inch");
    } else {
        line("image", "unknown, " + printable(problem));
    }
    line("camera make", camera.make ? printable(*camera.make) : "none");
    line("camera model", camera.model ? printable(*camera.model) : "none");
    line("focal length", camera.focalLength ? numberText(*camera.focalLength) + " mm" : "none");
    return out;
}

std::string infoJson(const std::string& file, const Document* document, const CameraInfo& camera,
                     const std::string& problem)
{
    const auto number = [](double value) { return std::isfinite(value) ? numberText(value) : std::string("null"); };
    // Cameras pad their make and model with blanks to a fixed length.
    const auto text = [](const std::optional<std::string>& value) {
        if (!value)
            return std::string("null");
        const std::size_t end = value->find_last_not_of(std::string(" \t\r\n\v\f\0", 7));
        return jsonString(end == std::string::npos ? std::string() : value->substr(0, end + 1));
    };
    const auto integer = [&](std::int32_t value) { return document != nullptr ? std::to_string(value) : "null"; };
    std::string out = "{";
    out += "\"file\": " + jsonString(file);
    out += ", \"width\": " + integer(document ? document->width : 0);
    out += ", \"height\": " + integer(document ? document->height : 0);
    out += ", \"mode\": " + (document ? jsonString(modeName(document->mode)) : std::string("null"));
    out += ", \"depth\": " + integer(document ? document->depth : 0);
    out += ", \"channels\": " + integer(document ? document->planes() : 0);
    out += ", \"extraChannels\": " + integer(document ? document->extraChannels : 0);
    out += ", \"resolution\": " + (document ? number(document->resolution) : std::string("null"));
    out += ", \"make\": " + text(camera.make);
    out += ", \"model\": " + text(camera.model);
    // JSON has no infinity or NaN: a focal length of x/0 reads as null.
    out += ", \"focalLength\": " + (camera.focalLength ? number(*camera.focalLength) : std::string("null"));
    if (document == nullptr)
        out += ", \"problem\": " + jsonString(problem);
    return out + "}\n";
}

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

}  // namespace maridex::editor
