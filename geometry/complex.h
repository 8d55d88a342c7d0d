// A complex number of two doubles with the arithmetic the root solver needs.
//
// Every operation is written out in plain double arithmetic (no library complex type), so that
// the solver takes the same path on every target: the modulus is sqrt(re^2 + im^2), division is
// Smith's scaled form, and a zero divisor gives NaN parts.
#pragma once

#include <cmath>
#include <cstdint>

namespace maridex {

struct Complex {
    double re;
    double im;
};

inline Complex operator+(Complex a, Complex b)
{
    return {a.re + b.re, a.im + b.im};
}

inline Complex operator-(Complex a, Complex b)
{
    return {a.re - b.re, a.im - b.im};
}

inline Complex operator-(Complex a)
{
    return {-a.re, -a.im};
}

inline Complex operator*(Complex a, Complex b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

inline Complex operator*(double a, Complex b)
{
    return {a * b.re, a * b.im};
}

inline Complex operator/(Complex a, Complex b)
{
    // Smith: divide through by the larger part of b so that its square cannot overflow. With
    // b = 0 the ratio is 0/0 and every part of the result is NaN.
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        const double ratio = b.im / b.re;
        const double denominator = b.re + b.im * ratio;
        return {(a.re + a.im * ratio) / denominator, (a.im - a.re * ratio) / denominator};
    }
    const double ratio = b.re / b.im;
    const double denominator = b.re * ratio + b.im;
    return {(a.re * ratio + a.im) / denominator, (a.im * ratio - a.re) / denominator};
}

inline bool operator==(Complex a, Complex b)
{
    return a.re == b.re && a.im == b.im;
}

inline double modulus(Complex z)
{
    return std::sqrt(z.re * z.re + z.im * z.im);
}

// The principal square root: real part >= 0, imaginary part with the sign of z's.
inline Complex squareRoot(Complex z)
{
    if (z.re == 0.0 && z.im == 0.0)
        return {0.0, z.im};
    const double m = modulus(z);
    if (z.re >= 0.0) {
        const double t = std::sqrt((m + z.re) * 0.5);
        return {t, z.im / (2.0 * t)};
    }
    const double t = std::sqrt((m - z.re) * 0.5);
    return {std::fabs(z.im) / (2.0 * t), std::copysign(t, z.im)};
}

// z to a non-negative integer exponent by repeated multiplication; z^0 is exactly 1.
inline Complex power(Complex z, std::int32_t exponent)
{
    Complex result{1.0, 0.0};
    for (std::int32_t i = 0; i < exponent; ++i)
        result = result * z;
    return result;
}

}  // namespace maridex
