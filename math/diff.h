#pragma once

#include "math/taps_channel.h"

namespace varn::math {

// Difference quotient of the source channel: each stage forms the first
// difference of its input, and the cascade is divided by dt once.
class VARN_MATH_EXPORT diff : public taps_channel
{
    Q_OBJECT

public:
    diff(analog_data* source, bool hidden);
    ~diff() override;

protected:
    void process(std::vector<double>& block, double rate) override;
};

} // namespace varn::math
