/*
 * Rewrites a database distortion entry as coefficients of our radial model for one photograph. An
 * entry first becomes a RadialPolynomial, taken directly or blended between two focal lengths,
 * which brings the three models into one form. convertDistortion then changes the radius unit with
 * the factor from databaseUnitsPerOurUnit, copies the odd powers or fits them with
 * solveLeastSquares, and takes the linear term out as the scale. Last it compares convertedRadius
 * with databaseRadius along the radius to get the residual that decides acceptance.
 */
#include "profiles/lens_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace maridex {

namespace {

// Samples of the radius from the centre to the corner, both included.
constexpr int fitSamples = 2001;
constexpr int fitTerms = 4;   // r, r³, r⁵, r⁷

// Least squares by Householder reflections: the coefficients x minimising |A·x − y| for the
// fitSamples × fitTerms matrix A (column-major). A and y are overwritten.
std::array<double, fitTerms> solveLeastSquares(std::vector<double>& a, std::vector<double>& y)
{
    const int rows = fitSamples;
    for (int column = 0; column < fitTerms; ++column) {
        // The column's own storage serves as the reflection vector, so its final values can be
        // written only after the other columns and y have been reflected.
        double* v = &a[static_cast<std::size_t>(column) * rows];
        double norm = 0.0;
        for (int row = column; row < rows; ++row)
            norm += v[row] * v[row];
        norm = std::sqrt(norm);
        // A column of zeros would make vv zero and the factor below a division by zero. Skipped,
        // it keeps a zero diagonal and its coefficient comes out as 0.
        if (norm == 0.0)
            continue;
        // Alpha takes the sign opposite to the diagonal element, so the subtraction adds
        // magnitudes and loses no digits: an element of 3 with norm 5 gives alpha -5 and becomes
        // 8.
        const double alpha = v[column] > 0.0 ? -norm : norm;
        v[column] -= alpha;
        double vv = 0.0;
        for (int row = column; row < rows; ++row)
            vv += v[row] * v[row];
        const auto reflect = [&](double* target) {
            double dot = 0.0;
            for (int row = column; row < rows; ++row)
                dot += v[row] * target[row];
            const double factor = 2.0 * dot / vv;
            for (int row = column; row < rows; ++row)
                target[row] -= factor * v[row];
        };
        for (int other = column + 1; other < fitTerms; ++other)
            reflect(&a[static_cast<std::size_t>(other) * rows]);
        reflect(y.data());
        // The column now holds alpha on the diagonal and zeros below.
        for (int row = column + 1; row < rows; ++row)
            v[row] = 0.0;
        v[column] = alpha;
    }
    // Back substitution from the last row up: each row needs the coefficients to its right, which
    // are already known.
    std::array<double, fitTerms> x{};
    for (int row = fitTerms - 1; row >= 0; --row) {
        double sum = y[row];
        for (int column = row + 1; column < fitTerms; ++column)
            sum -= a[static_cast<std::size_t>(column) * rows + row] * x[column];
        const double diagonal = a[static_cast<std::size_t>(row) * rows + row];
        x[row] = diagonal != 0.0 ? sum / diagonal : 0.0;
    }
    return x;
}

}  // namespace

RadialPolynomial radialPolynomial(const DatabaseDistortion& distortion)
{
    // Terms a model does not set stay 0, which convertDistortion relies on to recognise an exact
    // conversion. For poly3 and ptlens the terms add up to 1, so radius 1 maps to itself: ptlens
    // with a = 0.01, b = -0.02, c = 0 gives 1.01, 0, -0.02, 0.01, 0.
    RadialPolynomial polynomial;
    double* t = polynomial.terms;
    switch (distortion.model) {
    case DatabaseModel::poly3:
        t[0] = 1.0 - distortion.a;
        t[2] = distortion.a;
        break;
    case DatabaseModel::poly5:
        t[0] = 1.0;
        t[2] = distortion.a;
        t[4] = distortion.b;
        break;
    case DatabaseModel::ptlens:
        t[0] = 1.0 - distortion.a - distortion.b - distortion.c;
        t[1] = distortion.c;
        t[2] = distortion.b;
        t[3] = distortion.a;
        break;
    }
    return polynomial;
}

