#pragma once

#include "math/instant/value.h"

namespace varn::math::instant {

// Largest minus smallest sample of each window.
class VARN_MATH_EXPORT peak_to_peak : public value
{
    Q_OBJECT

public:
    peak_to_peak(analog_data* source, QJsonObject config);
    ~peak_to_peak() override;

protected:
    void calculate() override;
};

} // namespace varn::math::instant
