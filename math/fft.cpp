#include "math/fft.h"

#include "core/device.h"
#include "core/make_child.h"
#include "core/device_lock.h"
#include "core/tolerance.h"
#include "math/filter_iir.h"
#include "math/fftw/plan.h"

#include "iir/design.h"

#include <QtCore/QDebug>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varn::math {

namespace {

constexpr double default_frequency = 200.0;

// The pre-filter keeps the band flat within this ripple up to nine tenths of
// it, and attenuates by at least stop_db whatever the decimation could fold
// onto a displayed line.
constexpr double prefilter_ripple_db = 0.01;
constexpr double prefilter_stop_db = 75.0;
constexpr int prefilter_max_order = 16;

// x rounded down, or up, to a whole number where the geometry makes it one:
// a quotient that lands a hair below or above must not lose or gain a sample.
size_t floor_whole(double x)
{
    return size_t(std::floor(x * (1.0 + 1e-12)));
}

size_t ceil_whole(double x)
{
    return size_t(std::ceil(x * (1.0 - 1e-12)));
}

} // namespace

fft::fft(varn::analog_data* source)
    : QObject(source)
    , _plan(std::make_unique<fftw::plan>())
{
    if (!source)
        return;
    _filter = make_child<filter_iir>(source, true);
    _device = _filter->root();
    {
        const device_lock lock(_device);
        set_frequency(default_frequency);
        init();
        connect(_filter, &analog_data::data_changed, this, &fft::data_changed, Qt::DirectConnection);
        connect(_filter, &analog_data::rate_changed, this, &fft::init, Qt::DirectConnection);
        connect(_filter, &data_model_node::deleting, this, &fft::reset_ad, Qt::DirectConnection);
    }
}

fft::~fft()
{
    Q_EMIT deleting();
    blockSignals(true);
    filter_iir* f = nullptr;
    {
        // No delivery is in flight while the lock is held, and none reaches
        // the engine once it is disconnected.
        const device_lock lock(_device);
        cleanup();
        if (_filter) {
            disconnect(_filter, nullptr, this, nullptr);
            f = _filter;
            _filter = nullptr;
        }
    }
    delete f;
}

double fft::rate() const
{
    return _filter ? _filter->get_rate() : 0.0;
}

varn::analog_data* fft::ad() const
{
    return _filter ? qobject_cast<varn::analog_data*>(_filter->parent()) : nullptr;
}

size_t fft::size_all() const
{
    return size_t((_zero_padding + 1.0) * double(_bins));
}

size_t fft::transform_length() const
{
    return size_t((_zero_padding + 1.0) * double(_N));
}

double fft::amplitude(std::complex<double> x, size_t k, size_t n, size_t m)
{
    if (n == 0)
        return 0.0;
    return std::abs(x) * (spectrum_end(k, m) ? 1.0 : 2.0) / double(n);
}

double fft::line_amplitude(size_t k) const
{
    return amplitude((*this)[k], k, _N, transform_length());
}

double fft::acq_time() const
{
    const double r = rate();
    return r > 0.0 ? (1.0 - _overlap / 100.0) * double(_F) / r : 0.0;
}

const std::vector<double>* fft::window_data() const
{
    return _window_buffer.empty() ? nullptr : &_window_buffer;
}

void fft::set_frequency(double f)
{
    {
        const device_lock lock(_device);
        const double half = rate() / 2.0;
        const double value = std::min(f, half);
        if (!(differs(_frequency, value) && value <= half && value > 0.0))
            return;
        _frequency = value;
        _factor = uint32_t(half / _frequency);
        _decimated_rate = rate() / _factor;
        _half_decimated_rate = _decimated_rate * 0.5;
        // A narrower band can leave fewer than one old line in the decimated
        // rate; keep at least one.
        _resolution = _decimated_rate / std::max(1.0, std::trunc(_decimated_rate / _resolution));
        _lines = int(std::round(_frequency / _resolution));
        init();
    }
    Q_EMIT frequency_changed();
}

