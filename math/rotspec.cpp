/*
 * Computes an order spectrum: amplitude and phase of each line up to the rotation line times
 * order_max. Each engine frame reaches data_changed on the delivering thread. calculate then
 * stores every line's amplitude, may search for a new rotation line, and writes (amplitude,
 * degrees) for the first `_M` lines into the ring output. form_average averages the amplitudes and
 * takes the circular mean of the phases. init rebuilds the ring and the amplitude table under the
 * source's lock whenever the rotation line, the order count, the average, the unit or the engine's
 * geometry changes.
 */
#include "math/rotspec.h"

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "core/tolerance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varn::math {

rotspec::rotspec(varn::analog_data* source)
    : QObject(source)
    , spectrum_object(source, 1)
{
    const device_lock lock(source);
    _engine = new fft(source);
    // The order count starts at the full engine size, and the search frequency at a quarter of the
    // engine's top frequency.
    _order_max = engine_size();
    _search_freq = _engine->frequency() * 0.25;
    connect(_engine, &fft::frequency_changed, this, &rotspec::frequency_changed);
    connect(_engine, &fft::resolution_changed, this, &rotspec::resolution_changed);
    connect(_engine, &fft::window_changed, this, &rotspec::window_changed);
    connect(_engine, &fft::lines_changed, this, &rotspec::lines_changed);
    connect(_engine, &fft::overlap_changed, this, &rotspec::overlap_changed);
    connect(_engine, &fft::progress, this, &rotspec::progress);
    connect(_engine, &fft::initialized, this, &rotspec::init);
    // Frames are taken while the engine holds them, so the connection must be direct.
    connect(_engine, &fft::changed, this, &rotspec::data_changed, Qt::DirectConnection);
    init();
}

rotspec::~rotspec()
{
    Q_EMIT deleting();
    cleanup();
    // The engine was created here and is owned.
    delete _engine;
}

size_t rotspec::engine_size() const
{
    return size_t(std::max(_engine->size(), 0));
}

double rotspec::acq_time() const
{
    return _engine->acq_time();
}

void rotspec::set_rate(double value)
{
    if (_source)
        _source->set_rate(value);
    // The engine's pre-filter is a hidden channel, which a rate set on the
    // source does not reach.
    QMetaObject::invokeMethod(_engine, "set_rate", Qt::DirectConnection, Q_ARG(double, value));
}

void rotspec::set_average(int n)
{
    if (!accept_average(n))
        return;
    init();
    Q_EMIT average_changed();
}

void rotspec::set_threshold(double t)
{
    // The threshold is read per frame by find_first_freq, so changing it needs no rebuild.
    if (!differs(t, _threshold.load()))
        return;
    _threshold = t;
    Q_EMIT threshold_changed();
}

void rotspec::set_search_freq(double f)
{
    // A frequency above the engine's top frequency is refused.
    if (!(differs(f, _search_freq.load()) && f <= _engine->frequency()))
        return;
    {
        const device_lock lock(_source);
        _search_freq = f;
        _rotation_line = size_t(std::max(f / _engine->resolution(), 0.0));
    }
    Q_EMIT search_freq_changed();
    init();
}

void rotspec::set_order_max(size_t n)
{
    // The order count must lie in 1 … engine size.
    if (n == _order_max || n > engine_size() || n == 0)
        return;
    {
        const device_lock lock(_source);
        _order_max = n;
    }
    Q_EMIT order_max_changed();
    init();
}

void rotspec::set_search_type(search_types t)
{
    if (t == _search_type.load())
        return;
    _search_type = t;
    if (t == manual) {
        set_freq_idx(size_t(std::trunc(_search_freq.load()) / _engine->resolution()));
    } else {
        // The automatic searches widen the order count to the whole engine size, so that the
        // output covers every line.
        const size_t s = engine_size();
        if (s != _order_max && s != 0) {
            {
                const device_lock lock(_source);
                _order_max = s;
            }
            Q_EMIT order_max_changed();
            init();
        }
    }
    Q_EMIT search_type_changed();
}

void rotspec::set_unit(varn::units u)
{
    if (u == _unit)
        return;
    _unit = u;
    init();
    Q_EMIT unit_changed();
}

