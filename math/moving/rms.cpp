/*
 * Root mean square read from second-order power sums taken about a shift.
 */
#include "math/moving/rms.h"

#include <cmath>

namespace varn::math::moving {

rms::rms(analog_data* source, bool hidden)
    : summing_data(source, hidden)
{
    set_name(tr("rms"));
}

rms::~rms()
{
    prepare_deleting();
}

double rms::get_value() const
{
    const int n = real_count();
    if (n == 0)
        return 0.0;
    const double k = _sums.shift();
    // Σx² from the sums about the shift.
    const double squares = _sums.sum(2) + 2.0 * k * _sums.sum(1) + n * k * k;
    // Rounding may leave a tiny negative total.
    return squares < 0.0 ? 0.0 : std::sqrt(squares / n);
}

} // namespace varn::math::moving
