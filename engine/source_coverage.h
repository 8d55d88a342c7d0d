// Whether a correction takes anything from the source at all. Coefficients far outside what a
// lens gives (k1 = 1e308, a scale of 1e-300, a centre thousands of widths away) send every
// output pixel outside the source, and the run would write an image of zeros.
#pragma once

#include <cstdint>

#include "engine/lens_model.h"

namespace maridex {

// True when at least one output pixel maps to a position the kernels resample from: within half
// a pixel of the source's border pixel centres, as positionInside judges it. The output is the
// image positions x = firstX to firstX + columns - 1 and y = firstY to firstY + rows - 1;
// `lens` must have its width and height set. The lens centre, the output's centre and corners
// are tried first, so a usable correction is found at once; only a hopeless one is scanned whole.
bool correctionReachesSource(const LensParameters& lens, std::int64_t firstX, std::int64_t firstY,
                             std::int64_t columns, std::int64_t rows);

}  // namespace maridex
