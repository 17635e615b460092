#pragma once

#include "math/moving/var.h"

namespace varn::math::moving {

// Sliding standard deviation: the root of the sample variance.
class VARN_MATH_EXPORT msd : public var
{
    Q_OBJECT

public:
    msd(analog_data* source, bool hidden);
    ~msd() override;

protected:
    double get_value() const override;
};

} // namespace varn::math::moving
