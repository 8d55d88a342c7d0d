// Camera facts from the document's EXIF block: the make and model from IFD0 and the focal length
// from the EXIF directory, fetched through the editor's property suite, parsed, checked and
// written into the requester's destinations.
#pragma once

#include <cstdint>

#include "exif/exif_parser.h"
#include "host/api/mx_filter.h"
#include "host/api/mx_events.h"
#include "host/suite_cache.h"

namespace maridex {

// Texts are written with their terminating NUL and hold at most 255 characters: the requester's
// buffers of MxExifFacts.
inline constexpr std::uint32_t cameraTextCapacity = mxExifTextCapacity;

// Where the facts go; a null destination is skipped. Only written facts change.
struct CameraFactDestinations {
    char* make;            // cameraTextCapacity bytes
    char* model;           // cameraTextCapacity bytes
    double* focalLength;   // millimetres
};

// Shows one message to the user (the text is shown as it is, not as a format).
using CameraFactsMessage = void (*)(const char* text);

// Fetches the 'EXIF' property, parses it keeping Make, Model and FocalLength, and writes the
// facts. The parser is left in *exifData for the caller to free, except after an invalid block,
// where it is freed here and *exifData is null. Leaves -108 in *result when the handle cannot be
// locked or the parser cannot be made; a property suite that cannot be had is thrown (HostCode).
// No EXIF property, or a host error asking for it, leaves everything untouched.
void readCameraFacts(MxFilterRecord* record, SuiteCache& suites, const CameraFactDestinations& destinations,
                     ExifParser** exifData, CameraFactsMessage showMessage, std::int16_t* result);

}  // namespace maridex
