#pragma once

#include "core/analog_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace varn::test {

// Delivers `input` to a source channel in blocks of `block` samples, as a
// device does.
inline void feed(analog_data& source, const std::vector<double>& input, size_t block)
{
    for (size_t pos = 0; pos < input.size(); pos += block) {
        const auto first = input.begin() + std::ptrdiff_t(pos);
        source.assign(first, first + std::ptrdiff_t(std::min(block, input.size() - pos)));
        source.set_data(source.begin(), source.end());
    }
}

// offset + amplitude · sin(2π f n / rate + phase), n = 0 .. count − 1.
inline std::vector<double> sine(size_t count, double rate, double f, double amplitude = 1.0, double offset = 0.0,
                                double phase_degrees = 0.0)
{
    std::vector<double> x(count);
    for (size_t n = 0; n < count; ++n)
        x[n] = offset + amplitude * std::sin(2.0 * std::numbers::pi * f * double(n) / rate
                                             + phase_degrees * std::numbers::pi / 180.0);
    return x;
}

} // namespace varn::test
