// Long straight edges of ordinary photographs (buildings, horizons, door frames) as lines for the
// plumb-line fit.
//
// Edges are found with OpenCV's Canny detector on the smoothed luminance, linked into chains of
// edge pixels, and the chains cut where they turn, so that what is left bends no more than a lens
// bends a straight line. Each chain point is moved across the edge to the peak of the gradient,
// to a fraction of a pixel. Pieces that lie on one straight line, say both sides of a lamp post
// in front of a roof edge, are joined into one line. Which of these lines really are straight in
// the world the fit decides: it leaves out those that no lens straightens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/files/document.h"
#include "editor/calibrate/plumb_line_fit.h"

namespace maridex::editor {

struct EdgeLineOptions {
    double minimumLength = 0.125;   // of the photograph's longer side
    double bendAllowed = 0.02;      // the most a piece may bow, as a share of its length
    double lowThreshold = 20.0;     // Canny hysteresis, on the gradient of 8-bit luminance
    double highThreshold = 60.0;
    std::int32_t spacing = 3;       // pixels between the points kept along an edge
};

// The lines found, longest first. False with `problem` when none is long enough or the document
// cannot be read (grey, RGB or CMYK of 8 or 16 bits).
bool findEdgeLines(const Document& document, const EdgeLineOptions& options, std::vector<ObservedLine>& lines,
                   std::string& problem);

}  // namespace maridex::editor
