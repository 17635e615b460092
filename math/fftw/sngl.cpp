/*
 * Runs the single-channel engine. set_source puts a hidden elliptic low-pass on the source, and
 * layout() derives the decimation ratio, band, frame length N, line spacing, overlap and window
 * from the stored settings. data_recieved() feeds every filtered block through the resampler into
 * the frame buffer. Each full frame is windowed, padded with zeros, transformed into the shared
 * _out, stored among the newest avg spectra and handed to the kind's update(). init(config),
 * set_parameter and the setters store values and then run layout() under both locks.
 */
#include "math/fftw/sngl.h"

#include "core/logger.h"
#include "core/make_child.h"
#include "core/settings_description.h"
#include "core/tolerance.h"
#include "math/fftw/plan.h"
#include "math/filter_iir.h"
#include "math/resampler.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

namespace varn::math::fftw {

std::mutex sngl::using_out_mutex;
// Sized for the longest frame. Every engine's plan is made on this same array, which is aligned to
// 64 bytes.
alignas(64) std::complex<double> sngl::_out[sngl::max_frame_length];

namespace {

const QString log_tag = QStringLiteral("math");
constexpr double pi = std::numbers::pi;
// Windows are numbered 0 to 9. Only number 9, the exponential window, uses the decay and adds the
// "decay" key.
constexpr int window_count = 10;
constexpr int exponential_window = 9;
// Used when neither a resolution nor a frame length is set.
constexpr size_t default_frame_length = 1000;

// Window value at position i of n; `decay` is the end value of the
// exponential window. Every value includes the window's amplitude
// correction.
double window_value(int window, size_t i, size_t n, double decay)
{
    // x runs from 0 to (n − 1) / n. For a Hann window with n = 4, c1 is 1, 0, −1, 0 and the values
    // are 0, 0.5, 1, 0.5, each times 2.07.
    const double x = double(i) / double(n);
    const double c1 = std::cos(2.0 * pi * x);
    switch (window) {
    case 1: return std::sin(pi * x) * 1.626;
    case 2: return (0.5 - 0.5 * c1) * 2.07;
    case 3: return (0.62 - 0.48 * std::abs(x - 0.5) - 0.38 * c1) * 2.07;
    case 4: return (0.54 - 0.46 * c1) * 1.918;
    case 5: return (0.42 - 0.5 * c1 + 0.08 * std::cos(4.0 * pi * x)) * 2.464;
    case 6:
        return (0.359 - 0.488 * c1 + 0.141 * std::cos(4.0 * pi * x) - 0.012 * std::cos(6.0 * pi * x)) * 2.883;
    case 7:
        return (1.0 - 1.93 * c1 + 1.29 * std::cos(4.0 * pi * x) - 0.388 * std::cos(6.0 * pi * x)
                + 0.032 * std::cos(8.0 * pi * x))
            * 1.035;
    // With n = 5, n / 2 is 2, so only positions 0 and 1 are 1.
    case 8: return i < n / 2 ? 1.0 : 0.0;
    // decay^(i / (n − 1)): exp(i·ln(decay) / (n − 1)), but defined for a
    // decay of 0 too.
    case 9: return std::pow(decay, double(i) / double(n - 1));
    // Window 0, the rectangular window, takes this branch.
    default: return 1.0;
    }
}

// seconds × rate as a count of samples; a negative or undefined delay is
// none.
size_t delay_samples(double seconds, double rate, const QString& what)
{
    // The count is in source samples, because data_recieved counts them before decimation. A delay
    // of 0.5 s at 2000 Hz gives 1000.
    const double n = std::round(seconds * rate);
    // Written as !(n >= 0) so that a NaN is caught along with negative values.
    if (!(n >= 0.0)) {
        logger::warning(log_tag, QStringLiteral("FFT: delay of %1 s %2, no delay used").arg(seconds).arg(what));
        return 0;
    }
    // Capped so that the conversion to size_t stays in range, infinity included.
    return n >= 1e18 ? size_t(1e18) : size_t(n);
}

void refuse(const QString& key, const QJsonValue& value)
{
    // The value as JSON, without the brackets of the array that carries it.
    const auto text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    logger::warning(log_tag,
                    QStringLiteral("FFT: \"%1\" of %2 refused, the current value kept").arg(key, text.mid(1, text.size() - 2)));
}

template <class T>
QJsonArray json_array(const T& values)
{
    QJsonArray result;
    for (double v : values)
        result.append(v);
    return result;
}

} // namespace

// _device is declared before _output, so the device lock is taken first and released last.
sngl::locked::locked(const sngl* engine)
    : _device(engine->filter())
    , _output(using_out_mutex)
{
}

// Delegating first means the resampler and the plan exist before set_source runs init().
sngl::sngl(varn::analog_data* source, QJsonObject config)
    : sngl()
{
    set_source(source, config);
}

sngl::sngl()
    : _resampler(new resampler(1, this))
    , _forward(std::make_unique<plan>())
{
}

sngl::~sngl()
{
    // Deliveries stop before the deleting notice goes out.
    detach();
    Q_EMIT deleting();
}

void sngl::detach()
{
    // Runs once. After it, set_source also returns at once, so no new filter is ever attached.
    if (_detached)
        return;
    _detached = true;
    if (auto f = filter()) {
        // The delivery in progress ends before the filter goes; its deleting
        // notice clears the pointer.
        device_lock lock(f);
        delete f;
    }
}

void sngl::set_source(varn::analog_data* source, const QJsonObject& config)
{
    if (_detached)
        return;
    // The old filter's deleting signal runs reset_filter, which clears _filter and emits
    // source_changed.
    if (auto f = filter()) {
        device_lock lock(f);
        delete f;
    }
    if (!source)
        return;
    // Held until the filter is connected, so that no block reaches a filter
    // or an engine that is half set up.
    device_lock lock(source);
    auto f = make_child<filter_iir>(source, true);
    f->set_kind(filter_iir::elliptic);
    f->set_type(filter_iir::lowpass);
    f->set_order(12);
    f->set_ripple(0.001);
    f->set_slope(0);
    // A direct connection, so the pointer is cleared on the deleting thread before the filter is
    // gone.
    connect(f, &data_model_node::deleting, this, &sngl::reset_filter, Qt::DirectConnection);
    // The filter is stored before init() so that layout() finds it. data_changed is connected
    // last, once buffers exist.
    _filter.store(f);
    Q_EMIT source_changed();
    init(config);
    connect(f, &analog_data::data_changed, this, &sngl::data_recieved, Qt::DirectConnection);
}

varn::analog_data* sngl::source() const
{
    auto f = filter();
    // The source is the filter's parent node.
    return f ? qobject_cast<varn::analog_data*>(f->parent_node()) : nullptr;
}

void sngl::reset_filter()
{
    _filter.store(nullptr);
    Q_EMIT source_changed();
}

double sngl::reference() const
{
    // Cached, so a call made after the source is gone still returns the last known level.
    if (auto f = filter())
        _reference.store(f->reference());
    return _reference.load();
}

void sngl::refresh()
{
    // update() expects the output mutex, and the device lock keeps deliveries out meanwhile.
    const locked guard(this);
    update();
    Q_EMIT changed();
}

void sngl::read_option(const QJsonObject& config, const QString& key, const QString& alias, std::atomic<int>& field)
{
    // The alias is read after the key, so when both are present the alias's value wins.
    for (const auto& k : {key, alias})
        if (config.contains(k))
            field.store(config.value(k).toInt(0));
}

int sngl::option_value(const QVariant& value, int lo, int hi)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    return ok && v >= lo && v <= hi ? v : -1;
}

