/*
 * Declares the sliding median channel, which overrides the window hooks to keep its values in
 * sorted order.
 */
#pragma once

#include "math/moving/data.h"
#include "math/moving/sorted_values.h"

namespace varn::math::moving {

// Sliding median; NaN values are left out.
class VARN_MATH_EXPORT median : public data
{
    Q_OBJECT

public:
    median(analog_data* source, bool hidden);
    ~median() override;

protected:
    void remove_value(double x) override;
    void add_value(double x) override;
    double get_value() const override;
    void reset_time() override;

private:
    // Holds every non-NaN value now in the window.
    sorted_values _values;
};

} // namespace varn::math::moving
