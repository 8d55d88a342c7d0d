// A synthetic test chart for judging geometric corrections: a grid of straight dark lines over
// colour gradients and fine texture. The lines are box-filtered analytically, so their edges are
// anti-aliased and their centres known to a fraction of a pixel; the background never drops below
// a luminance of 120, so the lines stay clearly darker than anything behind them.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/rgb_image.h"

namespace maridex::demo {

struct TestChartStyle {
    double lineSpacing = 100.0;  // wanted spacing; the drawn one fits the lines between the margins
    double lineWidth = 3.0;
    double margin = 40.0;  // distance of the outermost lines from the first and last pixel centre
};

// Centres of the grid lines across an axis of `extent` pixels, in pixel coordinates (pixel centres
// on integers). Empty when the margins leave no room.
std::vector<double> gridLinePositions(std::int32_t extent, const TestChartStyle& style);

RgbImage renderTestChart(std::int32_t width, std::int32_t height, const TestChartStyle& style = {});

}  // namespace maridex::demo
