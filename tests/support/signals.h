#pragma once

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace varn::test {

// offset + ampl · sin(2π · freq · (first + i) / rate + phase), i = 0 … n − 1,
// the phase in degrees.
inline std::vector<double> sine(size_t n, double rate, double freq, double ampl = 1.0, double phase_deg = 0.0,
                                size_t first = 0, double offset = 0.0)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = offset + ampl * std::sin(2 * std::numbers::pi * freq * double(first + i) / rate +
                                        phase_deg * std::numbers::pi / 180);
    return x;
}

// n samples of ampl · cos(2π · f · i + phase), f in cycles per sample, the
// phase in radians.
inline std::vector<double> cosine(size_t n, double f, double ampl = 1.0, double phase = 0.0)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = ampl * std::cos(2.0 * std::numbers::pi * f * double(i) + phase);
    return x;
}

// n samples of Gaussian noise, the same for the same seed.
inline std::vector<double> white_noise(size_t n, unsigned seed, double sigma = 1.0)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0.0, sigma);
    std::vector<double> x(n);
    for (auto& v : x)
        v = d(gen);
    return x;
}

} // namespace varn::test
