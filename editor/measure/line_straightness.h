// Measures how straight the dark grid lines of a picture are, from its pixels alone.
//
// Lines are found where they cross the middle of the picture and followed outwards point by
// point; each point is the centroid of the line's darkness below darkLevel across its direction,
// which ignores any background brighter than that. A straight line is fitted to every followed
// line by least squares, and the distances of the points from their fits tell how far the
// picture bends lines that should be straight.
//
// Edge pixels that the line covers only partly count for less than their share, so a centroid
// can sit up to about a tenth of a pixel off, depending on where the line falls between pixel
// centres. Along a line that follows the pixel grid that offset is the same at every point and
// bends nothing; a line at an angle shows it as a ripple.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/files/document.h"

namespace maridex::editor {

struct StraightnessOptions {
    std::int32_t step = 8;            // pixels between measured points along a line
    std::int32_t halfWindow = 6;      // pixels searched on either side of the expected position
    double darkLevel = 100.0;         // luminance below which a pixel counts as part of a line
    std::int32_t longestRun = 9;      // a dark run longer than this across the line is no line
    std::int32_t allowedMisses = 4;   // consecutive unusable points after which a line ends
    std::int32_t minimumPoints = 16;  // lines followed over fewer points are left out
    std::int32_t crossingGuard = 3;   // pixels along the line on either side that must be clear too
    std::int32_t edgeMargin = 4;      // pixels at the picture's border that are not measured
};

struct StraightnessReport {
    std::int32_t horizontalLines = 0;
    std::int32_t verticalLines = 0;
    std::int32_t points = 0;
    double maximumDeviation = 0.0;  // pixels, over every point of every line
    double rmsDeviation = 0.0;      // pixels
};

// Measures an 8-bit grey or RGB document (extra channels are ignored); anything else, or a
// picture smaller than 3 x 3, finds no lines.
StraightnessReport measureStraightness(const Document& document, const StraightnessOptions& options = {});

struct LinePoint {
    double x;
    double y;
};

// The lines that measureStraightness measures, each as its points in image coordinates: the
// horizontal lines first, then the vertical ones.
std::vector<std::vector<LinePoint>> traceStraightLines(const Document& document,
                                                       const StraightnessOptions& options = {});

}  // namespace maridex::editor