double databaseRadius(const RadialPolynomial& polynomial, double ru)
{
    const double* t = polynomial.terms;
    return ru * (t[0] + ru * (t[1] + ru * (t[2] + ru * (t[3] + ru * t[4]))));
}

bool interpolateDistortion(const std::vector<DatabaseDistortion>& entries, double focal,
                           RadialPolynomial& polynomial, std::string& error)
{
    // Written as a negated comparison so that a NaN focal length is refused as well.
    if (entries.empty() || !(focal > 0.0)) {
        error = entries.empty() ? "the lens has no distortion entries" : "the photograph has no focal length";
        return false;
    }
    const double first = entries.front().focal;
    const double last = entries.back().focal;
    // Entries from 18 to 55 mm accept about 17.82 to 55.55 mm; the two checks below then clamp to
    // the end entries without extrapolating.
    if (focal < first * 0.99 || focal > last * 1.01) {
        char text[160];
        std::snprintf(text, sizeof text, "the focal length %g mm is outside the database's %g to %g mm", focal,
                      first, last);
        error = text;
        return false;
    }
    if (focal <= first) {
        polynomial = radialPolynomial(entries.front());
        return true;
    }
    if (focal >= last) {
        polynomial = radialPolynomial(entries.back());
        return true;
    }
    // Here the focal length lies strictly between the first and last entries, so there are at
    // least two, the search ends inside the list, and low.focal < focal <= high.focal keeps the
    // division for t away from zero.
    std::size_t upper = 1;
    while (entries[upper].focal < focal)
        ++upper;
    const DatabaseDistortion& high = entries[upper];
    const DatabaseDistortion& low = entries[upper - 1];
    const RadialPolynomial highTerms = radialPolynomial(high);
    const RadialPolynomial lowTerms = radialPolynomial(low);
    // t is the weight of the lower entry, as in our own zoom profiles.
    const double t = (high.focal - focal) / (high.focal - low.focal);
    // At 22 mm between entries at 20 and 30 mm, t is 0.8: four fifths of the lower entry. Blending
    // polynomial terms also works when the two entries use different models.
    for (int n = 0; n < 5; ++n)
        polynomial.terms[n] = (1.0 - t) * highTerms.terms[n] + t * lowTerms.terms[n];
    return true;
}

double databaseUnitsPerOurUnit(const ConversionFrame& frame)
{
    const double longer = static_cast<double>(std::max(frame.width, frame.height)) - 1.0;
    const double shorter = static_cast<double>(std::min(frame.width, frame.height)) - 1.0;
    // Our unit is half the longer side; the photograph's half diagonal in our units is
    // hypot(longer, shorter)/longer. The calibration sensor's half diagonal is
    // √(aspect² + 1) of its units, scaled by the ratio of the crops.
    const double diagonal = std::hypot(longer, shorter);
    // For 6001 x 4001 pixels, aspect 1.5 and equal crops this is 0.832 · 1 · 1.803 = 1.5, half the
    // longer side in halves of the shorter. A photograph at crop 1.5 with a calibration at crop 1
    // gives 1.0, for it covers less of the calibrated field.
    return longer / diagonal * (frame.calibrationCrop / frame.photoCrop) *
           std::sqrt(frame.calibrationAspect * frame.calibrationAspect + 1.0);
}

double convertedRadius(const ConvertedDistortion& converted, double r)
{
    const double x = r / converted.scale;
    const double x2 = x * x;
    return x * (1.0 + x2 * (converted.k1 + x2 * (converted.k2 + x2 * converted.k3)));
}

