#pragma once

#include "math/moving/summing_data.h"

namespace varn::math::moving {

// Sliding adjusted sample excess kurtosis (0 below four values).
class VARN_MATH_EXPORT kurt : public summing_data<4>
{
    Q_OBJECT

public:
    kurt(analog_data* source, bool hidden);
    ~kurt() override;

protected:
    double get_value() const override;
};

} // namespace varn::math::moving