QJsonArray sngl::with_keys(QJsonArray keys, const QStringList& own)
{
    // A kind's keys go before the last key. For the engine's list that key is "acq_time". An empty
    // list, with no source, stays empty.
    if (!keys.isEmpty())
        for (const auto& k : own)
            keys.insert(keys.size() - 1, k);
    return keys;
}

void sngl::init()
{
    const locked guard(this);
    layout();
}

void sngl::layout()
{
    auto f = filter();
    if (!f)
        return;
    const double rate = f->get_rate();
    if (!std::isfinite(rate) || rate <= 0.0) {
        logger::warning(log_tag, QStringLiteral("FFT on %1: the rate %2 gives no spectrum").arg(f->full_name()).arg(rate));
        return;
    }

    // At 48000 Hz, asking for 1000 Hz gives round(48000 / 2000) = 24 and a band of 1000 Hz. Asking
    // for 1100 Hz gives 22, so the band becomes 1090.9 Hz, which replaces the asked frequency.
    const double ratio = std::round(rate / (2.0 * _frequency.load()));
    const size_t r = size_t(std::clamp(ratio, 1.0, double(resampler::max_ratio)));
    _ratio.store(r);
    const double band = rate / double(r) * 0.5;
    if (differs(band, _frequency.load())) {
        _frequency.store(band);
        Q_EMIT freq_changed();
    }

    size_t n = _frame_length.load();
    const double res = _resolution.load();
    // A resolution fixes N as twice the line count: a band of 1000 Hz at 1 Hz gives 1000 lines and
    // N = 2000. A resolution of 0 takes the stored length, clamped to 2 … max_frame_length, or
    // 1000 when it is 0.
    if (res != 0.0)
        n = 2 * size_t(std::clamp(std::round(band / res), 1.0, double(max_lines)));
    else
        n = n != 0 ? std::clamp<size_t>(n, 2, max_frame_length) : default_frame_length;

    bool new_layout = false;
    // This is the actual spacing after rounding. It is stored back so that the resolution matches
    // N, for example 1000 / 1000 = 1.0.
    const double line = band / (double(n) * 0.5);
    if (differs(res, line)) {
        _resolution.store(line);
        Q_EMIT res_changed();
        new_layout = true;
    }
    // The size of _input marks the current layout. init(config) clears it, so every configuration
    // takes the full branch below.
    if (_input.size() != n) {
        _frame_length.store(n);
        Q_EMIT samples_changed();
        new_layout = true;
    }

    // At least one sample of each frame stays data.
    if (_zeros.load() >= n) {
        logger::warning(log_tag, QStringLiteral("FFT on %1: %2 zeros in a frame of %3, %4 used")
                                     .arg(f->full_name()).arg(_zeros.load()).arg(n).arg(n - 1));
        _zeros.store(n - 1);
    }
    // The kept overlap stays below the data samples, so each frame needs at least one new sample.
    // With d = 1000 and an overlap of 1.0, kept becomes 999 and the stored overlap 0.999.
    const size_t d = n - _zeros.load();
    size_t kept = size_t(std::llround(double(d) * _overlap.load()));
    if (kept >= d) {
        kept = d - 1;
        _overlap.store(double(d - 1) / double(d));
    }
    _overlap_samples.store(kept);

    // With the same layout, the buffers, collected samples and stored spectra stay, and only the
    // window is rebuilt.
    if (!new_layout) {
        build_window();
        return;
    }
    // The filter's cut-off is set to half the source rate here, and restart() sets it to the band.
    f->reset();
    f->set_frequency(rate * 0.5);
    _resampler->setup(int(r));
    try {
        build_window();
        _frame.clear();
        _frame.reserve(n);
        _input.assign(n, 0.0);
        _spectra.clear();
        _last_frame.clear();
        assign(n / 2 + 1, 0.0);
    } catch (const std::bad_alloc&) {
        // Left without buffers, the engine ignores every block.
        logger::error(log_tag, QStringLiteral("FFT on %1: no memory for frames of %2 samples").arg(f->full_name()).arg(n));
        // Swapping with empty vectors frees the memory. data_recieved then sees _input.size() != n
        // and returns.
        std::vector<double>().swap(_input);
        std::vector<double>().swap(_window_values);
        clear();
    }
    _input_count = 0;
    _count = 0;
    Q_EMIT inited();
    Q_EMIT changed();
    Q_EMIT progress_changed();
}

