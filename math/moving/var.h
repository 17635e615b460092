#pragma once

#include "math/moving/summing_data.h"

namespace varn::math::moving {

// Sliding sample variance (divided by n − 1).
class VARN_MATH_EXPORT var : public summing_data<2>
{
    Q_OBJECT

public:
    var(analog_data* source, bool hidden);
    ~var() override;

protected:
    double get_value() const override;
};

} // namespace varn::math::moving
