// The output options that a run's outputs do not take: --quality and --subsampling are for JPEG
// files, --compression for PNG, --tiff-compression for TIFF. Such an option is no error (a batch
// may write several formats), but the user is told once per run instead of it going unnoticed.
#pragma once

#include <string>
#include <vector>

#include "editor/files/image_files.h"

namespace maridex::editor {

// One line for standard error for each format whose options were given and that is not the
// format of every output (each in the format outputFormat gives it), naming the first output of
// another format: "--quality applies to JPEG output; 'out.png' is a PNG file, so it is not used".
std::vector<std::string> unusedOutputOptions(const WriteOptions& options, const std::vector<std::string>& outputs);

}  // namespace maridex::editor