void sngl::build_window()
{
    const size_t n = _frame_length.load();
    const int w = _window.load();
    const double decay = _decay.load();
    if (w < 0 || w >= window_count) {
        // An unknown window keeps its values; new positions are 0.
        _window_values.resize(n, 0.0);
    } else {
        _window_values.resize(n);
        for (size_t i = 0; i < n; ++i)
            _window_values[i] = window_value(w, i, n, decay);
    }
    double sum = 0.0;
    for (double v : _window_values)
        sum += v;
    // The mean window value, or 1 with no values. For the Hann window with n = 4 it is (0 + 0.5 +
    // 1 + 0.5) × 2.07 / 4 = 1.035.
    _beta.store(n ? sum / double(n) : 1.0);
}

void sngl::init(const QJsonObject& config)
{
    const locked guard(this);
    // Without a "res" or "samples" key, layout() falls back to 1000 samples. With a nonzero "res",
    // the resolution decides N over "samples".
    _resolution.store(0.0);
    _frame_length.store(0);
    _input.clear();

    for (auto it = config.begin(); it != config.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == QLatin1String("frequency") || key == QLatin1String("freq")) {
            const double v = value.toDouble(_frequency.load());
            if (std::isfinite(v) && v > 0.0)
                _frequency.store(v);
            else
                refuse(key, value);
        } else if (key == QLatin1String("resolution") || key == QLatin1String("res")) {
            const double v = value.toDouble(_resolution.load());
            if (std::isfinite(v) && v >= 0.0)
                _resolution.store(v);
            else
                refuse(key, value);
        } else if (key == QLatin1String("samples")) {
            // "samples" counts lines, so 512 gives N = 1024. A non-number keeps the current line
            // count.
            const double v = value.toDouble(double(_frame_length.load() / 2));
            if (!(v >= 0.0)) {
                refuse(key, value);
            } else {
                if (v > double(max_lines))
                    logger::warning(log_tag, QStringLiteral("FFT: %1 lines asked for, %2 used").arg(v).arg(max_lines));
                _frame_length.store(2 * size_t(std::min(v, double(max_lines))));
            }
        } else if (key == QLatin1String("zeros")) {
            const double v = value.toDouble(double(_zeros.load()));
            // A NaN fails the test and is refused. Infinity is capped at max_frame_length.
            if (v >= 0.0)
                _zeros.store(size_t(std::min(v, double(max_frame_length))));
            else
                refuse(key, value);
        } else if (key == QLatin1String("average") || key == QLatin1String("avg")) {
            const int v = value.toInt(int(_avg.load()));
            if (v >= 0)
                _avg.store(size_t(v));
            else
                refuse(key, value);
        } else if (key == QLatin1String("overlap")) {
            const double v = value.toDouble(_overlap.load());
            // The overlap is clamped to 0 … 1, and layout() then keeps it below a whole frame.
            if (!std::isnan(v))
                _overlap.store(std::clamp(v, 0.0, 1.0));
            else
                refuse(key, value);
        } else if (key == QLatin1String("window")) {
            // Not checked here: build_window treats an unknown number by keeping the old values.
            _window.store(value.toInt(_window.load()));
        } else if (key == QLatin1String("decay")) {
            // A non-number reads as 0, which is accepted. The exponential window is then 1 at
            // position 0 and 0 elsewhere.
            const double v = value.toDouble(0.0);
            if (std::isfinite(v) && v >= 0.0)
                _decay.store(v);
            else
                refuse(key, value);
        } else if (key == QLatin1String("is_single") || key == QLatin1String("single_shot")) {
            _single_shot.store(value.toBool(_single_shot.load()));
        } else if (key == QLatin1String("start")) {
            _running.store(value.toBool(_running.load()));
        }
    }

    layout();

    auto f = filter();
    // The delay is read only with a source, since it is converted at the source rate.
    if (f && config.contains(QStringLiteral("delay")))
        _delay.store(delay_samples(config.value(QStringLiteral("delay")).toDouble(0.0), f->get_rate(),
                                   QStringLiteral("in a configuration")));
}

