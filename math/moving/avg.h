/*
 * Declares the sliding mean channel on summing_data<1>, overriding only how the value is read.
 */
#pragma once

#include "math/moving/summing_data.h"

namespace varn::math::moving {

// Sliding mean.
class VARN_MATH_EXPORT avg : public summing_data<1>
{
    Q_OBJECT

public:
    avg(analog_data* source, bool hidden);
    ~avg() override;

protected:
    double get_value() const override;
};

} // namespace varn::math::moving
