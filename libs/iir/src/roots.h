#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace iir::detail {

using cplx = std::complex<double>;

// Roots of a real polynomial: each conjugate pair once, by its member with
// the positive imaginary part, and the real roots.
struct roots
{
    std::vector<cplx> pairs;
    std::vector<double> reals;

    std::size_t count() const { return 2 * pairs.size() + reals.size(); }
};

// An analog design: H(s) = g * prod(s - z) / prod(s - p) with the zeros
// missing from the count at infinity, and `gain` = |H| at the reference
// point of the prototype (s = 0).
struct analog
{
    roots zeros;
    roots poles;
    double gain = 1.0;
};

} // namespace iir::detail
