/*
 * Inverts freq's result: 50 Hz reads as 0.02 s, and fewer than two crossings give 0, not infinity.
 */
#include "math/moving/period.h"

namespace varn::math::moving {

period::period(analog_data* source, bool hidden)
    : freq(source, hidden)
{
    set_name(tr("period"));
}

period::~period()
{
    prepare_deleting();
}

double period::get_value() const
{
    const double f = freq::get_value();
    return f == 0.0 ? 0.0 : 1.0 / f;
}

} // namespace varn::math::moving
