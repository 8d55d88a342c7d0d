// Fitting a correction to a known radial lens.
//
// The correction filter maps every corrected pixel to a source position. For a lens without
// tangential terms, fisheye step, rescaling or turn, that mapping is radial about the lens centre:
// a point at radius r (in coefficient units, 1 unit = (width - 1) / widthInUnits pixels) is read
// from radius
//
//     m(r) = r * (1 + k1 r^2 + k2 r^4 + k3 r^6).
//
// A picture made by playing the filter with a lens D holds at r what the scene holds at D(r). To
// undo it, a second play with a correction C must read from C(r) with D(C(r)) = r, so C is the
// inverse of D. That inverse is no polynomial of this form, so C is the least-squares fit of
// D(C(r)) - r over a grid of points that covers the picture evenly.
#pragma once

#include <cstdint>

#include "engine/lens_model.h"

namespace maridex::editor {

// Where the picture lies in the lens's units.
struct RadialFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    double centreX = 0.0;  // lens centre offset from the picture centre, in units
    double centreY = 0.0;
    double widthInUnits = 2.0;
};

struct CorrectionFit {
    bool found = false;             // false when the lens folds over inside the picture or the frame is empty
    RadialCoefficients correction;
    double largestResidual = 0.0;   // |D(C(r)) - r| in pixels, over the grid
    double rmsResidual = 0.0;
};

// The radius s with m(s) = radius (m is the lens model's radialPolynomial) for a lens that does
// not fold between 0 and s; NaN otherwise.
double inverseRadialSourceRadius(const RadialCoefficients& coefficients, double radius);

CorrectionFit fitCorrection(const RadialCoefficients& lens, const RadialFrame& frame);

}  // namespace maridex::editor
