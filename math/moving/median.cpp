/*
 * Feeds each entering value into a sorted_values multiset and erases each leaving one; NaN is
 * never stored, so erasing one changes nothing.
 */
#include "math/moving/median.h"

namespace varn::math::moving {

median::median(analog_data* source, bool hidden)
    : data(source, hidden)
{
    set_name(tr("median"));
}

median::~median()
{
    prepare_deleting();
}

void median::remove_value(double x)
{
    _values.erase(x);
}

void median::add_value(double x)
{
    _values.insert(x);
}

double median::get_value() const
{
    return _values.median();
}

void median::reset_time()
{
    _values.clear();
}

} // namespace varn::math::moving
