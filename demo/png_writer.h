// Writes an RgbImage as an 8-bit RGB PNG file without ever leaving a partial file under the final
// name: the picture goes to a temporary file in the same folder, which is synced and then renamed.
#pragma once

#include <filesystem>
#include <string>

#include "demo/rgb_image.h"

namespace maridex::demo {

// On failure returns false, removes the temporary file and sets `error` to a message naming the
// file and the cause.
bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string& error);

}  // namespace maridex::demo
