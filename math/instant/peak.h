#pragma once

#include "math/instant/offset.h"

namespace varn::math::instant {

// Half the range of each window.
class VARN_MATH_EXPORT peak : public offset
{
    Q_OBJECT

public:
    peak(analog_data* source, QJsonObject config);
    ~peak() override;

protected:
    void calculate() override;
};

} // namespace varn::math::instant
