/*
 * Sets each window's value to its amplitude, the largest absolute distance of a sample from the
 * window mean, passed through level. Window {1, 3, 5} has mean 3 and amplitude 2.
 */
#include "math/instant/ampl.h"

#include "math/mathFunctions.h"

#include <cmath>
#include <limits>

namespace varn::math::instant {

ampl::ampl(analog_data* source, QJsonObject config)
    : unit_value(source, config)
{
    if (name().isNull())
        set_name(tr("amplitude"));
}

ampl::~ampl()
{
    prepare_deleting();
}

void ampl::calculate()
{
    const auto& w = window();
    const double mean = mathFunctions::mean(w.begin(), w.end());
    double a = 0.0;
    for (double x : w) {
        const double d = std::abs(x - mean);
        // A NaN sample or a NaN mean makes the whole result NaN, so it cannot be lost inside
        // std::max.
        if (std::isnan(d)) {
            a = std::numeric_limits<double>::quiet_NaN();
            break;
        }
        a = std::max(a, d);
    }
    _value = level(a);
}

} // namespace varn::math::instant
