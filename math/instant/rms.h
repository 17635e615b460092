#pragma once

#include "math/instant/unit_value.h"

namespace varn::math::instant {

// Root mean square of each window, √(Σx² / N).
class VARN_MATH_EXPORT rms : public unit_value
{
    Q_OBJECT

public:
    rms(analog_data* source, QJsonObject config);
    ~rms() override;

protected:
    void calculate() override;
};

} // namespace varn::math::instant