QJsonObject sngl::config()
{
    QJsonObject result;
    // Each key of parameter_keys() with the "value" of its row, so the result holds only the keys
    // offered for the current window.
    for (const auto& key : parameter_keys()) {
        const QString k = key.toString();
        result[k] = parameter(k).value(QStringLiteral("value"));
    }
    return result;
}

double sngl::resolution() const
{
    return _resolution.load();
}

QJsonArray sngl::parameter_keys()
{
    if (!filter())
        return {};
    QJsonArray keys{QStringLiteral("freq"), QStringLiteral("res"),     QStringLiteral("samples"),
                    QStringLiteral("avg"),  QStringLiteral("overlap"), QStringLiteral("window")};
    // "decay" is offered only while the exponential window is chosen.
    if (_window.load() == exponential_window)
        keys.append(QStringLiteral("decay"));
    keys.append(QStringLiteral("acq_time"));
    return keys;
}

QJsonObject sngl::parameter(const QString& key)
{
    namespace sd = settings_description;
    if (key == QLatin1String("freq")) {
        auto f = filter();
        return sd::double_row(tr("Frequency"), frequency(), 0.0, f ? f->get_rate() * 0.5 : 0.0, 3);
    }
    if (key == QLatin1String("res")) {
        const double band = frequency();
        // The range runs from band / max_lines to band / 10, so at most max_lines and at least 10
        // lines.
        return sd::double_row(tr("Resolution"), _resolution.load(), band / double(max_lines), band / 10.0, 6);
    }
    if (key == QLatin1String("samples"))
        return sd::double_row(tr("Samples"), double(samples()), 10, double(max_lines), 0);
    if (key == QLatin1String("acq_time"))
        return sd::label_row(tr("Acq. time"), acq_time());
    if (key == QLatin1String("acq_samples"))
        return sd::label_row(tr("Acq. samples"), acq_samples());
    if (key == QLatin1String("avg"))
        return sd::double_row(tr("Average"), avg(), 1, 1000, 0);
    if (key == QLatin1String("overlap"))
        return sd::double_row(tr("Overlap"), overlap(), 0, 0.99, 2);
    if (key == QLatin1String("window")) {
        const QJsonArray items{tr("Rectangular"), tr("Cosine"),          tr("Hann"),    tr("Bartlett_hann"),
                               tr("Hamming"),     tr("Blackman"),        tr("Blackman_harris"),
                               tr("Flattop"),     tr("Half_rect"),       tr("Exponential")};
        return sd::combobox_row(tr("Window"), window(), items);
    }
    if (key == QLatin1String("decay"))
        return sd::double_row(tr("Decay"), decay(), 0, 1, 3);
    return {};
}

