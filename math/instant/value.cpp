/*
 * Implements the shared block machinery. The constructor reads the configuration, sizes the ring
 * window and connects to the source. data_changed copies each delivered block into the window
 * stretch by stretch, calling the before and after hooks around each copy and calculate whenever
 * the position wraps to 0. Results are then kept up to avg_cnt and announced. Reconfiguration and
 * readers take the source's device lock, and prepare_deleting drops the source once.
 */
#include "math/instant/value.h"

#include "core/analog_data.h"
#include "core/logger.h"
#include "core/device_lock.h"
#include "core/tolerance.h"
#include "math/window_limits.h"

#include <QtCore/QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace varn::math::instant {

namespace {

// Fewest samples a window holds; a shorter request is stretched to this.
constexpr int min_window = 10;
const QString log_tag = QStringLiteral("math");

} // namespace

value::value(analog_data* source, QJsonObject config)
    : _source(source)
{
    _name = config.value(QStringLiteral("name")).toString(QString());

    double t = config.value(QStringLiteral("time")).toDouble(0.1);
    // A missing, NaN, zero or negative time falls back to 0.1 s.
    if (std::isnan(t) || t <= 0.0) {
        t = 0.1;
    } else if (t > max_window_seconds) {
        logger::warning(log_tag, QStringLiteral("measurement \"%1\": window of %2 s is longer than %3 s, %3 s used")
                                     .arg(_name).arg(t).arg(max_window_seconds));
        t = max_window_seconds;
    }
    resize_window(t);

    const double avg = config.value(QStringLiteral("avg")).toDouble(1.0);
    if (avg < 0.0)
        logger::warning(log_tag, QStringLiteral("measurement \"%1\": averaging over %2 results, 1 used").arg(_name).arg(avg));
    // Anything below 1, NaN included, becomes 1. Fractions are truncated, so 3.7 gives 3, and huge
    // values are capped at the unsigned maximum.
    _avg_cnt = avg >= 1.0 ? unsigned(std::min(avg, double(std::numeric_limits<unsigned>::max()))) : 1u;

    _running = config.value(QStringLiteral("start")).toBool(true);
    _single_shot = config.value(QStringLiteral("single_shot")).toBool(false);

    const double delay = config.value(QStringLiteral("delay")).toDouble(0.0);
    if (delay < 0.0)
        logger::warning(log_tag, QStringLiteral("measurement \"%1\": delay of %2 s, 0 used").arg(_name).arg(delay));
    // The delay is rounded to samples at the source's rate; a negative delay gives 0.
    _delay = delay_samples(delay);

    if (source) {
        connect(source, &analog_data::data_changed, this, &value::data_changed, Qt::DirectConnection);
        // Direct, so the source pointer is forgotten before the channel is
        // gone, whichever thread deletes it.
        connect(source, &data_model_node::deleting, this, &value::disconnect_from_ad, Qt::DirectConnection);
    }
}

value::~value()
{
    prepare_deleting();
}

void value::prepare_deleting()
{
    // Each destructor in a chain calls this; only the first call has an effect.
    if (_prepared)
        return;
    _prepared = true;
    _running = false;
    detach();
}

void value::detach()
{
    auto src = _source.load();
    if (!src)
        return;
    device_lock lock(src);
    // The exchange under the lock lets only one caller disconnect, whether detach comes from the
    // deleting signal or from a destructor.
    if (_source.exchange(nullptr))
        QObject::disconnect(src, nullptr, this, nullptr);
}

void value::disconnect_from_ad()
{
    detach();
}

bool value::resize_window(double t)
{
    auto src = _source.load();
    const double rate = src ? src->get_rate() : 0.0;
    const auto samples = window_samples(t, rate);
    // When no sample count can be derived for this time and rate, nothing changes and false is
    // returned.
    if (!samples)
        return false;
    int n = *samples;
    _time = t;
    // Example: a count of 5 at 50 Hz becomes a 10-sample window, and time becomes 10 / 50 = 0.2 s.
    if (n < min_window) {
        n = min_window;
        if (rate > 0.0)
            _time = min_window / rate;
    }
    try {
        _window.assign(size_t(n), 0.0);
    } catch (const std::bad_alloc&) {
        logger::error(log_tag, QStringLiteral("measurement \"%1\": no memory for a window of %2 samples, %3 used")
                                   .arg(_name).arg(n).arg(min_window));
        _window.assign(min_window, 0.0);
        if (rate > 0.0)
            _time = min_window / rate;
    }
    // A resized window starts over: the position, the result and the kept results are all reset.
    _pos = 0;
    _value = 0.0;
    _values.clear();
    return true;
}

qint64 value::delay_samples(double seconds) const
{
    auto src = _source.load();
    const double n = std::round(seconds * (src ? src->get_rate() : 0.0));
    if (!(n > 0.0))
        return 0;
    // Counts beyond the qint64 range are capped at its maximum, which is about 9.22e18.
    return n >= 9.0e18 ? std::numeric_limits<qint64>::max() : qint64(n);
}

