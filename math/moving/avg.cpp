/*
 * Sliding mean channel: the value is the shift plus _sums.sum(1) divided by the values held, and 0
 * while the window is empty.
 */
#include "math/moving/avg.h"

namespace varn::math::moving {

avg::avg(analog_data* source, bool hidden)
    : summing_data(source, hidden)
{
    set_name(tr("mean"));
}

avg::~avg()
{
    prepare_deleting();
}

double avg::get_value() const
{
    const int n = real_count();
    return n == 0 ? 0.0 : _sums.shift() + _sums.sum(1) / n;
}

} // namespace varn::math::moving
