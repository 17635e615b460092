#pragma once

#include "math/moving/max.h"

namespace varn::math::moving {

// Sliding minimum: the maximum's queue in the opposite order.
class VARN_MATH_EXPORT min : public max
{
    Q_OBJECT

public:
    min(analog_data* source, bool hidden);
    ~min() override;
};

} // namespace varn::math::moving
