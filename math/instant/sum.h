#pragma once

#include "math/instant/value.h"

namespace varn::math::instant {

// Sum of the window. Unlike the other measurements its value follows every
// copied stretch, so it is kept as a running sum; the sum is taken afresh
// from the window at each completed window and as soon as the last
// non-finite sample has left it, so neither rounding nor a NaN outlives the
// window.
class VARN_MATH_EXPORT sum : public value
{
    Q_OBJECT

public:
    sum(analog_data* source, QJsonObject config);
    ~sum() override;

    using value::set_time;

protected:
    void before_copying_data(iterator first, iterator last) override;
    void after_copying_data(iterator first, iterator last) override;
    void calculate() override;
    void set_time() override;

private:
    double _sum = 0.0;
    // Non-finite samples in the window.
    qint64 _bad = 0;
};

} // namespace varn::math::instant
