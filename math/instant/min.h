#pragma once

#include "math/instant/max.h"

namespace varn::math::instant {

// Smallest sample of each window (not a number when the window holds one).
class VARN_MATH_EXPORT min : public max
{
    Q_OBJECT

public:
    min(analog_data* source, QJsonObject config);
    ~min() override;

protected:
    void calculate() override;
};

} // namespace varn::math::instant
