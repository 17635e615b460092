#pragma once

#include "math/moving/summing_data.h"

namespace varn::math::moving {

// Sliding root mean square, √(Σx² / n).
class VARN_MATH_EXPORT rms : public summing_data<2>
{
    Q_OBJECT

public:
    rms(analog_data* source, bool hidden);
    ~rms() override;

protected:
    double get_value() const override;
};

} // namespace varn::math::moving
