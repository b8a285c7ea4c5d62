// Deterministic arithmetic of the asset tool.
#include "tools/assetgen/AssetMath.h"

#include <cmath>

namespace assetgen
{

namespace
{
// Taylor series on [-pi/4, pi/4]; plain multiplies and adds only, so the result is the same wherever
// IEEE doubles are (the build does not contract into fused multiply-adds under -std=c++17).
double SinSeries(double x)
{
    // Each term comes from the one before: it is multiplied by -x² / ((2n)(2n+1)), so nine steps
    // reach x^19/19!. At |x| ≤ pi/4 the first term left out, x^21/21!, is about 1e-22, far below
    // the rounding of a double.
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 9; ++n)
    {
        term = -term * x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

double CosSeries(double x)
{
    // This uses the same recurrence with (2n-1)(2n), so the last term added is x^18/18!.
    const double x2 = x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 9; ++n)
    {
        term = -term * x2 / ((2.0 * n - 1.0) * (2.0 * n));
        sum += term;
    }
    return sum;
}
} // namespace

double Sin(double radians)
{
    // Quadrant by rounding to the nearest multiple of pi/2, then the series on the remainder.
    const double halfPi = kPi / 2.0;
    // Rounding to the nearest multiple of pi/2 keeps r within [-pi/4, pi/4], where the series
    // hold. For example, radians = 2.0 gives 1.273 + 0.5, so q = 1 and r ≈ 0.429; quadrant 1 then
    // returns CosSeries(0.429) ≈ 0.909, which is sin 2.
    const double q = std::floor(radians / halfPi + 0.5);
    const double r = radians - q * halfPi;
    // C++ % keeps the sign of the dividend, so q = -1 gives -1 and is moved to 3, the -cos case.
    long quadrant = static_cast<long>(q) % 4;
    if (quadrant < 0)
        quadrant += 4;
    switch (quadrant)
    {
        case 0:
            return SinSeries(r);
        case 1:
            return CosSeries(r);
        case 2:
            return -SinSeries(r);
        default:
            return -CosSeries(r);
    }
}

double Cos(double radians)
{
    // This adds pi/2 and lets Sin's quadrant reduction pick the series.
    return Sin(radians + kPi / 2.0);
}

double SinDeg(double degrees)
{
    // Exact values at the multiples of 90 degrees keep axis-aligned parts exactly aligned.
    double m = std::fmod(degrees, 360.0);
    // fmod keeps the sign of degrees, so -90 gives -90 and is moved to 270.
    if (m < 0)
        m += 360.0;
    if (m == 0.0 || m == 180.0)
        return 0.0;
    if (m == 90.0)
        return 1.0;
    if (m == 270.0)
        return -1.0;
    // Only angles off the axes reach the series; they go through the conversion to radians.
    return Sin(degrees * kPi / 180.0);
}

double CosDeg(double degrees)
{
    // cos(d) = sin(d + 90), so CosDeg(0) lands on the exact 90 case and returns 1, and CosDeg(90)
    // lands on 180 and returns 0.
    return SinDeg(degrees + 90.0);
}

double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

double Mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

double SmoothStep(double edge0, double edge1, double v)
{
    double t = Clamp((v - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double Snap(double v)
{
    // For example, 1.234567 becomes 123456.7, rounds to 123457, and gives 1.23457. A tiny negative
    // input rounds to -0.0, and -0.0 == 0.0 is true, so +0 is returned.
    double snapped = std::round(v * 100000.0) / 100000.0;
    return snapped == 0.0 ? 0.0 : snapped; // no "-0" in the files
}

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    // All arithmetic is unsigned, so it wraps modulo 2^32; negative coordinates wrap the same way
    // through the cast.
    std::uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double HashUnit(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    // The top 24 bits over 2^24 are exact in a double, so the largest result is 1 - 2^-24.
    return (Hash(x, y, seed) >> 8) / 16777216.0;
}

double TiledNoise(double x, double y, int period, std::uint32_t seed)
{
    // The four lattice corners are wrapped by period, so x and x + period read the same hashes.
    // For example, with period 4 and x = 3.5, x0 = 3 and x1 = wrap(4) = 0. The fractions are
    // blended with the 3t² - 2t³ curve.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double tx = x - fx;
    const double ty = y - fy;
    auto wrap = [period](double v)
    {
        // The value is already floored, so truncation is exact; for example, -1 with period 4
        // gives -1 % 4 = -1, which becomes 3.
        long i = static_cast<long>(v) % period;
        return static_cast<std::int32_t>(i < 0 ? i + period : i);
    };
    const std::int32_t x0 = wrap(fx), x1 = wrap(fx + 1.0), y0 = wrap(fy), y1 = wrap(fy + 1.0);
    const double sx = tx * tx * (3.0 - 2.0 * tx);
    const double sy = ty * ty * (3.0 - 2.0 * ty);
    const double a = Mix(HashUnit(x0, y0, seed), HashUnit(x1, y0, seed), sx);
    const double b = Mix(HashUnit(x0, y1, seed), HashUnit(x1, y1, seed), sx);
    return Mix(a, b, sy);
}

double TiledFbm(double x, double y, int period, int octaves, std::uint32_t seed)
{
    // The weights are 0.5, 0.25, …, and each octave's period doubles with its frequency, so the
    // sum still repeats every original period. Dividing by the weight total (0.875 for three
    // octaves) keeps the result in [0, 1). Each octave gets its own seed, offset by 101 per
    // octave.
    double sum = 0.0;
    double weight = 0.5;
    double total = 0.0;
    for (int o = 0; o < octaves; ++o)
    {
        sum += weight * TiledNoise(x, y, period, seed + 101u * static_cast<std::uint32_t>(o));
        total += weight;
        x *= 2.0;
        y *= 2.0;
        period *= 2;
        weight *= 0.5;
    }
    return sum / total;
}

std::uint32_t Scatter::Next()
{
    // This is a linear congruential step modulo 2^32, followed by xor-shift and multiply mixing
    // that spreads the state's high bits into the returned low bits.
    state = state * 1664525u + 1013904223u;
    std::uint32_t v = state;
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    return v;
}

double Scatter::Unit()
{
    // This uses the same 24-bit scaling as HashUnit.
    return (Next() >> 8) / 16777216.0;
}

double Scatter::Range(double lo, double hi)
{
    return lo + (hi - lo) * Unit();
}

} // namespace assetgen
