#pragma once

#include "math/instant/value.h"

namespace varn::math::instant {

// Adjusted sample excess kurtosis of each window; not a number for a
// constant window.
class VARN_MATH_EXPORT kurt : public value
{
    Q_OBJECT

public:
    kurt(analog_data* source, QJsonObject config);
    ~kurt() override;

protected:
    void calculate() override;
};

} // namespace varn::math::instant
