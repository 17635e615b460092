#pragma once

#include "math/instant/value.h"
#include "math/units.h"

namespace varn::math::instant {

// A measurement that reports its result linear or in dB against the source
// channel's reference (configuration "view", property `unit`); `rms` counts
// as linear.
class VARN_MATH_EXPORT unit_value : public value
{
    Q_OBJECT
    Q_PROPERTY(varn::units unit READ unit WRITE set_unit NOTIFY unit_changed)

public:
    units unit() const { return _unit.load(); }
    void set_unit(units unit);

Q_SIGNALS:
    void unit_changed();

protected:
    unit_value(analog_data* source, QJsonObject config);

    // `a` in the measurement's unit.
    double level(double a) const;

private:
    std::atomic<units> _unit;
};

} // namespace varn::math::instant