bool sngl::set_parameter(const QString& key, const QVariant& value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    const bool number = ok && std::isfinite(v);
    const locked guard(this);
    if (key == QLatin1String("freq")) {
        if (!number || v <= 0.0)
            return false;
        _frequency.store(v);
    } else if (key == QLatin1String("res")) {
        if (!number || v < 0.0)
            return false;
        _resolution.store(v);
    } else if (key == QLatin1String("samples")) {
        if (!number || v < 1.0)
            return false;
        // The line count is turned into a resolution over the current band: 1000 Hz and 500 lines
        // give 2 Hz, and layout() then makes N = 1000.
        _resolution.store(_frequency.load() / std::round(v));
    } else if (key == QLatin1String("avg")) {
        // Only whole numbers that fit an int are accepted.
        if (!number || v < 0.0 || v != std::floor(v) || v > std::numeric_limits<int>::max())
            return false;
        _avg.store(size_t(v));
    } else if (key == QLatin1String("overlap")) {
        if (!number || v < 0.0 || v > 1.0)
            return false;
        _overlap.store(v);
    } else if (key == QLatin1String("window")) {
        if (!number || v < 0.0 || v >= window_count || v != std::floor(v))
            return false;
        _window.store(int(v));
    } else if (key == QLatin1String("decay")) {
        if (!number || v < 0.0)
            return false;
        _decay.store(v);
    } else if (key == QLatin1String("is_single") || key == QLatin1String("single_shot")) {
        // Read as a boolean, so the number check does not apply.
        _single_shot.store(value.toBool());
    } else {
        return false;
    }
    // Every accepted change lays out again under the same guard.
    layout();
    return true;
}

