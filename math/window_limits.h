#pragma once

#include "math/math_export.h"

#include <optional>

namespace varn::math {

// The longest window of any windowed statistic, in seconds: what the settings
// rows offer. Lengths from the workspace, scripts and parameters are held to
// it too, so that no entry point can ask for a window that does not fit in
// memory.
inline constexpr double max_window_seconds = 100.0;

// seconds × rate rounded half away from zero, or nothing when the length is
// not a number, longer than max_window_seconds or not representable as an
// int. Shorter (even negative) lengths are the caller's to judge.
VARN_MATH_EXPORT std::optional<int> window_samples(double seconds, double rate);

} // namespace varn::math
