#pragma once

#include "math/instant/value.h"

namespace varn::math::instant {

// Sample variance (divided by N − 1) of each window.
class VARN_MATH_EXPORT var : public value
{
    Q_OBJECT

public:
    var(analog_data* source, QJsonObject config);
    ~var() override;

protected:
    void calculate() override;
};

} // namespace varn::math::instant
