/*
 * Averages the magnitudes of the spectra the base engine keeps into a one-sided amplitude per
 * line, then rescales the result to the selected view. The view sits in an atomic that apply_view
 * reads once per pass, and it is read at construction and again on every init(config).
 */
#include "math/fftw/ausp.h"

#include "core/settings_description.h"
#include "math/mathFunctions.h"

#include <cmath>

namespace varn::math::fftw {

ausp::ausp(varn::analog_data* source, QJsonObject config)
    : sngl(source, config)
{
    // The base constructor configured the engine before this kind existed;
    // "ausp_view" is what config() hands back.
    read_option(config, QStringLiteral("view"), QStringLiteral("ausp_view"), _view);
}

ausp::ausp() = default;

ausp::~ausp()
{
    detach();
}

void ausp::init(const QJsonObject& config)
{
    sngl::init(config);
    // Re-read after the base init, so a reconfiguration can change the view along with the engine
    // keys.
    read_option(config, QStringLiteral("view"), QStringLiteral("ausp_view"), _view);
}

void ausp::set_view(views v)
{
    _view.store(v);
    refresh();
}

QJsonArray ausp::parameter_keys()
{
    return with_keys(sngl::parameter_keys(), {QStringLiteral("ausp_view")});
}

QJsonObject ausp::parameter(const QString& key)
{
    if (key == QLatin1String("ausp_view"))
        return settings_description::combobox_row(tr("Axis Y"), int(view()),
                                                  QJsonArray{tr("Unit"), tr("dB"), tr("Rms")});
    return sngl::parameter(key);
}

bool ausp::set_parameter(const QString& key, const QVariant& value)
{
    if (sngl::set_parameter(key, value))
        return true;
    // The base takes its own keys first; any other key, or a value option_value answers with a
    // negative, is refused.
    const int v = option_value(value, unit, rms);
    if (key != QLatin1String("ausp_view") || v < 0)
        return false;
    set_view(views(v));
    return true;
}

void ausp::update()
{
    const auto& stored = spectra();
    const size_t lines = frame_length() / 2;
    double* result = std::vector<double>::data();
    const size_t m = size();
    std::fill(result, result + m, 0.0);
    if (!stored.empty() && lines > 0) {
        // The mean over the stored spectra of |X| / (frame_length / 2): a frame of 8 and two
        // spectra give a scale of 1/8, so magnitudes 4 and 4 read 1.0.
        const double scale = 1.0 / double(lines) / double(stored.size());
        for (const auto& x : stored) {
            // Interleaved real and imaginary parts, so that the loop runs on
            // whole vectors.
            const double* z = reinterpret_cast<const double*>(x.data());
            const size_t n = std::min(m, x.size());
            for (size_t k = 0; k < n; ++k)
                result[k] += std::sqrt(z[2 * k] * z[2 * k] + z[2 * k + 1] * z[2 * k + 1]) * scale;
        }
        if (m > 0)
            result[0] *= 0.5;
        if (m > lines)
            result[lines] *= 0.5;
    }
    apply_view(false);
}

void ausp::apply_view(bool power)
{
    const int v = _view.load();
    if (v == db) {
        const double ref = reference();
        for (auto& x : *this)
            x = power ? 10.0 * std::log10(x / ref) : mathFunctions::dB(ref, x);
    } else if (v == rms) {
        for (auto& x : *this)
            x /= std::sqrt(2.0);
    }
}

} // namespace varn::math::fftw
