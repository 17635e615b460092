#pragma once

#include "math/math_export.h"

#include <complex>
#include <vector>

namespace varn::math {

// Level conversions and basic statistics of a range of samples, shared by
// the spectra, the measurements and the scripting library. Empty ranges give
// 0 (no caller relies on anything else).
class VARN_MATH_EXPORT mathFunctions
{
public:
    using iterator = std::vector<double>::const_iterator;

    mathFunctions() = default;

    // 20·log10(b / a): the level of value b against reference a.
    static double dB(double a, double b);
    // a·10^(b / 20): the inverse of dB.
    static double unit(double a, double b);
    // Full linear convolution, size(x) + size(h) − 1 values.
    static std::vector<double> faltung(const std::vector<double>& x, const std::vector<double>& h);
    // Adjusted (unbiased) excess kurtosis; 0 for fewer than four values.
    static double kurt(iterator first, iterator last);
    static double max(iterator first, iterator last);
    static double min(iterator first, iterator last);
    static double mean(iterator first, iterator last);
    static double squared_sum(iterator first, iterator last);
    static double rms(iterator first, iterator last);
    static double sqrMod(const std::complex<double>& z);
    // Sample variance, divided by n − 1.
    static double var(iterator first, iterator last);
};

} // namespace varn::math
