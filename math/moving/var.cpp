/*
 * Computes the sliding sample variance from the running sum and sum of squares that
 * summing_data<2> keeps.
 */
#include "math/moving/var.h"

namespace varn::math::moving {

var::var(analog_data* source, bool hidden)
    : summing_data(source, hidden)
{
    set_name(tr("variance"));
}

var::~var()
{
    prepare_deleting();
}

double var::get_value() const
{
    const int n = real_count();
    if (n < 2)
        return 0.0;
    const double s1 = _sums.sum(1);
    // For values 1, 2, 3 this gives (14 − 36/3) / 2 = 1. A result below zero from rounding is
    // clamped to 0.
    const double v = (_sums.sum(2) - s1 * s1 / n) / (n - 1);
    return v < 0.0 ? 0.0 : v;
}

} // namespace varn::math::moving
