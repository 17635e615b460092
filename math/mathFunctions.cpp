/*
 * Implements the level conversions, the convolution and the range statistics declared in
 * mathFunctions.h as independent computations with no shared state; kurt and var build on mean,
 * and rms builds on squared_sum.
 */
#include "math/mathFunctions.h"

#include <algorithm>
#include <cmath>

namespace varn::math {

double mathFunctions::dB(double a, double b)
{
    // Example: dB(1, 10) = 20 and dB(2, 1) ≈ −6.02.
    return 20.0 * std::log10(b / a);
}

double mathFunctions::unit(double a, double b)
{
    // Example: unit(1, 20) = 10, which undoes dB(1, 10).
    return a * std::pow(10.0, b / 20.0);
}

std::vector<double> mathFunctions::faltung(const std::vector<double>& x, const std::vector<double>& h)
{
    if (x.empty() || h.empty())
        return {};
    // Example: 3 and 2 inputs give 4 outputs, and y[k] sums every x[i]·h[j] with i + j = k.
    std::vector<double> y(x.size() + h.size() - 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t j = 0; j < h.size(); ++j)
            y[i + j] += x[i] * h[j];
    return y;
}

double mathFunctions::kurt(iterator first, iterator last)
{
    const auto count = last - first;
    // The correction factor divides by n − 2 and n − 3, so three values or fewer return 0 before
    // any division.
    if (count <= 3)
        return 0.0;
    const double n = double(count);
    const double m = mean(first, last);
    double m2 = 0.0;
    double m4 = 0.0;
    for (auto it = first; it != last; ++it) {
        const double d2 = (*it - m) * (*it - m);
        m2 += d2;
        m4 += d2 * d2;
    }
    m2 /= n;
    m4 /= n;
    // (n² − 1) / ((n − 2)(n − 3)) written as a product of ratios near 1, so
    // that no intermediate grows with n².
    const double factor = ((n - 1.0) / (n - 2.0)) * ((n + 1.0) / (n - 3.0));
    // m4 / m2² − 3 is the biased excess kurtosis g2; adding 6/(n + 1) and scaling by the factor
    // gives ((n + 1)·g2 + 6)·(n − 1)/((n − 2)(n − 3)).
    return (m4 / (m2 * m2) - 3.0 + 6.0 / (n + 1.0)) * factor;
}

double mathFunctions::max(iterator first, iterator last)
{
    return first == last ? 0.0 : *std::max_element(first, last);
}

double mathFunctions::min(iterator first, iterator last)
{
    return first == last ? 0.0 : *std::min_element(first, last);
}

double mathFunctions::mean(iterator first, iterator last)
{
    if (first == last)
        return 0.0;
    double s = 0.0;
    for (auto it = first; it != last; ++it)
        s += *it;
    return s / double(last - first);
}

double mathFunctions::squared_sum(iterator first, iterator last)
{
    double s = 0.0;
    for (auto it = first; it != last; ++it)
        s += *it * *it;
    return s;
}

double mathFunctions::rms(iterator first, iterator last)
{
    if (first == last)
        return 0.0;
    return std::sqrt(squared_sum(first, last) / double(last - first));
}

double mathFunctions::sqrMod(const std::complex<double>& z)
{
    // |z|², the squared magnitude without the square root that std::abs would take.
    return z.real() * z.real() + z.imag() * z.imag();
}

double mathFunctions::var(iterator first, iterator last)
{
    if (first == last)
        return 0.0;
    const double m = mean(first, last);
    double s = 0.0;
    for (auto it = first; it != last; ++it)
        s += (*it - m) * (*it - m);
    return s / double((last - first) - 1);
}

} // namespace varn::math
