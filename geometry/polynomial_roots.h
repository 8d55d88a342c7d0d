// All complex roots of a polynomial with complex coefficients, and the choice of the one root the
// inverse lens mapping needs.
//
// A polynomial of degree n is n + 1 coefficients, index i holding the coefficient of z^i
// (constant term first). Numerical trouble is never reported: it shows as NaN roots, which the
// root choice passes over.
#pragma once

#include <cstdint>

#include "geometry/complex.h"

namespace maridex {

// Laguerre's method with deflation: each root is iterated from 42 (at most 20 steps, stopping
// when |P(x)| < 1e-14), stored, and divided out; the last comes from the linear factor that
// remains. roots[n - 1] is the first root found, roots[0] the last. A vanishing leading
// coefficient puts NaN + 0i in its slot and the rest is solved at the lower degree. The
// coefficients are left unchanged. Nothing is written when n < 1.
void solvePolynomialRoots(const Complex* coefficients, std::int32_t n, Complex* roots);

// The smallest real part >= 0 among the roots whose imaginary part lies strictly between
// -0.00001 and 0.00001; the first of equal ones; +infinity when none qualifies.
double smallestRealRoot(const Complex* roots, std::int32_t count);

}  // namespace maridex
