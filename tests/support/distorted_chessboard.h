// Chessboards photographed through a known lens of our own model: the photograph holds at each
// source position what the flat board holds at the corrected position that the lens maps there,
// so that correcting it with exactly that lens gives the board back with straight rows.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "editor/files/document.h"
#include "engine/lens_model.h"

namespace maridex::editor::test_support {

struct ChessboardShot {
    std::int32_t columns = 9;    // inner corners
    std::int32_t rows = 6;
    double square = 40.0;        // pixels of the corrected picture
    double centreX = 0.0;        // board centre, offset from the picture centre in pixels
    double centreY = 0.0;
    double angle = 0.0;          // radians
    std::int32_t depth = 8;
    double noise = 0.0;          // standard deviation in 8-bit levels
    std::uint32_t seed = 1;
};

// A grey document of the lens's width and height.
Document distortedChessboard(const LensParameters& lens, const ChessboardShot& shot);

// Where the board's inner corners lie in the photograph, row by row.
std::vector<std::pair<double, double>> chessboardCorners(const LensParameters& lens, const ChessboardShot& shot);

// Any flat scene, given as its brightness (0 dark to 1 light) at each corrected position.
using Scene = std::function<double(double x, double y)>;
Document distortedScene(const LensParameters& lens, const Scene& scene, std::int32_t depth, double noise,
                        std::uint32_t seed);

}  // namespace maridex::editor::test_support
