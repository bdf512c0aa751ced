#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The power of the bend warp and the sine of the fold warp, evaluated in double
// precision and rounded once to float: within one unit in the last place of the
// library's powf and sinf, and cheap enough to run per unison voice and sample. The
// vector kernel evaluates the same double operations in the same order, so both kernels
// agree to the bit. Each step is written out; keep the two versions in step.
namespace slg4::warpmath
{
// log2(m) = t x (c0 + c1 u + c2 u^2 + c3 u^3), u = t^2, t = (m - 1) / (m + 1): a
// Chebyshev fit for |t| <= 0.1716 (m within [1/sqrt 2, sqrt 2]), error below 3.5e-10.
inline constexpr double kLog2Fit[4] = {
    2.8853900798033365,
    0.96179883880211,
    0.5767151860190234,
    0.43171769745887384,
};
// 2^f = 1 + c1 f + ... + c6 f^6 for |f| <= 1/2: a Chebyshev fit with relative error
// below 5.1e-9, which keeps the rounded power within one unit in the last place.
inline constexpr double kExp2Fit[7] = {
    1.0,
    0.6931471880262288,
    0.24022650760568126,
    0.05550357114219078,
    0.009618082557277852,
    0.0013390863364671234,
    0.0001545316294512069,
};
inline constexpr double kSqrt2 = 1.4142135623730951;
// y + 1.5 x 2^52 + 1023 is y rounded to an integer n, plus the bias: its low bits hold
// n + 1023, the exponent field of 2^n (for n well within +-2^50).
inline constexpr double kRoundBias = 6755399441055744.0 + 1023.0;

// c0 + c1 x + ... + c8 x^8 in Estrin's form (short chains of dependent operations),
// given x^2 and x^4. The vector kernels evaluate it in the same order.
inline double series9 (const double* c, double x, double x2, double x4) noexcept
{
    const double p01 = c[0] + c[1] * x;
    const double p23 = c[2] + c[3] * x;
    const double p45 = c[4] + c[5] * x;
    const double p67 = c[6] + c[7] * x;
    return (p01 + x2 * p23) + x4 * ((p45 + x2 * p67) + x4 * c[8]);
}
// The same for c0 .. c6.
inline double series7 (const double* c, double x, double x2, double x4) noexcept
{
    const double p01 = c[0] + c[1] * x;
    const double p23 = c[2] + c[3] * x;
    const double p45 = c[4] + c[5] * x;
    return (p01 + x2 * p23) + x4 * (p45 + x2 * c[6]);
}
// x^e for x in [0, 1] and e >= 1; x below the smallest normal float gives 0.
inline float powUnit (float x, float e) noexcept
{
    if (! (x >= 1.17549435e-38f))
        return 0.0f;
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    double k = static_cast<double> (static_cast<int32_t> ((bits >> 23) & 0xffu) - 127);
    const uint32_t mantissaBits = (bits & 0x7fffffu) | 0x3f800000u;
    float mantissa;
    std::memcpy (&mantissa, &mantissaBits, sizeof mantissa);
    double m = mantissa;
    if (m > kSqrt2)
    {
        m = m * 0.5;
        k = k + 1.0;
    }
    const double t = (m - 1.0) / (m + 1.0);
    const double u = t * t;
    const double u2 = u * u;
    const double s = (kLog2Fit[0] + kLog2Fit[1] * u) + u2 * (kLog2Fit[2] + kLog2Fit[3] * u);
    const double y = static_cast<double> (e) * (k + t * s);
    if (y < -150.0)
        return 0.0f;
    const double biased = y + kRoundBias;
    const double n = biased - kRoundBias;
    const double f = y - n;
    const double f2 = f * f;
    const double f4 = f2 * f2;
    const double p = series7 (kExp2Fit, f, f2, f4);
    uint64_t scaleBits;
    std::memcpy (&scaleBits, &biased, sizeof scaleBits);
    scaleBits <<= 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return static_cast<float> (p * scale);
}

// pi in two parts (the first with trailing zero bits, so q x kPiHi is exact for the
// quotients met here), 1 / pi, and the Taylor coefficients (-1)^k / (2k + 1)! of sin on
// [-pi/2, pi/2] (the rest of the series below 5e-14).
inline constexpr double kPiHi = 3.1415926534682512;
inline constexpr double kPiLo = 1.2154201013012384e-10;
inline constexpr double kOneOverPi = 0.3183098861837907;
inline constexpr double kSinSeries[9] = {
    1.0,
    -0.16666666666666666,
    0.008333333333333333,
    -0.0001984126984126984,
    2.7557319223985893e-06,
    -2.505210838544172e-08,
    1.6059043836821613e-10,
    -7.647163731819816e-13,
    2.8114572543455206e-15,
};
// Arguments beyond this are left to the library (the fold never gets near it).
inline constexpr float kSinLimit = 1.0e4f;

inline float sinSmall (float x) noexcept
{
    if (! (std::fabs (x) <= kSinLimit))
        return std::sin (x);
    // x = q pi + r, |r| <= pi / 2: sin x = (-1)^q sin r.
    const double xd = x;
    const double q = std::floor (xd * kOneOverPi + 0.5);
    const double r = (xd - q * kPiHi) - q * kPiLo;
    const double w = r * r;
    const double w2 = w * w;
    const double w4 = w2 * w2;
    const double s = r * series9 (kSinSeries, w, w2, w4);
    const bool odd = (static_cast<int64_t> (q) & 1) != 0;
    return static_cast<float> (odd ? -s : s);
}
} // namespace slg4::warpmath
