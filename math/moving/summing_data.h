#pragma once

#include "math/moving/data.h"
#include "math/moving/power_sums.h"

namespace varn::math::moving {

// The part the statistics built on power sums share: the values entering and
// leaving the window go into the sums; the statistic only reads them.
template <int Order>
class summing_data : public data
{
public:
    using data::data;

protected:
    void remove_value(double x) override { _sums.remove(x); }
    void add_value(double x) override { _sums.add(x, window_values(), size_t(values_size())); }
    void reset_time() override { _sums.reset(); }

    power_sums<Order> _sums;
};

} // namespace varn::math::moving
