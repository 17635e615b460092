#pragma once

#include "math/instant/unit_value.h"

namespace varn::math::instant {

// Amplitude of each window: the largest deviation of a sample from the
// window's mean.
class VARN_MATH_EXPORT ampl : public unit_value
{
    Q_OBJECT

public:
    ampl(analog_data* source, QJsonObject config);
    ~ampl() override;

protected:
    void calculate() override;
};

} // namespace varn::math::instant