void sngl::set_freq(double value)
{
    // Invalid values are ignored without a warning.
    if (!std::isfinite(value) || value <= 0.0)
        return;
    const locked guard(this);
    _frequency.store(value);
    layout();
}

void sngl::set_res(double value)
{
    if (!std::isfinite(value) || value < 0.0)
        return;
    const locked guard(this);
    _resolution.store(value);
    layout();
}

void sngl::start()
{
    const locked guard(this);
    restart();
}

void sngl::start(double delay)
{
    const locked guard(this);
    // Without a source, the stored delay is kept.
    if (auto f = filter())
        _delay.store(delay_samples(delay, f->get_rate(), QStringLiteral("at a start")));
    restart();
}

void sngl::restart()
{
    // Resets the filter and sets its cut-off to the band.
    if (auto f = filter()) {
        f->reset();
        f->set_frequency(_frequency.load());
    }
    const size_t n = _frame_length.load();
    _frame.clear();
    _running.store(true);
    _input_count = 0;
    _spectra.clear();
    _last_frame.clear();
    _count = 0;
    // After purge() the buffers hold one value each. They grow back here so that data_recieved
    // finds _input.size() == n.
    if (_input.size() < n)
        _input.resize(n, 0.0);
    if (_window_values.size() < n)
        build_window();
}

void sngl::stop()
{
    // Takes no lock. data_recieved checks the flag before each sample, so collection stops within
    // the current block.
    _running.store(false);
}

void sngl::purge()
{
    if (auto f = filter())
        f->purge();
    const locked guard(this);
    // Buffers of one value make data_recieved return at once until a start or a layout resizes
    // them.
    std::vector<double>(1, 0.0).swap(_frame);
    std::vector<double>(1, 0.0).swap(_input);
    std::vector<double>(1, 0.0).swap(_window_values);
    _spectra.clear();
    std::vector<double>().swap(_last_frame);
    _forward->reset();
}

size_t sngl::frame_samples() const
{
    const size_t n = _frame_length.load();
    const size_t z = _zeros.load();
    return n > z ? n - z : 0;
}

double sngl::progress() const
{
    // The device lock is needed because _frame is written during deliveries.
    const device_lock lock(filter());
    const size_t n = _frame_length.load();
    // A frame completes at N − Z samples, so with zeros the fraction peaks below 1. N = 1000 and Z
    // = 200 complete at 0.8.
    return n ? double(_frame.size()) / double(n) : 0.0;
}

double sngl::acq_samples() const
{
    const double n = double(_frame_length.load());
    // N + (avg − 1)(N − overlap): N = 1000, 500 overlapping samples and avg 4 give 1000 + 3 × 500
    // = 2500.
    return (n - double(_overlap_samples.load())) * (double(_avg.load()) - 1.0) + n;
}

double sngl::acq_time() const
{
    // Divides by the decimated rate, twice the band: 2500 / 2000 = 1.25 s.
    return acq_samples() / frequency() * 0.5;
}

uint sngl::acq_source_samples() const
{
    // One frame in source samples: N × ratio.
    return uint(_frame_length.load() * _ratio.load());
}

QJsonArray sngl::data() const
{
    const device_lock lock(filter());
    // The kind's result, through the std::vector base.
    return json_array(static_cast<const std::vector<double>&>(*this));
}

QJsonArray sngl::real() const
{
    return newest_part(false);
}

QJsonArray sngl::imag() const
{
    return newest_part(true);
}

QJsonArray sngl::newest_part(bool imaginary) const
{
    const device_lock lock(filter());
    QJsonArray result;
    if (!_spectra.empty())
        for (const auto& x : _spectra.back())
            result.append(imaginary ? x.imag() : x.real());
    return result;
}

QJsonArray sngl::buffer() const
{
    const device_lock lock(filter());
    return json_array(_frame);
}

QJsonArray sngl::win_buffer() const
{
    const device_lock lock(filter());
    return json_array(_window_values);
}

void sngl::get_buffer(std::back_insert_iterator<std::vector<double>> out) const
{
    const device_lock lock(filter());
    std::copy(_last_frame.begin(), _last_frame.end(), out);
}