void value::set_name(QString value)
{
    if (value == _name)
        return;
    _name = value;
    Q_EMIT name_changed();
}

void value::set_time(double t)
{
    auto src = _source.load();
    if (!src)
        return;
    {
        device_lock lock(src);
        if (!resize_window(t))
            return;
        // The subclass hook runs under the same lock, so the delivering thread never meets a
        // resized window with stale subclass state.
        set_time();
    }
    if (differs(_time.load(), t, 1e-15))
        Q_EMIT time_changed();
}

void value::set_avg_cnt(uint value)
{
    // Averaging over no result would never finish a single shot.
    value = std::max(value, 1u);
    if (_avg_cnt.exchange(value) != value)
        Q_EMIT avg_cnt_changed();
}

bool value::start(double delay)
{
    device_lock lock(_source.load());
    // A second start while running changes nothing and returns false.
    if (_running)
        return false;
    _running = true;
    _values.clear();
    // A negative delay, as passed by start(), keeps the pending delay.
    if (delay >= 0.0)
        _delay = delay_samples(delay);
    // starting runs under the lock after the delay is set, so subclasses can read pending_delay.
    starting();
    return true;
}

void value::stop()
{
    device_lock lock(_source.load());
    _running = false;
    stopping();
}

QList<double> value::values() const
{
    device_lock lock(_source.load());
    // A deep copy: a shared one would leave the delivering thread appending
    // to a buffer that the caller still reads.
    return QList<double>(_values.begin(), _values.end());
}

double value::avg_value() const
{
    device_lock lock(_source.load());
    return _values.isEmpty() ? 0.0 : average(_values);
}

double value::announced(const QList<double>& kept) const
{
    return kept.back();
}

double value::average(const QList<double>& kept) const
{
    double s = 0.0;
    for (double v : kept)
        s += v;
    // Plain mean; avg_value handles the empty case before calling this.
    return s / double(kept.size());
}

double value::dt() const
{
    auto src = _source.load();
    // Without a source, dt is 0.
    return src ? 1.0 / src->get_rate() : 0.0;
}

double value::ptr() const
{
    device_lock lock(_source.load());
    return _pos * dt();
}

QJsonArray value::data() const
{
    device_lock lock(_source.load());
    QJsonArray result;
    for (double v : _window)
        result.append(v);
    return result;
}

std::pair<double, double> value::window_range() const
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty window reports a range of 0 to 0.
    if (_window.empty())
        return {0.0, 0.0};
    double lo = _window.front();
    double hi = lo;
    for (double v : _window) {
        if (std::isnan(v))
            return {nan, nan};
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

void value::before_copying_data(iterator, iterator)
{
}

void value::after_copying_data(iterator, iterator)
{
}

void value::set_time()
{
}

void value::starting()
{
}

void value::stopping()
{
}

void value::data_changed()
{
    auto src = _source.load();
    if (!_running || !src)
        return;
    const qint64 block = qint64(src->size());
    // Whole blocks are skipped while the delay outlasts them. For example, a delay of 1500 with
    // 1024-sample blocks skips one block, then copying starts at index 476 of the next.
    if (_delay >= block) {
        _delay -= block;
        return;
    }
    qint64 i = _delay;
    _delay = 0;
    while (i < block) {
        const qint64 n = qint64(_window.size());
        // A stretch ends at the window's end or the block's end, whichever comes first, so the
        // hooks always see one contiguous range of the window.
        const qint64 d = std::min(n - _pos, block - i);
        const auto first = _window.begin() + _pos;
        before_copying_data(first, first + d);
        std::copy(src->begin() + i, src->begin() + i + d, first);
        // The position wraps to 0 exactly when the window is full, which marks a completed window.
        _pos = int((_pos + d) % n);
        after_copying_data(first, first + d);
        i += d;
        if (_pos != 0)
            continue;
        // Tells calculate how far into the block the completed window reaches.
        _block_pos = i;
        calculate();
        // A window without a result keeps nothing, and a stop from within calculate ends the
        // delivery.
        if (std::exchange(_no_result, false)) {
            if (!_running)
                return;
            continue;
        }
        _values.append(_value.load());
        // In single-shot mode the measurement stops after exactly avg_cnt results.
        const bool done = _single_shot && _values.size() == qsizetype(_avg_cnt.load());
        if (done)
            _running = false;
        // If avg_cnt was lowered, the oldest results are dropped until the list fits.
        while (_values.size() > qsizetype(_avg_cnt.load()))
            _values.removeFirst();
        const double result = announced(_values);
        _value = result;
        Q_EMIT changed(result);
        if (done) {
            Q_EMIT finished();
            return;
        }
        // A directly connected receiver may have stopped the measurement.
        if (!_running)
            return;
    }
}

} // namespace varn::math::instant
