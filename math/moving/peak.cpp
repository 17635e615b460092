/*
 * Half of peak_to_peak's range; its NaN and empty-window results carry through as NaN and 0.
 */
#include "math/moving/peak.h"

namespace varn::math::moving {

peak::peak(analog_data* source, bool hidden)
    : peak_to_peak(source, hidden)
{
    set_name(tr("peak"));
}

peak::~peak()
{
    prepare_deleting();
}

double peak::get_value() const
{
    return peak_to_peak::get_value() * 0.5;
}

} // namespace varn::math::moving
