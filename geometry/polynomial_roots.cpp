// Laguerre's iteration with deflation by synthetic division.
//
// For P of degree n at x, with G = P'/P and H = G^2 - P''/P, one step is
//     x <- x - n / (G +- sqrt((n - 1)(nH - G^2)))
// taking the sign that gives the larger denominator. Powers of x are exact repeated products, so
// that every target takes the same path through the iteration.

#include "geometry/polynomial_roots.h"

#include <limits>
#include <vector>

namespace maridex {

namespace {

constexpr Complex complexNaN{std::numeric_limits<double>::quiet_NaN(), 0.0};
constexpr std::int32_t maximumIterations = 20;
constexpr double rootTolerance = 1e-14;
constexpr double realTolerance = 0.00001;

// One root of the degree-n polynomial p (n >= 2, p[n] != 0).
Complex laguerreRoot(const std::vector<Complex>& p, std::int32_t n, std::vector<Complex>& powers)
{
    Complex x{42.0, 0.0};
    Complex step{-0.0001, 0.0};
    Complex previous = complexNaN;
    const double degree = n;

    for (std::int32_t iteration = 0; iteration < maximumIterations; ++iteration) {
        powers[0] = Complex{1.0, 0.0};
        for (std::int32_t i = 1; i <= n; ++i)
            powers[i] = powers[i - 1] * x;

        Complex value{0.0, 0.0};
        for (std::int32_t i = 0; i <= n; ++i)
            value = value + p[i] * powers[i];
        Complex first{0.0, 0.0};
        for (std::int32_t i = 1; i <= n; ++i)
            first = first + static_cast<double>(i) * (p[i] * powers[i - 1]);
        Complex second{0.0, 0.0};
        for (std::int32_t i = 0; i <= n - 2; ++i)
            second = second + static_cast<double>((i + 1) * (i + 2)) * (p[i + 2] * powers[i]);

        if (modulus(value) < rootTolerance)
            break;

        // A flat spot: nudge x by the last step and look again.
        if (first == Complex{0.0, 0.0} && second == Complex{0.0, 0.0}) {
            x = x - step;
            continue;
        }

        const Complex g = first / value;
        const Complex h = g * g - second / value;
        const Complex s = squareRoot((degree - 1.0) * (degree * h - g * g));
        const Complex plus = g + s;
        const Complex minus = g - s;
        const Complex denominator = modulus(plus) >= modulus(minus) ? plus : minus;
        step = Complex{degree, 0.0} / denominator;
        if (std::isnan(step.re) || std::isnan(step.im))
            break;

        x = x - step;
        if (!std::isnan(previous.re) && x == previous)
            break;
        previous = x;
    }
    return x;
}

}  // namespace

void solvePolynomialRoots(const Complex* coefficients, std::int32_t n, Complex* roots)
{
    if (n < 1)
        return;

    const std::size_t count = static_cast<std::size_t>(n) + 1;
    std::vector<Complex> p(coefficients, coefficients + count);
    std::vector<Complex> powers(count);

    while (n > 1) {
        if (p[n] == Complex{0.0, 0.0}) {
            roots[n - 1] = complexNaN;
            --n;
            continue;
        }

        const Complex x = laguerreRoot(p, n, powers);
        roots[n - 1] = x;

        // Divide out (z - x); the remainder is dropped.
        for (std::int32_t k = n - 1; k >= 1; --k)
            p[k] = p[k] + p[k + 1] * x;
        for (std::int32_t i = 0; i < n; ++i)
            p[i] = p[i + 1];
        p[n] = Complex{0.0, 0.0};
        --n;
    }
    roots[0] = -p[0] / p[1];
}

double smallestRealRoot(const Complex* roots, std::int32_t count)
{
    double best = std::numeric_limits<double>::infinity();
    for (std::int32_t i = 0; i < count; ++i) {
        const Complex root = roots[i];
        if (root.im < realTolerance && root.im > -realTolerance && root.re < best && root.re >= 0.0)
            best = root.re;
    }
    return best;
}

}  // namespace maridex
