#pragma once

#include "math/moving/peak_to_peak.h"

namespace varn::math::moving {

// Sliding half range, (largest − smallest) / 2.
class VARN_MATH_EXPORT peak : public peak_to_peak
{
    Q_OBJECT

public:
    peak(analog_data* source, bool hidden);
    ~peak() override;

protected:
    double get_value() const override;
};

} // namespace varn::math::moving
