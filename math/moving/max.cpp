/*
 * Sliding maximum, or minimum through the protected largest flag, kept in an extremum_queue
 * indexed by sample_counter; a NaN never enters the queue and is tracked apart by the index just
 * past the newest one.
 */
#include "math/moving/max.h"

#include <cmath>
#include <limits>

namespace varn::math::moving {

max::max(analog_data* source, bool hidden)
    : max(source, hidden, true)
{
}

max::max(analog_data* source, bool hidden, bool largest)
    : data(source, hidden)
    , _queue(largest)
{
    set_name(tr("max"));
}

max::~max()
{
    prepare_deleting();
}

void max::remove_value(double)
{
    // Counter minus window length is the leaving index; the queue drops its front only if that
    // old.
    _queue.leave(sample_counter() - quint64(values_size()));
}

void max::add_value(double x)
{
    if (std::isnan(x))
        _nan_end = sample_counter() + 1;
    else
        _queue.enter(sample_counter(), x);
}

double max::get_value() const
{
    if (nan_in_window())
        return std::numeric_limits<double>::quiet_NaN();
    return _queue.empty() ? 0.0 : _queue.front();
}

void max::reset_time()
{
    _queue.clear();
    _nan_end = 0;
}

bool max::nan_in_window() const
{
    // Read after the sample was counted: the window holds the last
    // real_count() indices.
    return _nan_end != 0 && _nan_end + quint64(real_count()) > sample_counter();
}

} // namespace varn::math::moving
