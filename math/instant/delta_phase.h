#pragma once

#include "math/instant/last_front.h"

#include <memory>

namespace varn::math::instant {

class freq;

// Phase difference in degrees between two channels of one frequency, from
// the offset between their newest rising zero crossings at the end of a
// block: how far the second channel leads the first, 0 to 360. Its own window runs on the second
// channel; a partner crossing finder and a frequency meter run on the first.
// Both crossing windows are tuned to 1.1 periods of the measured frequency
// and retuned when it falls below the tuned one or rises more than 20 %
// above it. The results list keeps the raw phases; the announced value is
// their mean angle.
//
// Build it with make_child on the first channel when both channels belong to
// one device.
class VARN_MATH_EXPORT delta_phase : public last_front
{
    Q_OBJECT

public:
    delta_phase(analog_data* first, analog_data* second, QJsonObject config);
    ~delta_phase() override;

    // The frequency meter's window; the crossing windows follow the
    // frequency.
    void set_time(double t) override;

protected:
    void calculate() override;
    double announced(const QList<double>& kept) const override;
    double average(const QList<double>& kept) const override;

private:
    void retune(double f);

    std::unique_ptr<last_front> _partner;
    std::unique_ptr<instant::freq> _meter;
};

} // namespace varn::math::instant
