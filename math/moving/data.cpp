/*
 * Runs the sliding-window loop shared by the statistic channels. set_data keeps the last W inputs
 * in a ring, calls remove_value for the value leaving and add_value for the one entering, then
 * replaces the sample with get_value. W is the window time times the rate, set through set_time,
 * load or set_parameter. Changing W, or calling reset_state, empties the ring and calls reset_time
 * so the statistic starts over.
 */
#include "math/moving/data.h"

#include "core/logger.h"
#include "core/settings_description.h"
#include "core/device_lock.h"
#include "core/tolerance.h"
#include "math/window_limits.h"

#include <cmath>
#include <new>

namespace varn::math::moving {

data::data(analog_data* source, bool hidden)
    : analog_data(source, hidden)
{
    set_time(1.0);
}

data::~data()
{
    prepare_deleting();
}

double data::time() const
{
    const double rate = get_rate();
    // Reads 0 while the rate is 0.
    return rate != 0.0 ? _w.load() / rate : 0.0;
}

void data::set_time(double seconds)
{
    const double rate = get_rate();
    // With W and the rate both 0 the difference is not a number: no change.
    if (!differs(seconds, _w.load() / rate))
        return;
    // Negative and NaN lengths, and lengths that window_samples rejects, are ignored.
    const auto w = seconds >= 0.0 ? window_samples(seconds, rate) : std::nullopt;
    if (!w || *w < 0)
        return;
    std::vector<double> window;
    // Memory is reserved before the lock is taken, so a failed allocation keeps the old window and
    // its statistic.
    try {
        window.reserve(size_t(*w));
    } catch (const std::bad_alloc&) {
        logger::error(QStringLiteral("math"), QStringLiteral("%1: no memory for a window of %2 samples, window kept")
                                                  .arg(full_name()).arg(*w));
        return;
    }
    {
        device_lock lock(this);
        _window.swap(window);
        // The new window starts empty and refills from the next block; _counter keeps running.
        _held = 0;
        _w = *w;
        _pos = 0;
        reset_time();
    }
    Q_EMIT time_changed();
}

void data::reset()
{
    device_lock lock(this);
    reset_state();
}

void data::reset_state()
{
    _window.clear();
    _held = 0;
    _counter = 0;
    _pos = 0;
    reset_time();
}

void data::reset_time()
{
}

double data::value_at(int i) const
{
    const int held = _held.load();
    // Once the window is full, _pos is the oldest slot; while it fills, _pos equals the count
    // held, so i = 0 is the oldest value in both cases. Example: with W = 4 after 6 samples, _pos
    // is 2, so value_at(0) is _window[2].
    return held > 0 ? _window[size_t((i + _pos) % held)] : 0.0;
}

void data::set_data(std::vector<double>::iterator first, std::vector<double>::iterator last)
{
    if (first != begin())
        assign(first, last);
    const int w = _w.load();
    // With no window, every output is 0.
    if (w <= 0) {
        std::fill(begin(), end(), 0.0);
    } else {
        for (double& sample : *this) {
            const double x = sample;
            if (_window.size() < size_t(w)) {
                _window.push_back(x);
                _held = int(_window.size());
            } else {
                // The leaving value goes out before the new one enters, so the statistic never
                // holds more than W values.
                remove_value(_window[size_t(_pos)]);
                _window[size_t(_pos)] = x;
            }
            add_value(x);
            ++_counter;
            if (++_pos == w)
                _pos = 0;
            // Each output is the statistic of the window ending at this sample.
            sample = get_value();
        }
    }
    analog_data::set_data(begin(), end());
}

void data::save(QDomElement& element)
{
    analog_data::save(element);
    element.setAttribute(QStringLiteral("time"), time());
}

void data::load(const QDomElement& element)
{
    analog_data::load(element);
    const QString text = element.attribute(QStringLiteral("time"), QStringLiteral("1"));
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // Text that is not a number, a negative or NaN length, or a length that window_samples refuses
    // keeps the current time.
    if (!ok || !(seconds >= 0.0) || !window_samples(seconds, get_rate())) {
        logger::warning(QStringLiteral("math"), QStringLiteral("%1: window \"%2\" is not a length of 0 to %3 s, kept %4 s")
                                                    .arg(full_name(), text).arg(max_window_seconds).arg(time()));
        return;
    }
    set_time(seconds);
}

QJsonObject data::settings() const
{
    auto result = analog_data::settings();
    const double rate = get_rate();
    // The shortest window offered is 100 samples, for example 0.1 s at 1000 Hz; with no rate it is
    // 0.
    result[QStringLiteral("20_window")] = settings_description::double_row(
        tr("Window") + QStringLiteral(", ") + tr("sec"), time(), rate > 0.0 ? 100.0 / rate : 0.0, max_window_seconds, 3);
    return result;
}

bool data::set_parameter(const QString& name, const QVariant& value)
{
    if (analog_data::set_parameter(name, value))
        return true;
    if (name != QLatin1String("window"))
        return false;
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (ok)
        set_time(seconds);
    // "window" is accepted even when the value is not a number; in that case the window stays
    // unchanged.
    return true;
}

} // namespace varn::math::moving
