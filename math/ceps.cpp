/*
 * Computes a channel's real cepstrum from a private fft engine that it creates, owns and deletes.
 * Each engine frame signals changed directly on the delivering thread. data_changed passes it to
 * update_frame, which calls calculate to take the log of every line's amplitude and
 * inverse-transform it into this object's buffer. The engine's initialized signal reruns init,
 * which resizes the buffer and the log spectrum to the engine's size under the device lock.
 */
#include "math/ceps.h"

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "core/tolerance.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace varn::math {

ceps::ceps(varn::analog_data* source)
    : QObject(source)
    , spectrum_object(source, 1)
{
    const device_lock lock(source);
    _engine = new fft(source);
    _engine->set_frequency(1000.0);
    // _time starts at 0, so this passes the differs check and sets a 1 Hz resolution, giving a 1 s
    // quefrency span.
    set_time(1.0);
    connect(_engine, &fft::changed, this, &ceps::data_changed, Qt::DirectConnection);
    connect(_engine, &fft::initialized, this, &ceps::init);
    connect(_engine, &fft::frequency_changed, this, &ceps::frequency_changed);
    connect(_engine, &fft::window_changed, this, &ceps::window_changed);
    connect(_engine, &fft::progress, this, &ceps::progress);
    init();
}

ceps::~ceps()
{
    Q_EMIT deleting();
    cleanup();
    delete _engine;
}

double ceps::frequency() const
{
    return _engine->frequency();
}

void ceps::set_frequency(double f)
{
    _engine->set_frequency(f);
}

fft::windows ceps::window() const
{
    return _engine->window();
}

void ceps::set_window(fft::windows w)
{
    _engine->set_window(w);
}

size_t ceps::samples() const
{
    return _engine->samples();
}

double ceps::time() const
{
    const double r = _engine->resolution();
    // The time span is the reciprocal of the resolution, so 0.5 Hz gives 2 s. A zero resolution
    // gives 0 instead of a division by zero.
    return r > 0.0 ? 1.0 / r : 0.0;
}

void ceps::set_time(double t)
{
    if (!differs(t, _time))
        return;
    _time = t;
    _engine->set_resolution(1.0 / t);
}

void ceps::init()
{
    {
        const device_lock lock(_source);
        cleanup();
        // A negative engine size is clamped to 0, which leaves both buffers empty.
        _L = size_t(std::max(_engine->size(), 0));
        rebuild(_L);
        _log_spectrum.assign(_L, {});
    }
    Q_EMIT initialized();
}

void ceps::cleanup()
{
    const device_lock lock(_source);
    std::vector<std::complex<double>>().swap(_log_spectrum);
    release();
}

void ceps::data_changed()
{
    update_frame();
}

void ceps::announce_changed()
{
    Q_EMIT changed();
}

void ceps::calculate()
{
    const std::vector<std::complex<double>>& x = *_engine;
    // Bounded by every buffer involved, so a frame arriving during reinit reads past no end. A
    // buffer that no longer matches _L skips the frame.
    const size_t n = std::min({size_t(std::max(_engine->size(), 0)), _log_spectrum.size(), x.size()});
    if (n == 0 || size() != _L)
        return;
    double peak = 0.0;
    for (size_t k = 0; k < n; ++k)
        peak = std::max(peak, _engine->line_amplitude(k));
    // A peak of 2.0 gives a floor of 2e-10, so a zero line takes log ≈ −22.3 instead of −inf. The
    // smallest-double bound keeps the log finite when all lines are zero.
    const double floor = std::max(peak * floor_ratio, std::numeric_limits<double>::min());
    for (size_t k = 0; k < n; ++k)
        _log_spectrum[k] = {std::log(std::max(_engine->line_amplitude(k), floor)), 0.0};
    // A complex-to-real inverse of length _L reads _L/2+1 inputs and writes _L reals into this
    // buffer. FFTW_ESTIMATE plans without overwriting the log spectrum just filled. The result
    // comes out unnormalized, hence the division by _L.
    const fftw_plan plan = fftw_plan_dft_c2r_1d(int(_L), reinterpret_cast<fftw_complex*>(_log_spectrum.data()), data(),
                                                FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    for (auto& v : *this)
        v /= double(_L);
}

} // namespace varn::math
