#pragma once

#include "math/instant/value.h"

namespace varn::math::instant {

// Age of the newest rising zero crossing of a channel: at each completed
// window, the number of samples from that crossing to the newest sample of
// the source's current block. The window is tuned to 1.1 periods of a
// frequency, so that it always holds a crossing of a signal of that
// frequency.
class VARN_MATH_EXPORT last_front : public value
{
    Q_OBJECT

public:
    // No crossing known.
    static constexpr quint64 none = ~quint64(0);

    last_front(analog_data* source, QJsonObject config);
    ~last_front() override;

    quint64 front() const { return _front.load(); }
    double freq() const { return _freq.load(); }
    // For f > 0 that differs from the tuned frequency by more than 1e-9:
    // tunes the window to 1.1 periods of f and forgets the crossing.
    void set_freq(double f);

protected:
    void calculate() override;

private:
    std::atomic<quint64> _front{none};
    std::atomic<double> _freq{100.0};
};

} // namespace varn::math::instant
