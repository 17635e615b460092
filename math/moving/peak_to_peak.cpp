/*
 * Adds a minimum queue, _lowest, beside max's maximum queue; every hook updates _lowest at the
 * same index and then lets max do its part, NaN tracking included.
 */
#include "math/moving/peak_to_peak.h"

#include <cmath>
#include <limits>

namespace varn::math::moving {

peak_to_peak::peak_to_peak(analog_data* source, bool hidden)
    : max(source, hidden)
{
    set_name(tr("peak to peak"));
}

peak_to_peak::~peak_to_peak()
{
    prepare_deleting();
}

void peak_to_peak::remove_value(double x)
{
    _lowest.leave(sample_counter() - quint64(values_size()));
    max::remove_value(x);
}

void peak_to_peak::add_value(double x)
{
    if (!std::isnan(x))
        _lowest.enter(sample_counter(), x);
    max::add_value(x);
}

double peak_to_peak::get_value() const
{
    double lowest = 0.0, highest = 0.0;
    return range(lowest, highest) ? highest - lowest : 0.0;
}

void peak_to_peak::reset_time()
{
    _lowest.clear();
    max::reset_time();
}

bool peak_to_peak::range(double& lowest, double& highest) const
{
    if (nan_in_window()) {
        lowest = highest = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    // Both queues take the same non-NaN values and leave by the same index, so an empty _queue
    // means _lowest is empty too.
    if (_queue.empty())
        return false;
    lowest = _lowest.front();
    highest = _queue.front();
    return true;
}

} // namespace varn::math::moving
