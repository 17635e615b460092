/*
 * Computes the cross power spectral density of two fft engines, which it either creates from two
 * channels and owns, or borrows and leaves alive. Each engine's changed signal calls update_frame
 * directly, naming that engine as producer. frame_ready counts frames per engine and passes a
 * frame only when the counts and sample totals agree. calculate then writes conj(X)·Y into the
 * output, and form_average takes the ring mean. Most setters push the value to both engines and
 * rerun init, which resizes to the larger engine and restarts the frame counts.
 */
#include "math/cpsd.h"

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "math/psd.h"

#include <algorithm>

namespace varn::math {

cpsd::cpsd(varn::analog_data* first, varn::analog_data* second)
    : QObject(first)
    , spectrum_object(first, 8)
    , _owns_engines(true)
{
    const device_lock lock(first);
    _engine0 = new fft(first);
    _engine1 = new fft(second);
    init();
    connect_engines();
    // Progress is forwarded from the second engine only. The engine-pair constructor forwards
    // none.
    connect(_engine1, &fft::progress, this, &cpsd::progress);
}

// Borrowed engines outlive this object. Parent and source come from the first engine, or are null
// when it is.
cpsd::cpsd(fft* first, fft* second)
    : QObject(first ? first->ad() : nullptr)
    , spectrum_object(first ? first->ad() : nullptr, 8)
    , _engine0(first)
    , _engine1(second)
{
    init();
    connect_engines();
}

cpsd::~cpsd()
{
    {
        const device_lock lock(_source);
        // Disconnecting under the lock first means a frame being delivered cannot call into an
        // object already being destroyed.
        each_engine([this](fft* e) { disconnect(e, nullptr, this, nullptr); });
    }
    Q_EMIT deleting();
    cleanup();
    if (_owns_engines) {
        delete _engine0;
        delete _engine1;
    }
}

void cpsd::connect_engines()
{
    // Direct, as in `psd`: the pairing counts each frame as it comes. On the
    // delivery thread sender() is not set, so each engine names itself.
    each_engine([this](fft* e) {
        connect(e, &fft::changed, this, [this, e] { update_frame(e); }, Qt::DirectConnection);
    });
    // Only the second engine's reinit reruns init here. The setters call init themselves after
    // changing both engines.
    if (_engine1)
        connect(_engine1, &fft::initialized, this, &cpsd::init);
    if (_engine0) {
        connect(_engine0, &fft::frequency_changed, this, &cpsd::frequency_changed);
        connect(_engine0, &fft::resolution_changed, this, &cpsd::resolution_changed);
        connect(_engine0, &fft::window_changed, this, &cpsd::window_changed);
        connect(_engine0, &fft::lines_changed, this, &cpsd::lines_changed);
    }
}

double cpsd::frequency() const
{
    return _engine0 ? _engine0->frequency() : 0.0;
}

void cpsd::set_frequency(double f)
{
    each_engine([f](fft* e) { e->set_frequency(f); });
    init();
}

double cpsd::resolution() const
{
    return _engine0 ? _engine0->resolution() : 0.0;
}

void cpsd::set_resolution(double r)
{
    each_engine([r](fft* e) { e->set_resolution(r); });
    init();
}

int cpsd::lines() const
{
    return _engine0 ? _engine0->lines() : 0;
}

void cpsd::set_lines(int n)
{
    each_engine([n](fft* e) { e->set_lines(n); });
    init();
}

fft::windows cpsd::window() const
{
    return _engine0 ? _engine0->window() : fft::rectangular;
}

// Unlike the other setters, this one does not rerun init.
void cpsd::set_window(fft::windows w)
{
    each_engine([w](fft* e) { e->set_window(w); });
}

void cpsd::set_average(int n)
{
    if (!accept_average(n))
        return;
    init();
    Q_EMIT average_changed();
}

double cpsd::acq_time() const
{
    // One frame's acquisition time times the average count, e.g. 0.5 s × 8 = 4 s.
    return _engine0 ? _engine0->acq_time() * average() : 0.0;
}

void cpsd::init()
{
    if (!_engine0 && !_engine1)
        return;
    {
        const device_lock lock(_source);
        cleanup();
        _L = 0;
        // The largest engine size, so the buffer fits either result. calculate then bounds its
        // reads by the shorter one.
        each_engine([this](fft* e) { _L = std::max(_L, size_t(std::max(e->size(), 0))); });
        _window_power = window_power(_engine0);
        rebuild(_L);
        // The counts restart, so a frame from before the change is never paired with one after it.
        _frames0 = _frames1 = 0;
    }
    Q_EMIT initialized();
    Q_EMIT acq_time_changed();
}

void cpsd::cleanup()
{
    const device_lock lock(_source);
    release();
}

void cpsd::data_changed()
{
    // For invocations where sender() is set. The direct engine connections pass the engine through
    // the lambda instead.
    update_frame(sender());
}

bool cpsd::frame_ready(const QObject* producer)
{
    if (!_engine0 || !_engine1)
        return false;
    if (producer == _engine0)
        ++_frames0;
    else if (producer == _engine1)
        ++_frames1;
    // If engine0 has counted 3 frames and engine1 only 2, this returns false. Engine1's third
    // frame makes both counts 3, and the pair goes on if the sample totals also agree.
    return _frames0 == _frames1 && _engine0->samples() == _engine1->samples();
}

void cpsd::form_average()
{
    full_ring_mean(_ring, *this);
}

void cpsd::announce_acquired(double percent)
{
    Q_EMIT acquired(percent);
}

void cpsd::announce_changed()
{
    Q_EMIT changed();
}

void cpsd::calculate()
{
    const std::vector<std::complex<double>>& x = *_engine0;
    const std::vector<std::complex<double>>& y = *_engine1;
    // Engines of different geometry are bounded by the shorter result.
    const size_t n = std::min({_L, size_t(std::max(_engine0->size(), 0)), x.size(), y.size(), _out->size()});
    const double scale = density_scale(_engine0, _window_power);
    const size_t m = _engine0->transform_length();
    for (size_t k = 0; k < n; ++k)
        (*_out)[k] = std::conj(x[k]) * y[k] * (fft::spectrum_end(k, m) ? 0.5 * scale : scale);
    // Stored atomically so that cnt() can read the sample total from other threads.
    _cnt = _engine0->samples();
}

} // namespace varn::math
