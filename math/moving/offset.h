#pragma once

#include "math/moving/peak_to_peak.h"

namespace varn::math::moving {

// Sliding middle of the range, (largest + smallest) / 2.
class VARN_MATH_EXPORT offset : public peak_to_peak
{
    Q_OBJECT

public:
    offset(analog_data* source, bool hidden);
    ~offset() override;

protected:
    double get_value() const override;
};

} // namespace varn::math::moving