void rotspec::set_freq_idx(size_t i)
{
    if (i == _rotation_line || i == 0 || i >= engine_size())
        return;
    {
        const device_lock lock(_source);
        _rotation_line = i;
        // The search frequency is snapped to the chosen line.
        _search_freq = _engine->resolution() * double(i);
    }
    Q_EMIT search_freq_changed();
    // This also runs from calculate, when a search picks a new line, and then rebuilds the ring
    // during that frame.
    init();
}

void rotspec::init()
{
    bool clipped = false;
    {
        const device_lock lock(_source);
        cleanup();
        // A search frequency above the engine's range is lowered to its top frequency and
        // announced after the lock is released.
        if (_search_freq.load() > _engine->frequency()) {
            _search_freq = _engine->frequency();
            clipped = true;
        }
        const size_t s = engine_size();
        const double r = _engine->resolution();
        _rotation_line = s == 0 || r <= 0.0 ? 0 : std::min(size_t(std::max(_search_freq.load() / r, 0.0)), s - 1);
        // `_M` is the line times the order count, capped at s. For example, 100 × 4 gives 400,
        // while 100 × 800 gives 800. At least one slot is kept.
        _M = std::min(_rotation_line * _order_max, s);
        if (_M == 0)
            _M = 1;
        rebuild(_M);
        _amplitudes.assign(s, 0.0);
        _range_first = 0;
        // The automatic searches look only at the lines the output covers.
        _range_end = std::min(_M, _amplitudes.size());
    }
    if (clipped)
        Q_EMIT search_freq_changed();
    Q_EMIT initialized();
    Q_EMIT acq_time_changed();
}

void rotspec::cleanup()
{
    const device_lock lock(_source);
    release();
}

void rotspec::data_changed()
{
    update_frame();
}

void rotspec::announce_acquired(double percent)
{
    Q_EMIT acquired(percent);
}

void rotspec::announce_changed()
{
    Q_EMIT changed();
}

void rotspec::form_average()
{
    // With fewer than two slots this vector is left as calculate wrote it.
    if (_ring.slot_count() < 2)
        return;
    const size_t n = _ring.filled();
    for (size_t k = 0; k < size(); ++k) {
        double a = 0.0, c = 0.0, s = 0.0;
        for (size_t j = 0; j < n; ++j) {
            const auto& [amplitude, degrees] = _ring[j][k];
            // Phases are averaged as unit vectors. For example, 350° and 10° give atan2(0, 0.985)
            // = 0°, not 180°.
            const double phi = degrees * std::numbers::pi / 180.0;
            a += amplitude / double(n);
            c += std::cos(phi) / double(n);
            s += std::sin(phi) / double(n);
        }
        (*this)[k] = {a, std::atan2(s, c) * 180.0 / std::numbers::pi};
    }
}

void rotspec::calculate()
{
    const std::vector<std::complex<double>>& x = *_engine;
    const size_t s = std::min({engine_size(), x.size(), _amplitudes.size()});
    for (size_t k = 0; k < s; ++k)
        _amplitudes[k] = _engine->line_amplitude(k);
    switch (_search_type.load()) {
    case max: find_max_freq(); break;
    case first: find_first_freq(); break;
    default: break;
    }
    // A new rotation line rebuilt the ring.
    _out = &_ring.output(*this);
    // With no rotation line the output slot is left unwritten.
    if (_rotation_line == 0)
        return;
    for (size_t k = 0; k < std::min(_M, s) && k < _out->size(); ++k)
        (*_out)[k] = {_amplitudes[k], std::arg(x[k]) * 180.0 / std::numbers::pi};
}

void rotspec::find_max_freq()
{
    if (_range_first >= _range_end)
        return;
    const auto begin = _amplitudes.begin();
    // On a tie the lowest index wins. If that index is 0 it is refused by set_freq_idx.
    set_freq_idx(size_t(std::max_element(begin + std::ptrdiff_t(_range_first), begin + std::ptrdiff_t(_range_end)) - begin));
}

void rotspec::find_first_freq()
{
    const double t = _threshold.load();
    size_t i = _range_first;
    while (i < _range_end && _amplitudes[i] < t)
        ++i;
    if (i == _range_end)
        return;
    while (i + 1 < _range_end && _amplitudes[i + 1] > _amplitudes[i])
        ++i;
    set_freq_idx(i);
}

} // namespace varn::math
