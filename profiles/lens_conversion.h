// The published lens database's distortion entries in our lens model.
//
// The database describes the distortion of a lens as the distorted radius rd of an undistorted
// radius ru, both measured from the image centre in units of half the shorter side of the sensor
// the lens was calibrated on:
//   poly3:  rd = ru·(1 − k1 + k1·ru²)
//   poly5:  rd = ru·(1 + k1·ru² + k2·ru⁴)
//   ptlens: rd = ru·(a·ru³ + b·ru² + c·ru + 1 − a − b − c)
// Ours maps the corrected radius to the source radius too, in units of half the photograph's
// longest side: r_src = (r/scale)·(1 + k1·(r/scale)² + k2·(r/scale)⁴ + k3·(r/scale)⁶). A mapping
// with only odd powers up to the seventh converts exactly; one with even powers (ptlens with a or
// c not 0) is fitted by least squares over the photograph's radius, and the largest difference
// is reported in pixels of the photograph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace maridex {

enum class DatabaseModel : std::int32_t { poly3 = 0, poly5 = 1, ptlens = 2 };

// One distortion entry as the database has it: a, b, c for ptlens; k1 (in a) and k2 (in b)
// for poly3 and poly5.
struct DatabaseDistortion {
    double focal = 0.0;   // millimetres
    DatabaseModel model = DatabaseModel::poly3;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

// rd as a polynomial in ru: terms[n] is the coefficient of ru^(n+1), n = 0 to 4.
struct RadialPolynomial {
    double terms[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
};

RadialPolynomial radialPolynomial(const DatabaseDistortion& distortion);

// The database's own mapping: rd for ru.
double databaseRadius(const RadialPolynomial& polynomial, double ru);

// The database's mapping for `focal` between two entries of one lens, linear in the focal length
// (every model is linear in its coefficients, so this is the coefficients' interpolation).
// `entries` must be ascending by focal length and not empty. A focal length within 1 % outside the
// range takes the nearest entry; further out fails with `error` naming the range.
bool interpolateDistortion(const std::vector<DatabaseDistortion>& entries, double focal,
                           RadialPolynomial& polynomial, std::string& error);

// The calibration sensor and the photograph.
struct ConversionFrame {
    double calibrationCrop = 1.0;     // crop factor of the calibration sensor
    double calibrationAspect = 1.5;   // its longer side over its shorter side
    double photoCrop = 1.0;           // crop factor of the photograph's sensor
    std::int32_t width = 0;           // the photograph in pixels
    std::int32_t height = 0;
};

// Database units per unit of ours: ru = factor · r. The photograph's sides are measured between
// pixel centres (width − 1, height − 1), and sensors are matched through their diagonals.
double databaseUnitsPerOurUnit(const ConversionFrame& frame);

// The largest residual of a fitted entry that a conversion accepts, in pixels.
inline constexpr double largestAcceptedResidual = 0.5;

struct ConvertedDistortion {
    double k1 = 0.0;
    double k2 = 0.0;
    double k3 = 0.0;
    double scale = 1.0;            // the magnification that makes the mapping the database's
    bool exact = false;            // no fit was needed
    double residualPixels = 0.0;   // largest |ours − database| over the photograph's radius
    bool accepted = false;         // exact, or fitted within largestAcceptedResidual
};

// Converts the mapping for the photograph in `frame` (width and height above 1, crops and aspect
// above 0). Always fills the result; `accepted` says whether it may be used.
ConvertedDistortion convertDistortion(const RadialPolynomial& polynomial, const ConversionFrame& frame);

// Our source radius for corrected radius r (our units) under the converted coefficients.
double convertedRadius(const ConvertedDistortion& converted, double r);

}  // namespace maridex
