#pragma once

#include "math/instant/value.h"

namespace varn::math::instant {

// Largest sample of each window (not a number when the window holds one).
class VARN_MATH_EXPORT max : public value
{
    Q_OBJECT

public:
    max(analog_data* source, QJsonObject config);
    ~max() override;

protected:
    void calculate() override;
};

} // namespace varn::math::instant
