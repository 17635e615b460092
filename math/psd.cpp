/*
 * Turns each frame of an FFT engine into a one-sided power spectral density. data_changed hands
 * each frame to update_frame. calculate writes |X|² times the density scale into `_out`, and
 * form_average writes the mean of the ring into this vector. The acquired and changed signals are
 * announced through the two announce methods. Setters pass their value to the engine and then call
 * init, which rebuilds the buffers to the engine's size under the source's lock. An engine created
 * by this object is owned and deleted with it; a shared one is only disconnected.
 */
#include "math/psd.h"

#include "core/analog_data.h"
#include "core/device_lock.h"

#include <algorithm>
#include <complex>

namespace varn::math {

double window_power(const fft* engine)
{
    // With no engine or no window the power is 1, as for a rectangular window.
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
    // For N = 1024, fs = 1024 Hz and a rectangular window the scale is 2 / 1048576. A zero length
    // or rate gives 0, not a division by zero.
    return d > 0.0 ? 2.0 / d : 0.0;
}

psd::psd(varn::analog_data* source)
    : QObject(source)
    , spectrum_object(source, 8)
    , _owns_engine(true)
{
    // The engine is created under the source's lock.
    const device_lock lock(source);
    _engine = new fft(source);
    init();
    connect_engine();
    // Only an engine of its own has its progress signal forwarded.
    connect(_engine, &fft::progress, this, &psd::progress);
}

psd::psd(fft* engine)
    : QObject(engine ? engine->ad() : nullptr)
    , spectrum_object(engine ? engine->ad() : nullptr, 8)
    , _engine(engine)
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
        // The disconnect happens under the source's lock.
        disconnect(_engine, nullptr, this, nullptr);
    }
    Q_EMIT deleting();
    cleanup();
    // A shared engine is left to its owner.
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
    // The engine's new geometry is followed by a rebuild of the buffers and the window power.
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
    // An average refused by accept_average changes nothing and emits nothing.
    if (!accept_average(n))
        return;
    init();
    Q_EMIT average_changed();
}

double psd::acq_time() const
{
    // The acquisition time is one frame's time times the number of frames averaged.
    return _engine ? _engine->acq_time() * average() : 0.0;
}

void psd::init()
{
    if (!_engine)
        return;
    {
        const device_lock lock(_source);
        cleanup();
        // A negative engine size is taken as 0 lines.
        _L = size_t(std::max(_engine->size(), 0));
        _window_power = window_power(_engine);
        rebuild(_L);
    }
    Q_EMIT initialized();
    Q_EMIT acq_time_changed();
}

void psd::cleanup()
{
    const device_lock lock(_source);
    release();
}

void psd::data_changed()
{
    update_frame();
}

bool psd::frame_ready(const QObject*)
{
    // Frames are accepted only while an engine is attached.
    return _engine != nullptr;
}

void psd::form_average()
{
    full_ring_mean(_ring, *this);
}

void psd::announce_acquired(double percent)
{
    Q_EMIT acquired(percent);
}

void psd::announce_changed()
{
    Q_EMIT changed();
}

void psd::calculate()
{
    const std::vector<std::complex<double>>& x = *_engine;
    // The count is bounded by every buffer involved, so a frame that meets a buffer of another
    // size does not run past either one.
    const size_t n = std::min({_L, size_t(std::max(_engine->size(), 0)), x.size(), _out->size()});
    const double scale = density_scale(_engine, _window_power);
    const size_t m = _engine->transform_length();
    for (size_t k = 0; k < n; ++k)
        (*_out)[k] = scale * std::norm(x[k]) * (fft::spectrum_end(k, m) ? 0.5 : 1.0);
    // The atomic lets cnt() be read from another thread while frames arrive.
    _cnt = _engine->samples();
}

} // namespace varn::math
