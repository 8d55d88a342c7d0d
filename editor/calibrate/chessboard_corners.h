// Finding the inner corners of a chessboard in a photograph, as rows and columns of points that
// are straight lines in the world. The corners are found by OpenCV and refined to a fraction of a
// pixel there; the document's pixels are handed over as 8-bit luminance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/files/document.h"
#include "editor/calibrate/plumb_line_fit.h"

namespace maridex::editor {

// Finds `columns` x `rows` inner corners. On success `lines` holds the rows of corners, top
// first, then the columns; false when the board is not found or the document cannot be read
// (a grey, RGB or CMYK document of 8 or 16 bits is needed).
bool findChessboardLines(const Document& document, std::int32_t columns, std::int32_t rows,
                         std::vector<ObservedLine>& lines, std::string& problem);

// The luminance of a grey, RGB or CMYK document of 8 or 16 bits, 0 to 255, row by row; empty for
// any other document.
std::vector<float> documentLuminance(const Document& document);

}  // namespace maridex::editor