void sngl::get_data(std::back_insert_iterator<std::vector<std::complex<double>>> out) const
{
    const device_lock lock(filter());
    if (!_spectra.empty())
        std::copy(_spectra.back().begin(), _spectra.back().end(), out);
}

void sngl::get_ffts(std::back_insert_iterator<std::list<std::vector<std::complex<double>>>> out) const
{
    const device_lock lock(filter());
    std::copy(_spectra.begin(), _spectra.end(), out);
}

void sngl::data_recieved()
{
    auto f = filter();
    if (!f)
        return;
    // The delivery already holds the source's device lock, and this is the second lock of the
    // fixed order.
    const std::lock_guard out(using_out_mutex);
    const size_t n = _frame_length.load();
    const size_t d = n - _zeros.load();
    // Purged, or laid out without memory: nothing to collect into.
    if (n == 0 || _input.size() != n || _window_values.size() < n)
        return;
    const size_t delay = _delay.load();
    // Iterates over the filter's output samples of this block.
    for (double x : *f) {
        if (!_running.load(std::memory_order_relaxed))
            break;
        float sample = float(x);
        const bool produced = _resampler->process(&sample);
        // The resampler runs before the delay check, so its state advances through the delay.
        // _input_count counts every source sample, including those with no output.
        if (_input_count++ < delay || !produced)
            continue;
        _frame.push_back(double(_resampler->get(0)));
        // A frame is full at N − Z data samples.
        if (_frame.size() >= d)
            complete_frame();
    }
    Q_EMIT progress_changed();
}

void sngl::complete_frame()
{
    transform(_frame.data());
    // The next frame starts with the overlap; a frame left whole would
    // never complete again.
    const size_t kept = std::min(_overlap_samples.load(), _frame.size());
    // The last kept samples move to the front. With d = 1000 and 500 kept, samples 500 … 999
    // become 0 … 499.
    std::copy(_frame.end() - std::ptrdiff_t(kept), _frame.end(), _frame.begin());
    _frame.resize(kept);
}

void sngl::transform(const double* frame)
{
    const size_t n = _frame_length.load();
    const size_t d = n - _zeros.load();
    // The unwindowed samples are kept for get_buffer.
    _last_frame.assign(frame, frame + d);
    for (size_t j = 0; j < d; ++j)
        _input[j] = frame[j] * _window_values[j];
    // The last Z values of the transform input are the zero padding.
    std::fill(_input.begin() + std::ptrdiff_t(d), _input.end(), 0.0);
    do_fft();
    update();
    ++_count;
    Q_EMIT changed();
    Q_EMIT progress_changed();
    // With avg 4, finished is emitted after frames 4, 8 and so on, and a single shot stops after
    // frame 4. With avg 0 it is emitted after every frame.
    const size_t a = _avg.load();
    if (a == 0 || _count % a == 0)
        Q_EMIT finished();
    if (_single_shot.load() && _count >= a)
        _running.store(false);
}

void sngl::forward()
{
    // Writes N / 2 + 1 lines into the shared _out.
    _forward->r2c(_frame_length.load(), _input.data(), _out);
}

void sngl::do_fft()
{
    const size_t lines = _frame_length.load() / 2 + 1;
    forward();
    // A kind may change _out here before it is copied into the stored spectra.
    preprocess();

    const size_t a = _avg.load();
    std::vector<std::complex<double>> spectrum;
    // Drops the oldest spectra until fewer than avg remain. With avg 4 and four stored, one goes
    // and one comes. With avg 0 all are dropped and nothing is stored.
    while (!_spectra.empty() && _spectra.size() >= a) {
        // The oldest one's memory serves the newest.
        spectrum.swap(_spectra.front());
        _spectra.pop_front();
    }
    if (a == 0)
        return;
    spectrum.assign(_out, _out + lines);
    _spectra.push_back(std::move(spectrum));
}

// Empty in the engine. Each kind fills its result here.
void sngl::update()
{
}

void sngl::preprocess()
{
}

} // namespace varn::math::fftw

#include "moc_sngl.cpp"
