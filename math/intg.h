#pragma once

#include "math/taps_channel.h"

namespace varn::math {

// Running integral of the source channel: the first stage sums x·dt, each
// further stage sums the stage before it.
class VARN_MATH_EXPORT intg : public taps_channel
{
    Q_OBJECT

public:
    intg(analog_data* source, bool hidden);
    ~intg() override;

protected:
    void process(std::vector<double>& block, double rate) override;
};

} // namespace varn::math
