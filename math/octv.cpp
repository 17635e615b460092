/*
 * init builds the band centres from minimum, maximum, ratio and fraction. It then tunes the owned
 * amplitude spectrum so that its resolution and top frequency cover those bands, and fills the
 * (centre, level) pairs. Each time the spectrum changes, spec_changed recomputes the pairs under
 * the source's device lock and emits `changed`. Setters that change the band layout call init.
 * set_look and set_unit only change how the next calculate reduces and scales the lines. The
 * spectrum's acquired and progress signals are passed straight on.
 */
#include "math/octv.h"

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "core/tolerance.h"
#include "math/mathFunctions.h"
#include "math/spec.h"

#include <algorithm>
#include <cmath>

namespace varn::math {

octv::octv(varn::analog_data* source)
    : QObject(source)
    , _source(source)
{
    // The spectrum is created and configured under the source's lock. init runs last because it
    // sets the spectrum's resolution and frequency.
    const device_lock lock(source);
    _spectrum = new spec(spec::ausp, source);
    _spectrum->set_window(fft::blackman);
    _spectrum->set_unit(varn::units::unit);
    _spectrum->set_overlap(0);
    _spectrum->set_average(1);
    connect(_spectrum, &spec::changed, this, &octv::spec_changed);
    connect(_spectrum, &spec::acquired, this, &octv::acquired);
    connect(_spectrum, &spec::progress, this, &octv::progress);
    init();
}

octv::~octv()
{
    delete _spectrum;
}

void octv::set_minimum(double x)
{
    // A minimum must be above 0.1 Hz. A value within tolerance of the current one is ignored.
    if (!(differs(x, _minimum) && x > 0.1))
        return;
    _minimum = x;
    init();
}

void octv::set_maximum(double x)
{
    // The maximum is first limited to the source's rate. It must then be at least 1 Hz and differ
    // from the current value.
    if (_source)
        x = std::min(x, _source->get_rate());
    if (!(differs(x, _maximum) && x >= 1.0))
        return;
    _maximum = x;
    init();
}

void octv::set_ratio(ratios r)
{
    if (r == _ratio)
        return;
    _ratio = r;
    init();
}

void octv::set_look(looks l)
{
    // The look is not rebuilt here; it takes effect at the next calculate.
    _look = l;
}

void octv::set_fraction(fractions f)
{
    if (f == _fraction)
        return;
    _fraction = f;
    init();
}

void octv::set_unit(varn::units u)
{
    if (u == _unit)
        return;
    _unit = u;
    Q_EMIT unit_changed();
}

double octv::left(size_t i) const
{
    // The band edges are the centre times `_lower` and `_upper`. For example, an octave in base
    // two gives 1000 Hz → 707.1 to 1414.2 Hz. An index past the end gives 0.
    return i < _centres.size() ? _centres[i] * _lower : 0.0;
}

double octv::right(size_t i) const
{
    return i < _centres.size() ? _centres[i] * _upper : 0.0;
}

void octv::set_rate(double value)
{
    // The spectrum passes the rate on to its source and its engine.
    QMetaObject::invokeMethod(_spectrum, "set_rate", Qt::DirectConnection, Q_ARG(double, value));
    init();
}

double octv::g_pow(double x, bool forward) const
{
    switch (_ratio) {
    // Base two gives G = 2, so x = 1 → 2. Base ten gives 10^(3x/10), so x = 1 → about 1.995.
    // forward = false is the inverse, the logarithm in band units.
    case two: return forward ? std::exp2(x) : std::log2(x);
    case ten: return forward ? std::pow(10.0, 3.0 * x / 10.0) : 10.0 * std::log10(x) / 3.0;
    }
    return 0.0;
}

void octv::init()
{
    // Maps the fraction to bands per octave; the clamp keeps an out-of-range enum value inside the
    // table.
    static constexpr int bands_per_octave[] = {1, 3, 6, 12};
    _b = bands_per_octave[std::clamp(int(_fraction), 0, 3)];
    const double b = _b;
    // With odd b, centres are G^((x − 30)/b), so band 30 is 1000 Hz. With even b they sit half a
    // band off: G^((2x − 59)/(2b)).
    const bool odd = _b % 2 == 1;
    _lower = g_pow(-1.0 / (2 * b), true);
    _upper = g_pow(1.0 / (2 * b), true);
    const double u = g_pow(_minimum / 1000.0, false);
    const double v = g_pow(_maximum / 1000.0, false);
    // For the defaults (10 to 1024 Hz, base two, b = 1): u = log2(0.01) = −6.64, so x_lo =
    // floor(23.36) = 23. v = log2(1.024) = 0.034, so x_hi = ceil(30.03) = 31.
    const auto x_lo = long(odd ? std::floor(u * b + 30) : std::floor((2 * u * b + 59) / 2));
    const auto x_hi = std::max(x_lo, long(odd ? std::ceil(v * b + 30) : std::ceil((2 * v * b + 59) / 2)));
    _centres.clear();
    for (long x = x_lo; x <= x_hi; ++x) {
        const double c = 1000.0 * (odd ? g_pow((x - 30) / b, true) : g_pow((2.0 * x - 59) / (2 * b), true));
        // Only bands that overlap (minimum, maximum) are kept. In the default example band 23 (7.8
        // Hz, edges 5.5 to 11.0) stays, while band 31 (2000 Hz, lower edge 1414) is dropped, which
        // leaves eight bands.
        if (_maximum > c * _lower && c * _upper > _minimum)
            _centres.push_back(c);
    }
    // The resolution is the lowest band's lower edge over the divisor, so the narrowest band spans
    // several lines. For the default example that is 5.52 / 5 ≈ 1.1 Hz, and the top is 1414 Hz.
    _spectrum->set_resolution(_centres.empty() ? 0.0 : _lower * _centres.front() / _resolution_divisor);
    _spectrum->set_frequency(_centres.empty() ? 0.0 : _upper * _centres.back());
    {
        // The spectrum may be written on the delivery thread meanwhile.
        const device_lock lock(_source);
        calculate();
    }
    Q_EMIT initialized();
}

std::pair<size_t, size_t> octv::calculate_band_indexes(double centre) const
{
    const double r = _spectrum->resolution();
    const size_t L = _spectrum->size();
    // The first index is the lower edge over the resolution. The end is trunc(upper edge / r) − 1,
    // never below first. Both are clamped to the last line. For example, 1000 Hz at r = 1.105
    // gives 639 to 1278.
    auto first = size_t(centre * _lower / r);
    auto end = std::max(first, size_t(std::max(std::trunc(centre * _upper / r) - 1.0, 0.0)));
    if (end >= L)
        end = L - 1;
    if (first >= L)
        first = L - 1;
    return {first, end};
}

double octv::calculate_octave(size_t first, size_t end) const
{
    const std::vector<double>& s = *_spectrum;
    switch (_look) {
    // `end` is exclusive. The peak is taken over [first, end).
    case amplitude: return first < end ? *std::max_element(s.begin() + first, s.begin() + end) : s[first];
    case rms:
        // A band narrower than a line reports that line, as in `amplitude`.
        return first < end ? mathFunctions::rms(s.begin() + first, s.begin() + end) : std::abs(s[first]);
    }
    return 0.0;
}

void octv::calculate()
{
    clear();
    // Without lines or resolution every band level stays 0 before the unit conversion;
    // calculate_band_indexes is only called when the spectrum is not empty.
    const bool lines = !_spectrum->empty() && _spectrum->resolution() > 0.0;
    const double reference = _source ? _source->reference() : 1.0;
    for (double c : _centres) {
        double level = 0.0;
        if (lines) {
            const auto [first, end] = calculate_band_indexes(c);
            level = calculate_octave(first, end);
        }
        // Levels are converted to dB against the source's reference, or against 1 when there is no
        // source.
        if (_unit == varn::units::db)
            level = mathFunctions::dB(reference, level);
        emplace_back(c, level);
    }
}

void octv::spec_changed()
{
    {
        // The spectrum is read under the same lock that guards its writes on the delivery thread.
        const device_lock lock(_source);
        calculate();
    }
    Q_EMIT changed();
}

} // namespace varn::math
