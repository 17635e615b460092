/*
 * Standard deviation as the square root of var's result, derived afresh on every read.
 */
#include "math/moving/msd.h"

#include <cmath>

namespace varn::math::moving {

msd::msd(analog_data* source, bool hidden)
    : var(source, hidden)
{
    set_name(tr("msd"));
}

msd::~msd()
{
    prepare_deleting();
}

double msd::get_value() const
{
    return std::sqrt(var::get_value());
}

} // namespace varn::math::moving
