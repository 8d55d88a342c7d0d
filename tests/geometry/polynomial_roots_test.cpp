// The root solver on polynomials with known roots, its degenerate inputs, and the root choice.

#include "geometry/polynomial_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace maridex {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

std::vector<Complex> solve(const std::vector<Complex>& coefficients)
{
    const auto degree = static_cast<std::int32_t>(coefficients.size()) - 1;
    std::vector<Complex> roots(static_cast<std::size_t>(degree), Complex{-7.0, -7.0});
    solvePolynomialRoots(coefficients.data(), degree, roots.data());
    return roots;
}

// True when every expected root is matched by a distinct found root within the tolerance.
bool sameRoots(std::vector<Complex> found, const std::vector<Complex>& expected, double tolerance)
{
    for (const Complex root : expected) {
        const auto match = std::find_if(found.begin(), found.end(),
                                        [&](Complex candidate) { return modulus(candidate - root) < tolerance; });
        if (match == found.end())
            return false;
        found.erase(match);
    }
    return found.empty();
}

TEST(PolynomialRoots, FindsRealAndComplexRoots)
{
    // (z - 1)(z - 2)(z - 3) = z^3 - 6z^2 + 11z - 6
    const std::vector<Complex> cubic{{-6, 0}, {11, 0}, {-6, 0}, {1, 0}};
    const std::vector<Complex> copy = cubic;
    std::vector<Complex> roots = solve(cubic);
    EXPECT_TRUE(sameRoots(roots, {{1, 0}, {2, 0}, {3, 0}}, 1e-12));
    // The first root comes from the start value 42 and lands in the top slot.
    EXPECT_NEAR(roots[2].re, 3.0, 1e-12);
    for (std::size_t i = 0; i < cubic.size(); ++i)
        EXPECT_TRUE(cubic[i] == copy[i]);

    // z^4 + 1: the four eighth roots of unity off the axes.
    const double h = std::sqrt(0.5);
    roots = solve({{1, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}});
    EXPECT_TRUE(sameRoots(roots, {{h, h}, {h, -h}, {-h, h}, {-h, -h}}, 1e-10));

    // Complex coefficients: (z - i)(z - 2 + i) = z^2 + (-2)z + (1 + 2i)
    roots = solve({{1, 2}, {-2, 0}, {1, 0}});
    EXPECT_TRUE(sameRoots(roots, {{0, 1}, {2, -1}}, 1e-12));
}

TEST(PolynomialRoots, NudgesOffAFlatStart)
{
    // (z - 42)^3 + 1 is flat at the start value: P' = P'' = 0 there.
    const std::vector<Complex> shifted{{-74087, 0}, {5292, 0}, {-126, 0}, {1, 0}};
    const double s = std::sqrt(3.0) / 2;
    EXPECT_TRUE(sameRoots(solve(shifted), {{41, 0}, {42.5, s}, {42.5, -s}}, 1e-9));
}

TEST(PolynomialRoots, VanishingLeadingCoefficientsLowerTheDegree)
{
    // 0 z^4 + 0 z^3 + (z - 1)(z + 2)
    std::vector<Complex> roots = solve({{-2, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 0}});
    for (const std::size_t slot : {3, 2}) {
        EXPECT_TRUE(std::isnan(roots[slot].re));
        EXPECT_EQ(roots[slot].im, 0.0);
    }
    roots.resize(2);
    EXPECT_TRUE(sameRoots(roots, {{1, 0}, {-2, 0}}, 1e-12));

    // All but the constant zero: the last linear factor divides by zero.
    roots = solve({{3, 0}, {0, 0}, {0, 0}});
    EXPECT_TRUE(std::isnan(roots[1].re));
    EXPECT_TRUE(std::isnan(roots[0].re) && std::isnan(roots[0].im));

    // Degree 1 alone: -p0 / p1.
    roots = solve({{3, 1}, {1, -1}});
    EXPECT_NEAR(roots[0].re, -1.0, 1e-15);
    EXPECT_NEAR(roots[0].im, -2.0, 1e-15);

    // A degree below 1 writes nothing.
    Complex untouched{5, 5};
    const Complex constant{1, 0};
    solvePolynomialRoots(&constant, 0, &untouched);
    EXPECT_TRUE(untouched == (Complex{5, 5}));
}

TEST(PolynomialRoots, SmallestRealRootChoice)
{
    struct Case {
        const char* what;
        std::vector<Complex> roots;
        double expected;
    };
    const std::vector<Case> cases{
        {"smallest non-negative", {{2.5, 0}, {-1, 0}, {0.5, 0}, {1.5, 0}}, 0.5},
        {"imaginary part within the tolerance", {{3, 0}, {1, 0.0000099}, {2, -0.0000099}}, 1},
        {"imaginary part at the tolerance is complex", {{3, 0}, {1, 0.00001}, {2, -0.00001}}, 3},
        {"NaN parts are passed over", {{nan, 0}, {0.25, nan}, {4, 0}}, 4},
        {"zero qualifies", {{1, 0}, {0, 0}}, 0},
        {"only negative or complex roots", {{-1, 0}, {1, 1}}, infinity},
        {"no roots", {}, infinity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(smallestRealRoot(c.roots.data(), static_cast<std::int32_t>(c.roots.size())), c.expected);
    }

    // Equal real parts keep the first: +0 before -0 stays +0.
    const Complex zeros[2] = {{0.0, 0}, {-0.0, 0}};
    EXPECT_FALSE(std::signbit(smallestRealRoot(zeros, 2)));
    const Complex reversed[2] = {{-0.0, 0}, {0.0, 0}};
    EXPECT_TRUE(std::signbit(smallestRealRoot(reversed, 2)));
}

TEST(ComplexNumbers, SquareRootIsPrincipal)
{
    struct Case {
        Complex z;
        Complex root;
    };
    for (const Case& c : {Case{{4, 0}, {2, 0}}, Case{{-4, 0}, {0, 2}}, Case{{-4, -0.0}, {0, -2}},
                          Case{{0, 2}, {1, 1}}, Case{{0, -2}, {1, -1}}, Case{{-3, 4}, {1, 2}},
                          Case{{0, 0}, {0, 0}}}) {
        const Complex root = squareRoot(c.z);
        EXPECT_NEAR(root.re, c.root.re, 1e-15);
        EXPECT_NEAR(root.im, c.root.im, 1e-15);
    }
    EXPECT_TRUE(power(Complex{nan, nan}, 0) == (Complex{1, 0}));
    const Complex cube = power(Complex{1, 1}, 3);
    EXPECT_TRUE(cube == (Complex{-2, 2}));
    const Complex quotient = Complex{1, 2} / Complex{3, -4};
    EXPECT_NEAR(quotient.re, -0.2, 1e-16);
    EXPECT_NEAR(quotient.im, 0.4, 1e-16);
}

}  // namespace
}  // namespace maridex
