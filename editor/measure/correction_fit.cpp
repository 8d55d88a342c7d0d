// The fit starts from the linear least-squares problem C(r_i) ~ s_i, with s_i = D^-1(r_i) found by
// Newton's method and each row weighted by D'(s_i) so that it approximates the wanted residual
// D(C(r_i)) - r_i to first order. A few Gauss-Newton steps on that residual itself then follow.
// The unknowns are the coefficients of r^3, r^5 and r^7 in C(r) = r + k1 r^3 + k2 r^5 + k3 r^7.
#include "editor/measure/correction_fit.h"
#include "editor/measure/linear_solve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace maridex::editor {

namespace {

constexpr int gridSteps = 160;           // grid points along each side of the picture
constexpr int gaussNewtonSteps = 4;
constexpr int newtonSteps = 40;
constexpr int foldCheckSteps = 256;

using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<Vector3, 3>;

double radialSlope(const RadialCoefficients& c, double r)
{
    const double r2 = r * r;
    return 1.0 + r2 * (3.0 * c.k1 + r2 * (5.0 * c.k2 + r2 * 7.0 * c.k3));
}

// Whether m keeps growing from 0 to `radius`, so that it has one inverse there.
bool growsUpTo(const RadialCoefficients& c, double radius)
{
    for (int step = 0; step <= foldCheckSteps; ++step) {
        if (!(radialSlope(c, radius * step / foldCheckSteps) > 0.0))
            return false;
    }
    return true;
}

// Accumulates the normal equations of weighted rows (basis . delta ~ target).
struct NormalEquations {
    Matrix3 matrix{};
    Vector3 right{};

    void add(const Vector3& basis, double target)
    {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                matrix[i][j] += basis[i] * basis[j];
            right[i] += basis[i] * target;
        }
    }
};

Vector3 oddPowers(double r)
{
    const double r3 = r * r * r;
    return {r3, r3 * r * r, r3 * r * r * r * r};
}

RadialCoefficients fromVector(const Vector3& v)
{
    return {v[0], v[1], v[2]};
}

}  // namespace

double inverseRadialSourceRadius(const RadialCoefficients& c, double radius)
{
    if (!std::isfinite(radius) || radius < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (radius == 0.0)
        return 0.0;
    // m grows while its slope stays positive, so the inverse is below the first radius where
    // m reaches `radius`; find a bracket first and then refine inside it.
    double low = 0.0;
    double high = radius;
    while (radialPolynomial(c, high) < radius) {
        if (!growsUpTo(c, 2.0 * high) || high > 1e6)
            return std::numeric_limits<double>::quiet_NaN();
        low = high;
        high *= 2.0;
    }
    if (!growsUpTo(c, high))
        return std::numeric_limits<double>::quiet_NaN();
    double s = radius;
    if (s < low || s > high)
        s = 0.5 * (low + high);
    for (int step = 0; step < newtonSteps; ++step) {
        const double error = radialPolynomial(c, s) - radius;
        if (error == 0.0)
            break;
        if (error > 0.0)
            high = std::min(high, s);
        else
            low = std::max(low, s);
        double next = s - error / radialSlope(c, s);
        if (next == s)
            break;
        // Keep inside the bracket; bisect when Newton jumps out of it.
        if (!(next > low && next < high))
            next = 0.5 * (low + high);
        s = next;
    }
    return s;
}

CorrectionFit fitCorrection(const RadialCoefficients& lens, const RadialFrame& frame)
{
    CorrectionFit fit;
    if (frame.width < 2 || frame.height < 1 || !(frame.widthInUnits > 0.0))
        return fit;
    // The frame as the lens model sees it: upright, unscaled, without tangential terms.
    LensParameters onFrame = defaultLensParameters();
    onFrame.xc = frame.centreX;
    onFrame.yc = frame.centreY;
    onFrame.widthInUnits = frame.widthInUnits;
    onFrame.width = frame.width;
    onFrame.height = frame.height;
    const double unit = lensFrame(onFrame).u;
    double centreX = 0.0;
    double centreY = 0.0;
    correctedLensCentre(onFrame, centreX, centreY);

    std::vector<double> radii;
    radii.reserve(static_cast<std::size_t>((gridSteps + 1) * (gridSteps + 1)));
    double largestRadius = 0.0;
    for (int j = 0; j <= gridSteps; ++j) {
        const double y = (frame.height - 1.0) * j / gridSteps;
        for (int i = 0; i <= gridSteps; ++i) {
            const double x = (frame.width - 1.0) * i / gridSteps;
            const double r = std::hypot(x - centreX, y - centreY) / unit;
            radii.push_back(r);
            largestRadius = std::max(largestRadius, r);
        }
    }
    if (!std::isfinite(largestRadius) || !growsUpTo(lens, inverseRadialSourceRadius(lens, largestRadius)))
        return fit;

    NormalEquations start;
    for (const double r : radii) {
        const double s = inverseRadialSourceRadius(lens, r);
        if (!std::isfinite(s))
            return fit;
        const double weight = radialSlope(lens, s);
        Vector3 basis = oddPowers(r);
        for (double& b : basis)
            b *= weight;
        start.add(basis, weight * (s - r));
    }
    Vector3 coefficients{};
    if (!solveLinearSystem(start.matrix, start.right, 3, coefficients))
        return fit;

    for (int step = 0; step < gaussNewtonSteps; ++step) {
        NormalEquations equations;
        const RadialCoefficients correction = fromVector(coefficients);
        for (const double r : radii) {
            const double c = radialPolynomial(correction, r);
            Vector3 basis = oddPowers(r);
            const double slope = radialSlope(lens, c);
            for (double& b : basis)
                b *= slope;
            equations.add(basis, r - radialPolynomial(lens, c));
        }
        Vector3 delta{};
        if (!solveLinearSystem(equations.matrix, equations.right, 3, delta))
            break;
        for (int k = 0; k < 3; ++k)
            coefficients[k] += delta[k];
    }

    fit.correction = fromVector(coefficients);
    double sumOfSquares = 0.0;
    for (const double r : radii) {
        const double residual = std::abs(radialPolynomial(lens, radialPolynomial(fit.correction, r)) - r) * unit;
        fit.largestResidual = std::max(fit.largestResidual, residual);
        sumOfSquares += residual * residual;
    }
    fit.rmsResidual = std::sqrt(sumOfSquares / static_cast<double>(radii.size()));
    fit.found = std::isfinite(fit.largestResidual);
    return fit;
}

}  // namespace maridex::editor