void fft::set_resolution(double r)
{
    {
        const device_lock lock(_device);
        if (!(differs(_resolution, r) && r < _half_decimated_rate && r > 0.0 && r >= rate() / max_frame))
            return;
        _resolution = _decimated_rate / std::trunc(_decimated_rate / r);
        _lines = int(std::round(_frequency / _resolution));
        init();
    }
    Q_EMIT resolution_changed();
}

void fft::set_lines(int n)
{
    {
        const device_lock lock(_device);
        if (n == _lines || n <= 0)
            return;
        set_resolution(_frequency / n);
    }
    Q_EMIT lines_changed();
}

void fft::set_overlap(int v)
{
    if (v == _overlap || v < 0 || v > 99)
        return;
    {
        const device_lock lock(_device);
        _overlap = v;
        init();
    }
    Q_EMIT overlap_changed();
}

void fft::set_window(windows w)
{
    if (w == _window)
        return;
    {
        const device_lock lock(_device);
        _window = w;
        init();
    }
    Q_EMIT window_changed();
}

void fft::set_zero_padding_coef(double c)
{
    // A negative coefficient would shorten the transform below a frame.
    if (!differs(c, _zero_padding) || !(c >= 0.0))
        return;
    const device_lock lock(_device);
    _zero_padding = c;
    init();
}

void fft::set_rate(double value)
{
    if (_filter)
        static_cast<varn::analog_data*>(_filter)->set_rate(value);
    const device_lock lock(_device);
    if (rate() > 0.0 && _frequency > 0.0) {
        // The decimation factor belongs to the old rate: fit the band anew.
        const double f = _frequency;
        _frequency = 0.0;
        set_frequency(f);
    } else {
        init();
    }
}

void fft::reset_ad()
{
    qDebug() << "reseting filter ad";
    const device_lock lock(_device);
    _filter = nullptr;
}

double fft::window_value(windows w, size_t l, size_t n)
{
    using std::cos;
    constexpr double pi = std::numbers::pi;
    const double x = double(l) / double(n);
    switch (w) {
    case rectangular: return 1.0;
    case cosine: return 1.626 * std::sin(pi * x);
    case hann: return 2.07 * (0.5 - 0.5 * cos(2 * pi * x));
    case bartlett_hann: return 2.07 * (0.62 - 0.48 * std::abs(x - 0.5) - 0.38 * cos(2 * pi * x));
    case hamming: return 1.918 * (0.54 - 0.46 * cos(2 * pi * x));
    case blackman: return 2.464 * (0.42 - 0.5 * cos(2 * pi * x) + 0.08 * cos(4 * pi * x));
    case blackman_harris:
        return 2.883 * (0.359 - 0.488 * cos(2 * pi * x) + 0.141 * cos(4 * pi * x) - 0.012 * cos(6 * pi * x));
    case flattop:
        return 1.035
            * (1 - 1.93 * cos(2 * pi * x) + 1.29 * cos(4 * pi * x) - 0.388 * cos(6 * pi * x) + 0.032 * cos(8 * pi * x));
    case half_rect: return l < n / 2 ? 1.0 : 0.0;
    }
    return 0.0;
}

