/*
 * Correlates one frame from each of two sources through FFTW. Two idle engines supply the frames,
 * set up by engine_config to run undecimated. update() correlates each pair whose lengths match
 * and writes zeros otherwise. The mode, normalization and mean removal are corr's own options,
 * applied under the common device lock while the atomic _busy flag holds update() back.
 */
#include "math/fftw/corr.h"

#include "core/analog_data.h"
#include "core/logger.h"
#include "core/settings_description.h"
#include "core/device_lock.h"
#include "math/fftw/idle.h"
#include "math/fftw/make_engine.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>

namespace varn::math::fftw {

namespace {

// Energy below this fraction of a whole signal's is rounding noise: the
// coefficient of such a window is undefined.
constexpr double energy_floor = 1.4210854715202004e-14; // 2^-46

// Prefix sums of the values and of their squares.
void prefix_sums(const std::vector<double>& v, std::vector<double>& s, std::vector<double>& ss)
{
    // s[i] is the sum of the first i values, so a window [a, b) sums to s[b] − s[a]; v = {1, 2, 3}
    // gives s = {0, 1, 3, 6} and ss = {0, 1, 5, 14}.
    s.assign(v.size() + 1, 0.0);
    ss.assign(v.size() + 1, 0.0);
    for (size_t i = 0; i < v.size(); ++i) {
        s[i + 1] = s[i] + v[i];
        ss[i + 1] = ss[i] + v[i] * v[i];
    }
}

// Only reached with non-empty vectors, since calculate returns first on empty input.
void subtract_mean_of(std::vector<double>& v)
{
    double mean = 0.0;
    for (double x : v)
        mean += x;
    mean /= double(v.size());
    for (double& x : v)
        x -= mean;
}

// Owns one FFTW plan: a null plan throws rather than run, and the deleted copy keeps it from being
// destroyed twice.
struct plan_guard
{
    fftw_plan p;
    explicit plan_guard(fftw_plan plan)
        : p(plan)
    {
        if (!p)
            throw std::runtime_error("Cannot create correlation FFT plan");
    }
    ~plan_guard() { fftw_destroy_plan(p); }
    plan_guard(const plan_guard&) = delete;
    plan_guard& operator=(const plan_guard&) = delete;
};

// The smallest length of at least n whose only prime factors are 2, 3, 5
// and 7, which FFTW transforms fastest; n itself when there is none in the
// int range.
size_t fast_length(size_t n)
{
    // The loops walk odd parts 7^a·5^b·3^c below the best length found so far and double each one
    // up to n. For n = 1001 this yields 1008 = 2^4·3^2·7, ahead of 1024. Bounding by best also
    // keeps every product within int, which FFTW's length argument needs.
    constexpr size_t limit = size_t(std::numeric_limits<int>::max());
    size_t best = limit + 1;
    for (size_t p7 = 1; p7 < best; p7 *= 7)
        for (size_t p5 = p7; p5 < best; p5 *= 5)
            for (size_t p3 = p5; p3 < best; p3 *= 3) {
                size_t p2 = p3;
                while (p2 < n)
                    p2 *= 2;
                best = std::min(best, p2);
            }
    return best <= limit ? best : n;
}

void forward(int length, std::vector<double>& in, std::vector<std::complex<double>>& out)
{
    // An r2c transform of length L yields L/2 + 1 bins. FFTW_ESTIMATE plans without trial runs, so
    // the input keeps its samples while the plan is made.
    out.resize(size_t(length) / 2 + 1);
    const plan_guard plan(
        fftw_plan_dft_r2c_1d(length, in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE));
    fftw_execute(plan.p);
}

const QString own_keys[]{QStringLiteral("correlation_mode"), QStringLiteral("normalization"),
                         QStringLiteral("subtract_mean")};

bool own_key(const QString& key)
{
    return std::find(std::begin(own_keys), std::end(own_keys), key) != std::end(own_keys);
}

// The frame of "time" seconds in samples, at least 1.
size_t frame_of(const analog_data* source, const QJsonObject& config)
{
    // Rate times "time" (1 s when absent), rounded: 1000 Hz and 0.25 s give 250, and no rate gives
    // 1. The 1e15 cap keeps the conversion to size_t in range.
    const double n = std::round((source ? source->get_rate() : 0.0) * config.value(QStringLiteral("time")).toDouble(1.0));
    return n >= 1.0 ? size_t(std::min(n, 1e15)) : 1;
}

// The configuration of the engines: frames of n samples padded with n zeros
// at the undecimated rate, every frame on its own.
QJsonObject engine_config(QJsonObject config, const analog_data* source, size_t n)
{
    config.remove(QStringLiteral("res"));
    config.remove(QStringLiteral("resolution"));
    // Half the rate as the band keeps the engines undecimated, e.g. 500 Hz at 1000 Hz; avg 1
    // passes on every frame unaveraged.
    const double band = (source ? source->get_rate() : 0.0) * 0.5;
    config[QStringLiteral("freq")] = band;
    config[QStringLiteral("frequency")] = band;
    config[QStringLiteral("samples")] = double(n);
    config[QStringLiteral("zeros")] = double(n);
    config[QStringLiteral("avg")] = 1;
    return config;
}

} // namespace

corr::corr(analog_data* source0, analog_data* source1, QJsonObject config)
    : dbl(source0, source1, config, make_engine<idle>(source0, source1), make_engine<idle>(source1, source0))
{
    // The frame length is known before the engines report one, so the zero fill in update() has a
    // size from the start.
    const size_t n = frame_of(source0, config);
    _n.store(n);
    if (fft0())
        init(engine_config(config, source0, n));
}

corr::~corr()
{
    detach();
}

bool corr::set_option(const QString& key, const QVariant& value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    // Only whole numbers from 0 to 3 pass, then each key narrows further: the mode up to circular,
    // mean removal to 0 or 1. A value such as 2.5, or one that does not convert, changes nothing.
    if (!ok || d != std::floor(d) || d < 0.0 || d > 3.0)
        return false;
    const int v = int(d);
    if (key == QLatin1String("correlation_mode") && v <= circular)
        _mode.store(v);
    else if (key == QLatin1String("normalization"))
        _normalization.store(v);
    else if (key == QLatin1String("subtract_mean") && v <= 1)
        _subtract_mean.store(v != 0);
    else
        return false;
    return true;
}

void corr::init(const QJsonObject& config)
{
    auto e0 = fft0();
    auto e1 = fft1();
    if (!e0 || !e1)
        return;
    {
        const device_lock lock(common_device());
        // While _busy is set, update() returns at once, so no frame is correlated against engines
        // halfway through re-initialisation. Own options are applied before the engines take the
        // new config.
        _busy.store(true);
        for (const auto& key : own_keys)
            if (config.contains(key))
                set_option(key, config.value(key).toVariant());
        e0->init(config);
        e1->init(config);
        init();
        _busy.store(false);
    }
    Q_EMIT changed();
}

void corr::init()
{
    dbl::init();
    if (auto e = fft0()) {
        _n.store(e->frame_samples());
        assign(_n.load(), 0.0);
    }
}

bool corr::set_parameter(const QString& key, const QVariant& value)
{
    if (!fft0() || !fft1())
        return false;
    if (!own_key(key)) {
        _busy.store(true);
        const bool r = dbl::set_parameter(key, value);
        _busy.store(false);
        return r;
    }
    bool r = false;
    {
        const device_lock lock(common_device());
        _busy.store(true);
        r = set_option(key, value);
        // An own option only changes how frames are correlated, so the engines are not
        // re-initialised with a config here.
        if (r)
            init();
        _busy.store(false);
    }
    if (r)
        Q_EMIT changed();
    return r;
}

double corr::resolution() const
{
    auto e = fft0();
    // Seconds per lag. With the band at half the rate, as engine_config sets it, this is one
    // sample period: 0.001 s at 1000 Hz.
    return e ? 1.0 / (2.0 * e->frequency()) : 1.0;
}

QJsonObject corr::config()
{
    auto result = dbl::config();
    result[QStringLiteral("correlation_mode")] = mode();
    result[QStringLiteral("normalization")] = normalization();
    result[QStringLiteral("subtract_mean")] = subtract_mean();
    if (auto e = fft0())
        result[QStringLiteral("zeros")] = double(e->samples() * 2 + e->zeros()) - double(e->frame_length());
    return result;
}

QJsonArray corr::parameter_keys()
{
    auto keys = dbl::parameter_keys();
    for (const auto& key : own_keys)
        keys.append(key);
    return keys;
}

QJsonObject corr::parameter(const QString& key)
{
    namespace sd = settings_description;
    if (key == QLatin1String("correlation_mode"))
        return sd::combobox_row(tr("Correlation mode"), mode(), QJsonArray{tr("Linear"), tr("Circular")});
    if (key == QLatin1String("normalization"))
        return sd::combobox_row(tr("Normalization"), normalization(),
                                QJsonArray{tr("Sum"), tr("Record length"), tr("Overlap length"), tr("Coefficient (-1..1)")});
    if (key == QLatin1String("subtract_mean"))
        return sd::combobox_row(tr("Subtract mean"), subtract_mean() ? 1 : 0, QJsonArray{tr("No"), tr("Yes")});
    return dbl::parameter(key);
}

void corr::update()
{
    if (_busy.load())
        return;
    const auto& x = paired(0).samples;
    const auto& y = paired(1).samples;
    auto e0 = fft0();
    auto e1 = fft1();
    const size_t n = _n.load();
    // Frames of differing lengths, or frames that do not match the engines' frames, are not
    // correlated; they fall back to n zeros, as do logged exceptions.
    if (e0 && e1 && !x.empty() && x.size() == y.size() && x.size() == e0->frame_samples()
        && y.size() == e1->frame_samples()) {
        try {
            auto r = calculate(x, y, mode() == circular, normalization(), subtract_mean());
            std::vector<double>::swap(r);
            return;
        } catch (const std::exception& e) {
            logger::error(QStringLiteral("math"), QStringLiteral("Correlation failed: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    assign(n, 0.0);
}

std::vector<double> corr::calculate(std::vector<double> x, std::vector<double> y, bool circular, int normalization,
                                    bool subtract_mean)
{
    if (x.empty() || y.empty())
        return {};
    const size_t n = x.size();
    const size_t m = y.size();
    if (circular && n != m)
        throw std::invalid_argument("Circular correlation requires equal frame lengths");
    constexpr size_t int_max = size_t(std::numeric_limits<int>::max());
    // For linear mode, n + m − 1, the shortest FFT length, must fit in int.
    if (n > int_max || m > int_max || (!circular && n + m > int_max + 1))
        throw std::length_error("Correlation frame too large");

    if (subtract_mean) {
        subtract_mean_of(x);
        subtract_mean_of(y);
    }
    std::vector<double> sx, sxx, sy, syy;
    prefix_sums(x, sx, sxx);
    prefix_sums(y, sy, syy);

    // Linear: any length from n + m − 1 up keeps the lags apart.
    const size_t length = circular ? n : fast_length(n + m - 1);
    // Zero padding past n + m − 1 keeps positive and negative lags from wrapping onto each other;
    // n = m = 4 gives length 7.
    x.resize(length, 0.0);
    y.resize(length, 0.0);
    std::vector<std::complex<double>> fx, fy;
    forward(int(length), x, fx);
    forward(int(length), y, fy);
    // X·conj(Y) inverts to r[i] = Σ x[j + i]·y[j], taken circularly in circular mode and scaled by
    // the length, since FFTW leaves the inverse unnormalised.
    for (size_t k = 0; k < fx.size(); ++k)
        fx[k] *= std::conj(fy[k]);
    {
        const plan_guard plan(
            fftw_plan_dft_c2r_1d(int(length), reinterpret_cast<fftw_complex*>(fx.data()), x.data(), FFTW_ESTIMATE));
        fftw_execute(plan.p);
    }
    // Only lags 0 .. n − 1, where x runs ahead of y, are kept.
    x.resize(n);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = 0; i < n; ++i) {
        double g = x[i] / double(length);
        // Overlapping samples at this lag, and where x's window starts.
        const size_t c = circular ? n : std::min(m, n - i);
        const size_t s = circular ? 0 : i;
        switch (normalization) {
        case record_length: g /= double(std::max(n, m)); break;
        case overlap_length: g /= double(c); break;
        case coefficient: {
            // These are the energies of the two windows that meet at this lag. Take x = y = {1, 2,
            // 3} at lag 1 without mean removal: c = 2, g = 2·1 + 3·2 = 8, exx = 4 + 9 = 13, eyy =
            // 1 + 4 = 5, giving 8 / √65 ≈ 0.992.
            double exx = sxx[s + c] - sxx[s];
            double eyy = syy[c];
            if (subtract_mean) {
                // A single overlapping sample has nothing left once its own mean is removed.
                if (c < 2) {
                    g = nan;
                    break;
                }
                // Removing the window means as well turns g into the covariance sum and the
                // energies into variance sums over c samples.
                const double ex = sx[s + c] - sx[s];
                const double ey = sy[c];
                g -= ey * ex / double(c);
                exx -= ex * ex / double(c);
                eyy -= ey * ey / double(c);
            }
            // Windows whose energy is rounding noise next to the whole signal's yield NaN. The
            // clamp stops rounding from pushing a true ±1 past the bounds.
            if (exx <= sxx[n] * energy_floor || eyy <= syy[m] * energy_floor)
                g = nan;
            else
                g = std::clamp(g / std::sqrt(exx * eyy), -1.0, 1.0);
            break;
        }
        default: break;
        }
        x[i] = g;
    }
    return x;
}

} // namespace varn::math::fftw
