// A synthetic test chart for judging geometric corrections: a grid of straight dark lines over
// colour gradients and fine texture, as an 8-bit RGB document. The lines are box-filtered
// analytically, so their edges are anti-aliased and their centres known to a fraction of a pixel;
// the background never drops below a luminance of 120, so the lines stay clearly darker than
// anything behind them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/files/document.h"

namespace maridex::editor {

struct TestChartStyle {
    double lineSpacing = 100.0;  // wanted spacing; the drawn one fits the lines between the margins
    double lineWidth = 3.0;
    double margin = 40.0;  // distance of the outermost lines from the first and last pixel centre
};

// Centres of the grid lines across an axis of `extent` pixels, in pixel coordinates (pixel centres
// on integers). Empty when the margins leave no room.
std::vector<double> gridLinePositions(std::int32_t extent, const TestChartStyle& style);

// Renders the chart into `document`, which becomes an 8-bit RGB document of that size. False with
// the problem when the size is refused or the memory cannot be had.
bool renderTestChart(Document& document, std::int32_t width, std::int32_t height, std::string& problem,
                     const TestChartStyle& style = {});

}  // namespace maridex::editor