ConvertedDistortion convertDistortion(const RadialPolynomial& polynomial, const ConversionFrame& frame)
{
    ConvertedDistortion result;
    const double f = databaseUnitsPerOurUnit(frame);
    const double longer = static_cast<double>(std::max(frame.width, frame.height)) - 1.0;
    const double shorter = static_cast<double>(std::min(frame.width, frame.height)) - 1.0;
    const double pixelsPerUnit = longer / 2.0;
    const double corner = std::hypot(longer, shorter) / longer;   // our units

    // In our units r_src = Σ terms[n]·f^n·r^(n+1).
    double ours[5];
    double power = 1.0;
    for (int n = 0; n < 5; ++n) {
        ours[n] = polynomial.terms[n] * power;
        power *= f;
    }
    double alpha[fitTerms] = {ours[0], ours[2], ours[4], 0.0};   // r, r³, r⁵, r⁷
    // The r² and r⁴ terms have no place in our model; unless both are exactly zero, all four odd
    // coefficients come from the fit.
    result.exact = ours[1] == 0.0 && ours[3] == 0.0;
    if (!result.exact) {
        // Fit in t = r/corner so that the columns are of like size.
        std::vector<double> a(static_cast<std::size_t>(fitSamples) * fitTerms);
        std::vector<double> y(fitSamples);
        for (int i = 0; i < fitSamples; ++i) {
            const double t = static_cast<double>(i) / (fitSamples - 1);
            const double t2 = t * t;
            a[i] = t;
            a[fitSamples + i] = t * t2;
            a[2 * fitSamples + i] = t * t2 * t2;
            a[3 * fitSamples + i] = t * t2 * t2 * t2;
            // The source radius in units of the corner radius, matching t, so both sides of the
            // fit run over about 0 to 1.
            y[i] = databaseRadius(polynomial, f * t * corner) / f / corner;
        }
        const std::array<double, fitTerms> beta = solveLeastSquares(a, y);
        // Undoes the substitution t = r/corner: the term in r^m is divided by corner^(m-1), one
        // power being taken up by y, which was divided by corner too.
        const double corner2 = corner * corner;
        alpha[0] = beta[0];
        alpha[1] = beta[1] / corner2;
        alpha[2] = beta[2] / (corner2 * corner2);
        alpha[3] = beta[3] / (corner2 * corner2 * corner2);
    }
    // r_src = α1·r + α3·r³ + α5·r⁵ + α7·r⁷ = (r/σ)·(1 + k1·(r/σ)² + …) with σ = 1/α1.
    const double scale = 1.0 / alpha[0];
    // A poly3 entry with a = 0.01 at f = 1.5 has alpha 0.99 and 0.0225, so scale is 1.0101 and k1
    // is 0.0225 · 1.0306 = 0.0232.
    result.scale = scale;
    result.k1 = alpha[1] * scale * scale * scale;
    result.k2 = alpha[2] * std::pow(scale, 5.0);
    result.k3 = alpha[3] * std::pow(scale, 7.0);

    double largest = 0.0;
    for (int i = 0; i < fitSamples; ++i) {
        const double r = corner * static_cast<double>(i) / (fitSamples - 1);
        const double difference = std::fabs(convertedRadius(result, r) - databaseRadius(polynomial, f * r) / f);
        if (!(difference <= largest))
            largest = difference;   // also takes NaN
    }
    // One unit is half the longer side: at 6001 pixels a difference of 0.0001 is 0.3 px and
    // passes, 0.0002 is 0.6 px and does not.
    result.residualPixels = largest * pixelsPerUnit;
    // A zero or negative linear term shows up as an infinite or negative scale and is refused
    // here, for exact conversions too; only the residual limit is waived for them.
    result.accepted = std::isfinite(scale) && scale > 0.0 && std::isfinite(result.k1) && std::isfinite(result.k2) &&
                      std::isfinite(result.k3) && std::isfinite(result.residualPixels) &&
                      (result.exact || result.residualPixels <= largestAcceptedResidual);
    return result;
}

}  // namespace maridex
