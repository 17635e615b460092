#pragma once

#include <cmath>

namespace varn {

// How far two settings may lie apart and still count as the same value:
// setters compare against it so that a value read back from a file or a
// spin box does not restart processing that has not really changed.
inline constexpr double default_tolerance = 1e-9;

// True when b differs from a by more than the tolerance. A NaN on either
// side never counts as a change, so a setter guarded by this keeps its value.
inline bool differs(double a, double b, double tolerance = default_tolerance)
{
    return std::abs(a - b) > tolerance;
}

} // namespace varn
