/*
 * Phase-spectrum engine: update() reduces each line of the stored spectra to unit phasors, sums
 * them and takes the sum's angle, then moves it into the chosen range and unit. View and range are
 * atomics, so the delivering thread reads them while the constructor, init and set_parameter write
 * them; each change is followed by refresh().
 */
#include "math/fftw/phase.h"

#include "core/settings_description.h"

#include <cmath>
#include <numbers>

namespace varn::math::fftw {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double degrees_per_radian = 57.29577951308232;

} // namespace

phase::phase(varn::analog_data* source, QJsonObject config)
    : sngl(source, config)
{
    // The base constructor configured the engine before this kind existed;
    // "phase_view" and "phase_range" are what config() hands back.
    read_option(config, QStringLiteral("view"), QStringLiteral("phase_view"), _view);
    read_option(config, QStringLiteral("range"), QStringLiteral("phase_range"), _range);
}

phase::phase() = default;

phase::~phase()
{
    detach();
}

void phase::init(const QJsonObject& config)
{
    // The base is configured first, then this kind's keys are read from the same config.
    sngl::init(config);
    read_option(config, QStringLiteral("view"), QStringLiteral("phase_view"), _view);
    read_option(config, QStringLiteral("range"), QStringLiteral("phase_range"), _range);
}

void phase::set_range(ranges r)
{
    _range.store(r);
    refresh();
}

QJsonArray phase::parameter_keys()
{
    return with_keys(sngl::parameter_keys(), {QStringLiteral("phase_view"), QStringLiteral("phase_range")});
}

QJsonObject phase::parameter(const QString& key)
{
    namespace sd = settings_description;
    if (key == QLatin1String("phase_view"))
        return sd::combobox_row(tr("View"), int(view()), QJsonArray{tr("rad"), tr("deg")});
    if (key == QLatin1String("phase_range")) {
        // The range labels follow the current view.
        const QJsonArray items = view() == deg
            ? QJsonArray{QStringLiteral("\u00b1180"), QStringLiteral("0 - 180"), QStringLiteral("-180 - 0")}
            : QJsonArray{QStringLiteral("\u00b1\u03c0"), QStringLiteral("0 - \u03c0"), QStringLiteral("-\u03c0 - 0")};
        return sd::combobox_row(tr("Range"), int(range()), items);
    }
    return sngl::parameter(key);
}

bool phase::set_parameter(const QString& key, const QVariant& value)
{
    // The base engine's keys are tried first, so a key it accepts never reaches the phase keys.
    if (sngl::set_parameter(key, value))
        return true;
    if (key == QLatin1String("phase_view")) {
        // A negative value means the value lies outside the enum's range; the setting is then
        // refused unchanged.
        const int v = option_value(value, rad, deg);
        if (v < 0)
            return false;
        _view.store(v);
        refresh();
        return true;
    }
    if (key == QLatin1String("phase_range")) {
        const int v = option_value(value, zero_based, negative);
        if (v < 0)
            return false;
        set_range(ranges(v));
        return true;
    }
    return false;
}

void phase::update()
{
    // Zeroed first, so an engine with no stored spectra yields zeros.
    std::fill(begin(), end(), 0.0);
    const auto& stored = spectra();
    if (stored.empty())
        return;
    const int r = _range.load();
    const double unit = _view.load() == deg ? degrees_per_radian : 1.0;
    for (size_t k = 0; k < size(); ++k) {
        // Unit phasors: an angle is a point on the circle, not a number on a
        // line.
        std::complex<double> sum;
        for (const auto& x : stored) {
            if (k >= x.size())
                continue;
            const double m = std::abs(x[k]);
            // Zero bins carry no angle and are skipped. A line with nothing but zeros sums to 0,
            // and atan2(0, 0) gives 0.
            if (m > 0.0)
                sum += x[k] / m;
        }
        // For example, 170° and −170° sum to a phasor on the negative real axis, so the result is
        // 180°, where a plain mean would give 0°.
        double a = std::atan2(sum.imag(), sum.real());
        // atan2 yields (−π, π]. Adding or subtracting 2π moves the angle into [0, 2π) or (−2π, 0].
        if (r == positive && a < 0.0)
            a += 2.0 * pi;
        else if (r == negative && a > 0.0)
            a -= 2.0 * pi;
        (*this)[k] = a * unit;
    }
}

} // namespace varn::math::fftw
