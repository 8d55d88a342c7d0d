// The property suite: document properties that plug-ins ask for by signature and key. It answers
// for the target document of the active host services: '8BIM' 'docW' and 'docH' as simple
// properties, and '8BIM' 'EXIF' as a new handle that the caller disposes of, holding the EXIF
// block as the source file gave it (or, when HostServices::exifAsJpegStream is set, a small JPEG
// stream carrying it in an APP1 segment). A document without EXIF answers with no handle.
#pragma once

#include <cstdint>
#include <vector>

#include "host/api/mx_suites.h"

namespace maridex::editor {

// The answer to a signature, key or index the suite does not know, and to a call without a
// target document.
inline constexpr std::int32_t propertyUnknown = mxBadParameters;

// The procedure table; its procedures reach the active host services.
const MxPropertySuite1* propertySuite();

// The block wrapped as a JPEG stream: start of image, a JFIF APP0, the APP1 with "Exif\0\0" and
// the TIFF structure, end of image. Empty when the block does not fit one segment.
std::vector<std::uint8_t> exifAsJpegStream(const std::vector<std::uint8_t>& exif);

}  // namespace maridex::editor
