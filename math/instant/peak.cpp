/*
 * Reports the larger distance from the range's midpoint to either extreme, which is half the
 * range. For example, −1 to 3 gives midpoint 1 and peak 2.
 */
#include "math/instant/peak.h"

#include <algorithm>
#include <cmath>

namespace varn::math::instant {

peak::peak(analog_data* source, QJsonObject config)
    : offset(source, config)
{
    if (name().isNull())
        set_name(tr("peak"));
}

peak::~peak()
{
    prepare_deleting();
}

void peak::calculate()
{
    const auto [lo, hi] = window_range();
    const double middle = (hi + lo) / 2.0;
    _value = std::max(std::abs(middle - hi), std::abs(middle - lo));
}

} // namespace varn::math::instant
