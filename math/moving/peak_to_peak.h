#pragma once

#include "math/moving/max.h"

namespace varn::math::moving {

// Sliding range: largest minus smallest value, from a maximum and a minimum
// queue.
class VARN_MATH_EXPORT peak_to_peak : public max
{
    Q_OBJECT

public:
    peak_to_peak(analog_data* source, bool hidden);
    ~peak_to_peak() override;

protected:
    void remove_value(double x) override;
    void add_value(double x) override;
    double get_value() const override;
    void reset_time() override;

    // The window's smallest and largest value (NaN while a NaN is in the
    // window); false for an empty window.
    bool range(double& lowest, double& highest) const;

private:
    extremum_queue _lowest{false};
};

} // namespace varn::math::moving
