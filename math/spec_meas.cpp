/*
 * Static measures over a span of spectrum lines; rms and max defer to mathFunctions, while
 * freq_max turns the first peak's offset into a frequency.
 */
#include "math/spec_meas.h"

#include "math/mathFunctions.h"

#include <algorithm>

namespace varn::math {

double spec_meas::rms(iterator first, iterator last)
{
    return mathFunctions::rms(first, last);
}

double spec_meas::max(iterator first, iterator last)
{
    return mathFunctions::max(first, last);
}

double spec_meas::freq_max(iterator first, iterator last, double resolution)
{
    if (first == last)
        return 0.0;
    return double(std::max_element(first, last) - first) * resolution;
}

} // namespace varn::math
