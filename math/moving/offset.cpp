/*
 * Mid-range of the window from peak_to_peak's range: NaN while a NaN is in it, 0 when empty.
 */
#include "math/moving/offset.h"

namespace varn::math::moving {

offset::offset(analog_data* source, bool hidden)
    : peak_to_peak(source, hidden)
{
    set_name(tr("offset"));
}

offset::~offset()
{
    prepare_deleting();
}

double offset::get_value() const
{
    double lowest = 0.0, highest = 0.0;
    return range(lowest, highest) ? (highest + lowest) * 0.5 : 0.0;
}

} // namespace varn::math::moving
