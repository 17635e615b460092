/*
 * Reports the largest sample of each completed window, taken from window_range, so any NaN sample
 * gives NaN.
 */
#include "math/instant/max.h"

namespace varn::math::instant {

max::max(analog_data* source, QJsonObject config)
    : value(source, config)
{
    if (name().isNull())
        set_name(tr("max"));
}

max::~max()
{
    prepare_deleting();
}

void max::calculate()
{
    _value = window_range().second;
}

} // namespace varn::math::instant
