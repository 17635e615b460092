/*
 * Reports the midpoint of each completed window's range; for example, samples from −1 to 3 give 1.
 */
#include "math/instant/offset.h"

namespace varn::math::instant {

offset::offset(analog_data* source, QJsonObject config)
    : peak_to_peak(source, config)
{
    if (name().isNull())
        set_name(tr("offset"));
}

offset::~offset()
{
    prepare_deleting();
}

void offset::calculate()
{
    const auto [lo, hi] = window_range();
    _value = (hi + lo) / 2.0;
}

} // namespace varn::math::instant
