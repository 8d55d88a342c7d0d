// `maridex info`: what a document is (size, mode, depth, channels, resolution) and the camera
// facts (make, model, focal length) as the correction filter extracts them. The filter's camera
// facts service is played in-process exactly as the automation plug-in plays it: the descriptor
// carries the addresses of buffers in this process, built here and never taken from a file or
// the command line, together with an uncorrected preview request that is not set, so that the
// filter answers the user-cancelled code and leaves the document alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "editor/actions/descriptors.h"
#include "editor/files/document.h"
#include "editor/host/host_services.h"
#include "editor/host/plugin_loader.h"

namespace maridex::editor {

struct CommandLine;

struct CameraInfo {
    std::optional<std::string> make;
    std::optional<std::string> model;
    std::optional<double> focalLength;   // millimetres
};

// The largest JPEG or TIFF file whose EXIF data is still reported when its pixels cannot be read.
inline constexpr std::uint64_t largestMetadataFile = std::uint64_t{64} << 20;

// Reads the image file for `info`: its shape and metadata, no pixels (the document's pixels stay
// empty, so that no image is too large to be described). A JPEG or TIFF file whose header cannot
// be read (truncated, raw camera files, a bare EXIF structure) still has its EXIF data reported:
// the document is then a 1 x 1 stand-in whose EXIF block is the whole file, for the filter's
// parser finds the EXIF data inside a JPEG stream or a TIFF structure, and `problem` says why the
// image cannot be read. False with one line in `error` for anything else.
bool readInfoDocument(const std::string& path, Document& document, std::string& problem, std::string& error);

// Plays the filter's camera facts service on the document with `services`; a document without
// pixels is played as a one-pixel stand-in with its mode, depth, channels and metadata. False
// with one line in `error` when the filter refuses the document or fails.
bool readCameraInfo(HostServices& services, LoadedPlugin& filter, Document& document, CameraInfo& camera,
                    std::string& error);

// The report on standard output: lines of "name: value", or one JSON object. Without a document
// (its pixels could not be read) the document's fields are unknown and `problem` says why.
std::string infoText(const std::string& file, const Document* document, const CameraInfo& camera,
                     const std::string& problem);
std::string infoJson(const std::string& file, const Document* document, const CameraInfo& camera,
                     const std::string& problem);

// A JSON string literal of the text: quotes, backslashes and control characters escaped, bytes
// that are not UTF-8 taken as Latin-1.
std::string jsonString(const std::string& text);

// `maridex info IN...`: the report of every file given and every image file of the folders given;
// a file that cannot be read is reported and the others go on.
int runInfoVerb(const CommandLine& commandLine);

}  // namespace maridex::editor
