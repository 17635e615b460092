/*
 * Converts a window length in seconds to a sample count, refusing non-finite, over-long or
 * int-overflowing lengths.
 */
#include "math/window_limits.h"

#include <cmath>
#include <limits>

namespace varn::math {

std::optional<int> window_samples(double seconds, double rate)
{
    if (!std::isfinite(seconds) || seconds > max_window_seconds)
        return std::nullopt;
    // 0.25 s at 48000 Hz gives 12000.
    const double n = std::round(seconds * rate);
    if (!std::isfinite(n) || std::abs(n) > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(n);
}

} // namespace varn::math
