#pragma once

#include "math/instant/value.h"
#include "math/moving/extremum_queue.h"

#include <deque>

namespace varn::math::instant {

// Frequency of a channel from the rising crossings of a level inside the
// sliding window: one over the mean period between the first and the last
// crossing in the window, with the variance of the periods. The level is
// fixed ("dc") or, while it is infinite, the middle of the window's range.
// The result follows every copied stretch; `changed` still comes once per
// window. There is no hysteresis: one sample below the level and the next at
// or above it make a crossing.
class VARN_MATH_EXPORT freq : public value
{
    Q_OBJECT
    Q_PROPERTY(double dc READ dc WRITE set_dc NOTIFY dc_changed)
    Q_PROPERTY(QJsonArray fronts READ fronts)
    Q_PROPERTY(QJsonArray periods READ periods)
    Q_PROPERTY(double variance READ variance)

public:
    // Configuration: the base's keys and "dc" (default: automatic).
    freq(analog_data* source, QJsonObject config);
    ~freq() override;

    using value::set_time;

    double dc() const { return _dc.load(); }
    // The crossings in the window, in seconds since the window was last
    // resized.
    QJsonArray fronts() const;
    // 0, then the period before each later crossing, in seconds.
    QJsonArray periods() const;
    // Sample variance of the periods (not a number for a single period).
    double variance() const { return _variance.load(); }

Q_SIGNALS:
    void dc_changed();

public Q_SLOTS:
    // Sets and announces the level, also when it is unchanged; +infinity
    // chooses the automatic level. A NaN is ignored.
    void set_dc(double value);

protected:
    void before_copying_data(iterator first, iterator last) override;
    void after_copying_data(iterator first, iterator last) override;
    void calculate() override;
    void set_time() override;

private:
    // Samples taken since the window was last resized; each sample's number
    // is the count when it was taken.
    quint64 _counter = 0;
    // The sample taken last. Not read from the window: a stretch as long as
    // the window has overwritten it by the time the crossings are sought.
    double _previous = 0.0;
    // Sample numbers of the crossings in the window, oldest first.
    std::deque<quint64> _fronts;
    std::atomic<double> _dc;
    std::vector<double> _periods;
    std::atomic<double> _variance{0.0};
    // The window's extremes for the automatic level; NaNs are kept out.
    moving::extremum_queue _highest{true};
    moving::extremum_queue _lowest{false};
};

} // namespace varn::math::instant
