#pragma once

#include "math/instant/peak_to_peak.h"

namespace varn::math::instant {

// Middle of the range of each window.
class VARN_MATH_EXPORT offset : public peak_to_peak
{
    Q_OBJECT

public:
    offset(analog_data* source, QJsonObject config);
    ~offset() override;

protected:
    void calculate() override;
};

} // namespace varn::math::instant
