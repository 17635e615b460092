#pragma once

#include "math/moving/freq.h"

namespace varn::math::moving {

// Sliding period: 1 / the sliding frequency, in seconds; 0 while the
// frequency is 0.
class VARN_MATH_EXPORT period : public freq
{
    Q_OBJECT

public:
    period(analog_data* source, bool hidden);
    ~period() override;

protected:
    double get_value() const override;
};

} // namespace varn::math::moving
