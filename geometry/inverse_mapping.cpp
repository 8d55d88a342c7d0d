// Inverse of the radial and fisheye steps of the lens model.
//
// Source to corrected, with d the source offset from the lens centre in units and rho = |d|:
//     rho' = inverseFisheyeRadial(rho)
//     r    = smallest r >= 0 with  k3 r^7 + k2 r^5 + k1 r^3 + r - rho' = 0
//     corrected offset = d r / rho, times the scale
// The radial polynomial folds back where its derivative 1 + 3 k1 r^2 + 5 k2 r^4 + 7 k3 r^6
// first vanishes; beyond that radius no source point has an inverse.

#include "geometry/inverse_mapping.h"

#include <cmath>
#include <limits>
#include <vector>

#include "geometry/polynomial_roots.h"

namespace maridex {

namespace {

constexpr double twoOverPi = 0.6366197723675814;
constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

double inverseRadial(const LensParameters& parameters, double rho)
{
    // An infinite constant term leaves the iteration nothing meaningful to find.
    if (!std::isfinite(rho))
        return infinity;

    const Complex coefficients[8] = {
        {-rho, 0.0},          {1.0, 0.0}, {0.0, 0.0}, {parameters.k1, 0.0},
        {0.0, 0.0}, {parameters.k2, 0.0}, {0.0, 0.0}, {parameters.k3, 0.0},
    };
    Complex roots[7];
    solvePolynomialRoots(coefficients, 7, roots);
    return smallestRealRoot(roots, 7);
}

double foldRadius(const double* coefficients, std::int32_t n)
{
    // The derivative of a constant or a line has no root.
    if (n < 2)
        return infinity;

    std::vector<Complex> derivative(static_cast<std::size_t>(n));
    for (std::int32_t i = 1; i <= n; ++i)
        derivative[i - 1] = Complex{i * coefficients[i], 0.0};
    std::vector<Complex> roots(static_cast<std::size_t>(n - 1));
    solvePolynomialRoots(derivative.data(), n - 1, roots.data());
    return smallestRealRoot(roots.data(), n - 1);
}

double inverseFisheyeRadial(const LensParameters& parameters, double rho)
{
    const double radius = parameters.fisheyeRadius;
    if (!(radius > 0.0))
        return rho;
    if (!(rho < radius))
        return infinity;
    const double a = radius * twoOverPi;
    return a * std::tan(rho / a);
}

void mapSourceToCorrected(double x, double y, const LensParameters& parameters, double& correctedX,
                          double& correctedY)
{
    const LensFrame f = lensFrame(parameters);
    const double u = f.u;
    const double mx = f.mx;
    const double my = f.my;
    const double cx = f.cx;
    const double cy = f.cy;

    double dx = (x - mx) / u - cx;
    double dy = (y - my) / u - cy;
    const double rho = std::sqrt(dx * dx + dy * dy);
    if (rho != 0.0) {
        const double r = inverseRadial(parameters, inverseFisheyeRadial(parameters, rho));
        dx *= r / rho;
        dy *= r / rho;
    }

    correctedX = mx + u * parameters.scale * (dx + cx);
    correctedY = my + u * parameters.scale * (dy + cy);
}

void radiusLimits(const LensParameters& parameters, double& sourceLimit, double& correctedLimit)
{
    const double u = lensFrame(parameters).u;
    const double radial[8] = {0.0, 1.0, 0.0, parameters.k1, 0.0, parameters.k2, 0.0, parameters.k3};
    const double fold = foldRadius(radial, 7);

    // Without a fold and with k3 = 0 the Horner form meets infinity times 0.
    double distance = fisheyeRadial(parameters, radialPolynomial(radialCoefficients(parameters), fold));
    if (std::isnan(distance))
        distance = infinity;

    sourceLimit = distance * u;
    correctedLimit = fold * parameters.scale * u;
}

}  // namespace maridex
