#pragma once

#include "math/moving/data.h"
#include "math/moving/extremum_queue.h"

namespace varn::math::moving {

// Sliding maximum over a monotonic queue. While a NaN is in the window the
// maximum is not a number.
class VARN_MATH_EXPORT max : public data
{
    Q_OBJECT

public:
    max(analog_data* source, bool hidden);
    ~max() override;

protected:
    // `largest` false keeps the smallest value in front instead.
    max(analog_data* source, bool hidden, bool largest);

    void remove_value(double x) override;
    void add_value(double x) override;
    double get_value() const override;
    void reset_time() override;

    bool nan_in_window() const;

    extremum_queue _queue;

private:
    // Index + 1 of the newest NaN, 0 for none.
    quint64 _nan_end = 0;
};

} // namespace varn::math::moving
