// Arithmetic for the asset tool that gives the same bits on every machine: our own sine and cosine
// (libm may pick a different code path per CPU), integer hashing and tileable value noise. The files
// the tool writes are committed and compared byte for byte, so nothing here may depend on the host.
#pragma once

#include <cstdint>

namespace assetgen
{

constexpr double kPi = 3.14159265358979323846;

double Sin(double radians);
double Cos(double radians);
double SinDeg(double degrees);
double CosDeg(double degrees);

double Clamp(double v, double lo, double hi);
double Mix(double a, double b, double t);
double SmoothStep(double edge0, double edge1, double v);

// Rounds to the nearest multiple of 1e-5, so that written coordinates stay short and exact.
double Snap(double v);

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed);
// Uniform in [0, 1).
double HashUnit(std::int32_t x, std::int32_t y, std::uint32_t seed);

// Value noise in [0, 1) that repeats every `period` units along both axes.
double TiledNoise(double x, double y, int period, std::uint32_t seed);
// Sum of octaves, each twice the frequency and half the weight of the one before; result in [0, 1).
double TiledFbm(double x, double y, int period, int octaves, std::uint32_t seed);

// A small generator with a fixed sequence for scattering details.
class Scatter
{
public:
    explicit Scatter(std::uint32_t seed)
        : state(seed)
    {
    }
    std::uint32_t Next();
    double Unit(); // [0, 1)
    double Range(double lo, double hi);

private:
    std::uint32_t state;
};

} // namespace assetgen
