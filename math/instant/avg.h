#pragma once

#include "math/instant/value.h"

namespace varn::math::instant {

// Mean of each window.
class VARN_MATH_EXPORT avg : public value
{
    Q_OBJECT

public:
    avg(analog_data* source, QJsonObject config);
    ~avg() override;

protected:
    void calculate() override;
};

} // namespace varn::math::instant