void fft::init()
{
    {
        const device_lock lock(_device);
        cleanup();
        const double r = rate();
        if (r <= 0.0) {
            // Without a rate there is no geometry: no buffers, blocks ignored.
            _F = _N = _bins = 0;
            _size = 0;
            _samples = 0;
        } else if (_frequency <= 0.0) {
            // The rate arrived after construction: the band can be set now.
            set_frequency(default_frequency);
            return;
        } else {
            _half_decimated_rate = _decimated_rate * 0.5;
            if (_resolution > _half_decimated_rate)
                _resolution = _half_decimated_rate;
            _resolution = std::max(_resolution, r / max_frame);
            _F = floor_whole(r / _resolution);
            _decimated_rate = r / _factor;
            _N = ceil_whole(_decimated_rate / _resolution);
            _bins = _N / 2 + 1;
            _size = int(std::min<size_t>(size_t(_lines) < _bins ? size_t(_lines) + 1 : size_t(_lines), _bins));
            _fill = 0;
            _overlap_samples = size_t((int64_t(_overlap) * int64_t(_F)) / 100);
            _frame.assign(_F, 0.0);
            _window_buffer.resize(_N);
            for (size_t l = 0; l < _N; ++l)
                _window_buffer[l] = window_value(_window, l, _N);
            const size_t n = transform_length();
            _input.assign(n, 0.0);
            assign(std::max(size_all(), n / 2 + 1), std::complex<double>());
            if (_filter)
                tune_prefilter();
            _samples = 0;
        }
    }
    Q_EMIT initialized();
}

void fft::tune_prefilter()
{
    // Flat to nine tenths of the band. Decimation folds onto the displayed
    // lines (up to `top`) only what lies at decimated rate − top or above;
    // from there, and from a tenth above the band (whose leakage would reach
    // the top lines), the filter attenuates by the stop-band figure at
    // least. When that edge lies beyond Nyquist nothing can fold or leak in,
    // and the filter passes the signal unchanged.
    const double r = rate();
    const double top = double(_size - 1) * _resolution;
    const double pass = 0.9 * _frequency;
    const double stop = std::min(1.1 * _frequency, _decimated_rate - top);
    _filter->reset();
    _filter->set_kind(filter_iir::elliptic);
    _filter->set_type(filter_iir::lowpass);
    if (stop >= 0.5 * r || !(stop > pass)) {
        _filter->set_frequency(0.5 * r);
        return;
    }
    // The kit places the stop-band edge at (1 + 2^-slope) times the pass-band
    // edge, both prewarped.
    constexpr double pi = std::numbers::pi;
    const double slope = -std::log2(std::tan(pi * stop / r) / std::tan(pi * pass / r) - 1.0);
    int order = 2;
    while (order < prefilter_max_order && iir::elliptic_stop_db(order, prefilter_ripple_db, slope) < prefilter_stop_db)
        ++order;
    _filter->set_order(order);
    _filter->set_ripple(prefilter_ripple_db);
    _filter->set_slope(slope);
    _filter->set_frequency(pass);
}

void fft::cleanup()
{
    const device_lock lock(_device);
    std::vector<double>().swap(_frame);
    std::vector<double>().swap(_window_buffer);
    std::vector<double>().swap(_input);
    _plan->reset();
    clear();
}

void fft::data_changed()
{
    const device_lock lock(_device);
    if (!_filter || _F == 0 || _size == 0)
        return;
    const size_t n = _filter->size();
    _samples += n;
    adcopy(n);
}

void fft::adcopy(size_t count)
{
    const double* block = _filter->data();
    size_t taken = 0;
    while (taken < count) {
        const size_t take = std::min(_F - _fill, count - taken);
        std::copy_n(block + taken, take, _frame.begin() + std::ptrdiff_t(_fill));
        _fill += take;
        taken += take;
        calc();
    }
}

void fft::decimate()
{
    const size_t n = _F / _factor;
    for (size_t i = 0; i < n; ++i)
        _input[i] = _frame[i * _factor];
}

void fft::calc()
{
    if (_fill < _F || _size == 0) {
        Q_EMIT progress(double(_fill) / double(_F));
        return;
    }
    decimate();
    for (size_t i = 0; i < _N; ++i)
        _input[i] *= _window_buffer[i];
    _plan->r2c(_input.size(), _input.data(), data());
    if (_overlap_samples > 0)
        std::copy(_frame.end() - std::ptrdiff_t(_overlap_samples), _frame.end(), _frame.begin());
    _fill = _overlap_samples;
    Q_EMIT changed();
    Q_EMIT progress(1.0);
}

} // namespace varn::math
