/*
 * Reports the largest minus the smallest sample of each completed window. A constant window gives
 * 0, and any NaN sample gives NaN.
 */
#include "math/instant/peak_to_peak.h"

namespace varn::math::instant {

peak_to_peak::peak_to_peak(analog_data* source, QJsonObject config)
    : value(source, config)
{
    if (name().isNull())
        set_name(tr("peak to peak"));
}

peak_to_peak::~peak_to_peak()
{
    prepare_deleting();
}

void peak_to_peak::calculate()
{
    const auto [lo, hi] = window_range();
    _value = hi - lo;
}

} // namespace varn::math::instant
