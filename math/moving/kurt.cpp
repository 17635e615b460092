/*
 * Adjusted excess kurtosis from the window's first four power sums.
 */
#include "math/moving/kurt.h"

namespace varn::math::moving {

kurt::kurt(analog_data* source, bool hidden)
    : summing_data(source, hidden)
{
    set_name(tr("kurtosis"));
}

kurt::~kurt()
{
    prepare_deleting();
}

double kurt::get_value() const
{
    const double n = real_count();
    if (n < 4)
        return 0.0;
    // The sums are about a shift, so m1 is the mean minus the shift; the central moments c2 and c4
    // do not depend on it.
    const double m1 = _sums.sum(1) / n;
    const double a2 = _sums.sum(2) / n;
    const double a3 = _sums.sum(3) / n;
    const double a4 = _sums.sum(4) / n;
    const double m1_2 = m1 * m1;
    const double c2 = a2 - m1_2;
    const double c4 = a4 - 4.0 * a3 * m1 + 6.0 * a2 * m1_2 - 3.0 * m1_2 * m1_2;
    // (n² − 1) / ((n − 2)(n − 3)) as a product of ratios near 1.
    const double factor = ((n - 1.0) / (n - 2.0)) * ((n + 1.0) / (n - 3.0));
    // The bracket equals ((n + 1)·g2 + 6) / (n + 1), with g2 = c4 / c2² − 3.
    return (c4 / (c2 * c2) - 3.0 + 6.0 / (n + 1.0)) * factor;
}

} // namespace varn::math::moving
