/*
 * Measures a channel's frequency incrementally. Before a stretch of the window is overwritten, the
 * crossings and extremes of the leaving samples are dropped. After the stretch is written, its
 * samples enter the extremum queues and the level is chosen: either fixed, or the midpoint of the
 * window's range. Rising crossings are then recorded by sample number, and calculate runs on every
 * stretch to turn them into periods and a frequency. set_time clears everything when the window is
 * resized, so numbering restarts at zero.
 */
#include "math/instant/freq.h"

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "math/mathFunctions.h"

#include <cmath>
#include <limits>

namespace varn::math::instant {

namespace {

// Infinity marks the automatic level; a NaN from the configuration is mapped to it too.
constexpr double automatic = std::numeric_limits<double>::infinity();

} // namespace

freq::freq(analog_data* source, QJsonObject config)
    : value(source, config)
    , _dc(config.value(QStringLiteral("dc")).toDouble(automatic))
{
    if (std::isnan(_dc.load()))
        _dc = automatic;
    if (name().isNull())
        set_name(tr("frequency"));
}

freq::~freq()
{
    prepare_deleting();
}

void freq::set_dc(double value)
{
    if (std::isnan(value))
        return;
    _dc = value;
    Q_EMIT dc_changed();
}

void freq::before_copying_data(iterator first, iterator last)
{
    const quint64 n = window().size();
    for (quint64 number = _counter; first != last; ++first, ++number) {
        // The slots of a window not yet filled hold no sample.
        if (number < n)
            continue;
        // The sample in the slot being overwritten: with n = 100, the sample numbered 250 replaces
        // the one numbered 150.
        const quint64 leaving = number - n;
        // Crossings are kept oldest first, so only the front one can belong to the leaving sample.
        if (!_fronts.empty() && _fronts.front() == leaving)
            _fronts.pop_front();
        _highest.leave(leaving);
        _lowest.leave(leaving);
    }
}

void freq::after_copying_data(iterator first, iterator last)
{
    quint64 number = _counter;
    for (auto it = first; it != last; ++it, ++number) {
        if (std::isnan(*it))
            continue;
        _highest.enter(number, *it);
        _lowest.enter(number, *it);
    }
    // The level is chosen after the whole stretch has entered the queues. When no finite sample is
    // in the window, the level is NaN, no comparison holds and no crossing is recorded.
    double level = _dc.load();
    if (level == automatic)
        level = _highest.empty() ? std::numeric_limits<double>::quiet_NaN() : (_highest.front() + _lowest.front()) / 2.0;

    for (auto it = first; it != last; ++it) {
        // The first sample after a resize has no predecessor.
        if (_counter > 0 && _previous < level && level <= *it)
            _fronts.push_back(_counter);
        ++_counter;
        _previous = *it;
    }
    calculate();
}

void freq::calculate()
{
    _periods.clear();
    if (_fronts.size() < 2) {
        _value = 0.0;
        _variance = 0.0;
        return;
    }
    const double step = dt();
    _periods.reserve(_fronts.size());
    _periods.push_back(0.0);
    for (size_t i = 1; i < _fronts.size(); ++i)
        _periods.push_back(step * double(_fronts[i] - _fronts[i - 1]));
    // The periods add up to the span from the first to the last crossing.
    const double span = step * double(_fronts.back() - _fronts.front());
    // Example: crossings at samples 100, 200 and 300 with dt 1 ms give periods 0.1 s and 0.1 s.
    // The span is 0.2 s, so the value is 2 / 0.2 = 10 Hz.
    _value = double(_periods.size() - 1) / span;
    // The leading 0 is skipped, so the variance covers only real periods.
    _variance = mathFunctions::var(_periods.cbegin() + 1, _periods.cend());
}

void freq::set_time()
{
    // Crossing numbers refer to the old count, so they go with the extremes. The counter restarts
    // at 0, which keeps the stale _previous from forming a crossing.
    _fronts.clear();
    _periods.clear();
    _highest.clear();
    _lowest.clear();
    _variance = 0.0;
    _counter = 0;
}

QJsonArray freq::fronts() const
{
    // The lock keeps the delivering thread from changing _fronts while it is read.
    device_lock lock(source());
    const double step = dt();
    QJsonArray result;
    for (quint64 f : _fronts)
        result.append(double(f) * step);
    return result;
}

QJsonArray freq::periods() const
{
    device_lock lock(source());
    QJsonArray result;
    for (double p : _periods)
        result.append(p);
    return result;
}

} // namespace varn::math::instant
