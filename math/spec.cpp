/*
 * Computes one channel's spectrum on an fft engine it owns. Every frame of the producer (the
 * engine, or a psd built over it) reaches data_changed, which runs the base update_frame. There
 * calculate() writes amplitude, phase, envelope or the psd result into the current ring slot, and
 * form_average takes the running mean. init() sizes ring and result to the engine's line count; it
 * runs from the constructor, on engine re-initialization and source rate changes, and after
 * set_average and set_type.
 */
#include "math/spec.h"

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "math/fftw/plan.h"
#include "math/mathFunctions.h"
#include "math/psd.h"

#include <algorithm>
#include <cmath>

namespace varn::math {

spec::spec(types type, varn::analog_data* source)
    : QObject(source)
    , spectrum_object(source, 1)
    , _envelope_back(std::make_unique<fftw::plan>())
    , _envelope_forward(std::make_unique<fftw::plan>())
    , _type(type)
{
    // The engine sends from the delivery thread as soon as it exists.
    const device_lock lock(source);
    _engine = new fft(source);
    // Direct, so init() runs inside the engine's signal, on its thread, rather than later through
    // the event loop.
    connect(_engine, &fft::initialized, this, &spec::init, Qt::DirectConnection);
    connect(_engine, &fft::frequency_changed, this, &spec::frequency_changed);
    connect(_engine, &fft::resolution_changed, this, &spec::resolution_changed);
    connect(_engine, &fft::window_changed, this, &spec::window_changed);
    connect(_engine, &fft::lines_changed, this, &spec::lines_changed);
    connect(_engine, &fft::overlap_changed, this, &spec::overlap_changed);
    connect(_engine, &fft::progress, this, &spec::progress);
    if (source)
        connect(source, &analog_data::rate_changed, this, &spec::init, Qt::DirectConnection);
    update_psd();
    init();
}

spec::~spec()
{
    {
        const device_lock lock(_source);
        // Cut under the lock so no frame or re-initialization from the engine can reach this
        // object while it is torn down.
        disconnect(_engine, nullptr, this, nullptr);
    }
    Q_EMIT deleting();
    cleanup();
    delete _psd;
    delete _engine;
}

varn::analog_data* spec::ad() const
{
    return _engine->ad();
}

void spec::set_average(int n)
{
    if (!accept_average(n))
        return;
    // init() rebuilds the ring with the new count, dropping the spectra averaged so far.
    init();
    Q_EMIT average_changed();
}

void spec::set_unit(varn::units u)
{
    // Spectra already in the ring keep the unit they were converted in; the ring is not rebuilt.
    if (u == _unit.load())
        return;
    _unit = u;
    Q_EMIT unit_changed();
}

void spec::set_type(types t)
{
    {
        // Written under the lock so calculate() never sees the type change within a frame.
        const device_lock lock(_source);
        _type = t;
    }
    update_psd();
    init();
}

double spec::acq_time() const
{
    // One frame's time times the number averaged: 0.5 s frames with average 4 give 2 s.
    return _engine->acq_time() * average();
}

double spec::acq_time_buf() const
{
    return _engine->acq_time();
}

void spec::set_rate(double value)
{
    if (_source)
        _source->set_rate(value);
    // The engine's pre-filter is a hidden channel, which a rate set on the
    // source does not reach: hand it over directly.
    QMetaObject::invokeMethod(_engine, "set_rate", Qt::DirectConnection, Q_ARG(double, value));
}

void spec::update_psd()
{
    const device_lock lock(_source);
    // Exactly one producer drives data_changed: the old connection and psd go before the new one
    // is made.
    disconnect(_producer);
    delete _psd;
    _psd = nullptr;
    if (_type == psd) {
        _psd = new varn::math::psd(_engine);
        _psd->set_average(average());
        _producer = connect(_psd, &varn::math::psd::changed, this, &spec::data_changed, Qt::DirectConnection);
    } else {
        _producer = connect(_engine, &fft::changed, this, &spec::data_changed, Qt::DirectConnection);
    }
}

void spec::init()
{
    {
        const device_lock lock(_source);
        cleanup();
        _L = size_t(std::max(_engine->size(), 0));
        rebuild(_L);
        if (_type == spen) {
            _A.assign(2 * _L, {});
            _B.assign(2 * _L, {});
            _C.assign(2 * _L, {});
            _E.assign(2 * _L, 0.0);
        }
    }
    Q_EMIT initialized();
    Q_EMIT acq_time_changed();
}

void spec::cleanup()
{
    const device_lock lock(_source);
    release();
    // Swapping with empty vectors frees the memory, not just the contents.
    for (auto v : {&_A, &_B, &_C})
        std::vector<std::complex<double>>().swap(*v);
    std::vector<double>().swap(_E);
    _envelope_back->reset();
    _envelope_forward->reset();
}

void spec::data_changed()
{
    update_frame();
}

void spec::form_average()
{
    running_mean(_ring, *this);
}

void spec::announce_acquired(double percent)
{
    Q_EMIT acquired(percent);
}

void spec::announce_changed()
{
    Q_EMIT changed();
}

void spec::calculate()
{
    const std::vector<std::complex<double>>& x = *_engine;
    // The shortest of layout, engine output and slot, so a frame arriving between an engine resize
    // and init() cannot write past any vector.
    const size_t count = std::min({_L, x.size(), _out->size()});
    switch (_type) {
    case ausp: calculate_ampl(x, *_out, count, _engine->frame_length(), _engine->transform_length()); break;
    case phase: calculate_phase(x, *_out, count); break;
    case spen: calculate_envelope(*_out); break;
    case psd:
        if (_psd)
            std::copy_n(_psd->begin(), std::min(_psd->size(), _out->size()), _out->begin());
        break;
    case undef: break;
    }
}

void spec::calculate_ampl(const std::vector<std::complex<double>>& x, std::vector<double>& out, size_t count, size_t n,
                          size_t m) const
{
    const auto u = _unit.load();
    // Without a source, dB are taken against 1.
    const double reference = _source ? _source->reference() : 1.0;
    for (size_t k = 0; k < count; ++k) {
        double a = fft::amplitude(x[k], k, n, m);
        if (u == varn::units::db)
            a = mathFunctions::dB(reference, a);
        else if (u == varn::units::rms)
            a /= std::sqrt(2.0);
        out[k] = a;
    }
}

void spec::calculate_phase(const std::vector<std::complex<double>>& x, std::vector<double>& out, size_t count) const
{
    for (size_t k = 0; k < count; ++k)
        out[k] = std::arg(x[k]);
}

void spec::calculate_envelope(std::vector<double>& out)
{
    // Analytic signal of the band (positive lines doubled, DC kept), twice
    // the envelope over the first half of the frame's span; the amplitude
    // spectrum of that half span, read over the whole transform, halves the
    // doubling again.
    const std::vector<std::complex<double>>& x = *_engine;
    const size_t n2 = _A.size();
    const double half = 0.5 * double(_engine->frame_length());
    // The envelope buffers are not set up: the slot is left as it was.
    if (n2 == 0 || half == 0.0)
        return;
    std::fill(_A.begin(), _A.end(), std::complex<double>());
    std::copy_n(x.begin(), std::min(n2, x.size()), _A.begin());
    // With frame length 8, half is 4 and each line is scaled by 2/4 = 0.5.
    for (size_t k = 0; k < _L; ++k)
        _A[k] = 2.0 * _A[k] / half;
    _A[0] /= 2.0;
    std::fill(_E.begin(), _E.end(), 0.0);
    _envelope_back->c2c_backward(n2, _A.data(), _B.data());
    // Only the first L samples, the first half of the span, carry the envelope; the rest stay 0.
    for (size_t k = 0; k < _L; ++k)
        _E[k] = std::abs(_B[k]);
    _envelope_forward->r2c(n2, _E.data(), _C.data());
    calculate_ampl(_C, out, std::min(_L, out.size()), n2, n2);
}

double spec::get_power_density(double f0, double f1)
{
    const device_lock lock(_source);
    if (size() < 2)
        return 0.0;
    const double r = _engine->resolution();
    const long i0 = std::max(std::lround(f0 / r), 1L);
    const long i1 = std::min(std::lround(f1 / r), long(_L) - 1);
    const long lo = std::max(std::min(i0, i1), 1L);
    const long hi = std::max(i0, i1);
    double sum = 0.0;
    for (long k = lo; k <= hi && k < long(size()); ++k)
        sum += (*this)[size_t(k)] * (*this)[size_t(k)] / (double(k) * r);
    return sum;
}

} // namespace varn::math
