// The way back through the lens model: where a point of the source image lands in the corrected
// image, and the radii within which that inverse exists.
//
// Coordinates and units are the lens model's (engine/lens_model.h): image pixels with x to the
// right and y downwards, pixel centres on integers, and coefficient units of
// u = (Wc - 1) / widthInUnits pixels about the lens centre. Only the radial and fisheye parts are
// inverted; p1 and p2 are ignored on the way back.
//
// Where no inverse exists the result is +infinity (or NaN arising from it); callers handle both
// through strict comparisons.
#pragma once

#include <cstdint>

#include "engine/lens_model.h"

namespace maridex {

// The smallest r >= 0 with f(r) = rho, f the lens model's radialPolynomial, or +infinity when
// there is none (also for a rho that is not finite).
double inverseRadial(const LensParameters& parameters, double rho);

// The smallest real root >= 0 of the derivative of the degree-n polynomial with real
// coefficients c[0..n], or +infinity. For (0, 1, 0, k1, 0, k2, 0, k3) with n = 7 it is the
// radius beyond which the corrected-to-source mapping folds back.
double foldRadius(const double* coefficients, std::int32_t n);

// The inverse of fisheyeRadial: rho unchanged without a fisheye radius R, a tan(rho / a) with
// a = R 2 / pi below R, +infinity from R on.
double inverseFisheyeRadial(const LensParameters& parameters, double rho);

// Maps the source position (x, y) to its position in the corrected image, before canvas
// expansion. Inside the valid circle of radiusLimits and with p1 = p2 = 0,
// mapCorrectedToSource of the result gives back (x, y).
void mapSourceToCorrected(double x, double y, const LensParameters& parameters, double& correctedX,
                          double& correctedY);

// The fold boundary in pixels about the lens centre: sourceLimit is the largest source distance
// that has an inverse, correctedLimit the same boundary in the corrected image. Both are
// +infinity without a fold (sourceLimit is the fisheye radius in pixels when the fisheye step is
// on and k3 > 0).
void radiusLimits(const LensParameters& parameters, double& sourceLimit, double& correctedLimit);

}  // namespace maridex
