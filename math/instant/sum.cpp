/*
 * Keeps a running sum across copied stretches. Each stretch about to be overwritten is subtracted
 * and its non-finite samples uncounted, then the new stretch is added. The sum is recomputed from
 * the window when the base completes a window.
 */
#include "math/instant/sum.h"

#include <cmath>
#include <numeric>

namespace varn::math::instant {

namespace {

qint64 count_non_finite(value::iterator first, value::iterator last)
{
    return std::count_if(first, last, [](double x) { return !std::isfinite(x); });
}

} // namespace

sum::sum(analog_data* source, QJsonObject config)
    : value(source, config)
{
    if (name().isNull())
        set_name(tr("sum"));
}

sum::~sum()
{
    prepare_deleting();
}

void sum::before_copying_data(iterator first, iterator last)
{
    _bad -= count_non_finite(first, last);
    _sum -= std::accumulate(first, last, 0.0);
}

void sum::after_copying_data(iterator first, iterator last)
{
    _bad += count_non_finite(first, last);
    // Once an infinity or NaN has entered, subtracting it cannot restore a finite sum. So when the
    // last one has left, the sum is taken afresh from the window.
    if (_bad == 0 && !std::isfinite(_sum))
        calculate();
    else
        _sum += std::accumulate(first, last, 0.0);
    _value = _sum;
}

void sum::calculate()
{
    _sum = std::accumulate(window().begin(), window().end(), 0.0);
    _value = _sum;
}

void sum::set_time()
{
    // The window starts again from zeros.
    _sum = 0.0;
    _bad = 0;
}

} // namespace varn::math::instant
