#include "math/psd.h"

#include "core/analog_data.h"
#include "core/device_lock.h"

#include <algorithm>
#include <complex>

namespace varn::math {

double window_power(const fft* engine)
{
    const auto w = engine ? engine->window_data() : nullptr;
    if (!w)
        return 1.0;
    double sum = 0.0;
    for (double v : *w)
        sum += v * v;
    return sum / double(w->size());
}

double density_scale(const fft* engine, double window_power)
{
    // The frame length, not the number of lines: |X|² of an N-sample frame
    // carries N times the mean square of the windowed samples.
    const double d = double(engine->frame_length()) * engine->fs() * window_power;
    return d > 0.0 ? 2.0 / d : 0.0;
}

psd::psd(varn::analog_data* source)
    : QObject(source)
    , _source(source)
    , _owns_engine(true)
{
    const device_lock lock(source);
    _engine = new fft(source);
    init();
    connect_engine();
    connect(_engine, &fft::progress, this, &psd::progress);
}

psd::psd(fft* engine)
    : QObject(engine ? engine->ad() : nullptr)
    , _engine(engine)
    , _source(engine ? engine->ad() : nullptr)
{
    init();
    if (_engine)
        connect_engine();
}

psd::~psd()
{
    if (_engine) {
        // No frame may reach a half-destroyed object from a shared engine.
        const device_lock lock(_source);
        disconnect(_engine, nullptr, this, nullptr);
    }
    Q_EMIT deleting();
    cleanup();
    if (_owns_engine)
        delete _engine;
}

void psd::connect_engine()
{
    // Frames are taken on the delivery thread while the engine holds them: a
    // block may carry several, and a queued call would see only the last.
    connect(_engine, &fft::changed, this, &psd::data_changed, Qt::DirectConnection);
    connect(_engine, &fft::initialized, this, &psd::init);
    connect(_engine, &fft::frequency_changed, this, &psd::frequency_changed);
    connect(_engine, &fft::resolution_changed, this, &psd::resolution_changed);
    connect(_engine, &fft::window_changed, this, &psd::window_changed);
    connect(_engine, &fft::lines_changed, this, &psd::lines_changed);
}

double psd::frequency() const
{
    return _engine ? _engine->frequency() : 0.0;
}

void psd::set_frequency(double f)
{
    if (_engine)
        _engine->set_frequency(f);
    init();
}

double psd::resolution() const
{
    return _engine ? _engine->resolution() : 0.0;
}

void psd::set_resolution(double r)
{
    if (_engine)
        _engine->set_resolution(r);
    init();
}

int psd::lines() const
{
    return _engine ? _engine->lines() : 0;
}

void psd::set_lines(int n)
{
    if (_engine)
        _engine->set_lines(n);
    init();
}

fft::windows psd::window() const
{
    return _engine ? _engine->window() : fft::rectangular;
}

void psd::set_window(fft::windows w)
{
    if (_engine)
        _engine->set_window(w);
}

size_t psd::samples() const
{
    return _engine ? _engine->samples() : 0;
}

void psd::set_average(int n)
{
    if (n == _average || n < 1)
        return;
    {
        const device_lock lock(_source);
        _average = n;
    }
    init();
    Q_EMIT average_changed();
}

double psd::acq_time() const
{
    return _engine ? _engine->acq_time() * _average : 0.0;
}

void psd::init()
{
    if (!_engine)
        return;
    {
        const device_lock lock(_source);
        cleanup();
        _L = size_t(std::max(_engine->size(), 0));
        _window_power = window_power(_engine);
        _ring.build(_average, _L);
        _out = &_ring.output(*this);
        assign(_L, 0.0);
    }
    Q_EMIT initialized();
    Q_EMIT acq_time_changed();
}

void psd::cleanup()
{
    const device_lock lock(_source);
    _ring.release();
    _out = nullptr;
    clear();
}

void psd::data_changed()
{
    if (!_enabled)
        return;
    {
        const device_lock lock(_source);
        if (_ring.empty() || !_engine)
            return;
        before_updating();
        _out = &_ring.output(*this);
        calculate();
        full_ring_mean(_ring, *this);
        _acquired = _ring.advance();
        Q_EMIT acquired(_acquired);
        after_updating();
    }
    Q_EMIT changed();
}

void psd::calculate()
{
    const std::vector<std::complex<double>>& x = *_engine;
    const size_t n = std::min({_L, size_t(std::max(_engine->size(), 0)), x.size(), _out->size()});
    const double scale = density_scale(_engine, _window_power);
    for (size_t k = 0; k < n; ++k)
        (*_out)[k] = scale * std::norm(x[k]);
    if (n > 0)
        (*_out)[0] *= 0.5;
    _cnt = _engine->samples();
}

} // namespace varn::math
