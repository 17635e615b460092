/*
 * One sine channel of the generator device: frequency, amplitude and phase in degrees are atomics,
 * so the generator thread reads them while setters, set_parameter and load change them. Each
 * setter checks the value and signals only a real change. settings swaps analog_input's
 * sensitivity, gain and coupling rows for signal, frequency, phase and amplitude rows.
 */
#include "hw/generator_analog_input.h"

#include "core/logger.h"
#include "core/settings_description.h"
#include "core/tolerance.h"

#include <QtCore/QFile>

#include <cmath>
#include <numbers>

namespace varn::hw {

namespace {

bool valid_freq(double v)
{
    // Any finite frequency, zero and negative included.
    return std::isfinite(v);
}

bool valid_ampl(double v)
{
    return std::isfinite(v) && v > 0.0;
}

bool valid_phase(double v)
{
    // Finite and below 360 degrees; negative phases pass.
    return std::isfinite(v) && v < 360.0;
}

} // namespace

generator_analog_input::generator_analog_input(double rate, QString name, varn::device* device)
    : analog_input(rate, name, false, false, device)
{
    set_sensitivity(1.0);
    set_reference(1.0);
    _is_clbr_supported = false;
    // set_icon is not called when the resource cannot be opened.
    QFile icon(QStringLiteral(":/icon/sin"));
    if (icon.open(QIODevice::ReadOnly))
        set_icon(icon.readAll());
}

generator_analog_input::~generator_analog_input()
{
    prepare_deleting();
}

double generator_analog_input::get_value(double t) const
{
    return get_value(_ampl.load(), _phase.load(), _freq.load(), t);
}

double generator_analog_input::get_value(double ampl, double phase, double freq, double t)
{
    using std::numbers::pi;
    // Phase is converted from degrees: ampl 2, phase 90, freq 50 gives 2 at t = 0 and 2 * sin(pi)
    // = 0 at t = 0.005 s.
    return ampl * std::sin(phase / 180.0 * pi + t * 2.0 * pi * freq);
}

void generator_analog_input::set_freq(double value)
{
    // Invalid values are ignored silently, and freq_changed fires only when differs finds the new
    // value different.
    if (!valid_freq(value) || !differs(value, _freq.load()))
        return;
    _freq.store(value);
    Q_EMIT freq_changed();
}

void generator_analog_input::set_ampl(double value)
{
    if (!valid_ampl(value) || !differs(value, _ampl.load()))
        return;
    _ampl.store(value);
    Q_EMIT ampl_changed();
}

void generator_analog_input::set_phase(double value)
{
    if (!valid_phase(value) || !differs(value, _phase.load()))
        return;
    _phase.store(value);
    Q_EMIT phase_changed();
}

bool generator_analog_input::set_parameter(const QString& name, const QVariant& value)
{
    if (analog_input::set_parameter(name, value))
        return true;
    // A value QVariant cannot convert reads as 0, which set_freq accepts and set_ampl refuses; a
    // known name returns true even when the setter ignored the value.
    if (name == QLatin1String("freq"))
        set_freq(value.toDouble());
    else if (name == QLatin1String("phase"))
        set_phase(value.toDouble());
    else if (name == QLatin1String("ampl"))
        set_ampl(value.toDouble());
    else
        return false;
    return true;
}

QJsonObject generator_analog_input::settings() const
{
    namespace sd = settings_description;
    auto result = analog_input::settings();
    result.remove(QStringLiteral("20_sensitivity"));
    result.remove(QStringLiteral("21_gain"));
    result.remove(QStringLiteral("26_coupling"));
    result[QStringLiteral("30_signal")] = sd::combobox_row(tr("Signal"), 0, QJsonArray{tr("Sin")});
    result[QStringLiteral("31_freq")] =
        sd::double_row(tr("Frequency") + QStringLiteral(", ") + tr("Hz"), freq(), 1e-6, 1000000.0, 3);
    result[QStringLiteral("32_phase")] =
        sd::double_row(tr("Phase") + QStringLiteral(", ") + tr("deg"), phase(), 0.0, 360.0, 1);
    QString ampl_label = tr("Amplitude");
    // The unit is appended to the amplitude label only when one is set.
    if (!unit().isEmpty())
        ampl_label += QStringLiteral(", ") + unit();
    result[QStringLiteral("33_ampl")] = sd::double_row(ampl_label, ampl(), -1000000.0, 1000000.0, 2);
    return result;
}

void generator_analog_input::save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("ampl"), ampl());
    element.setAttribute(QStringLiteral("freq"), freq());
    element.setAttribute(QStringLiteral("phase"), phase());
    analog_input::save(element);
}

void generator_analog_input::load(const QDomElement& element)
{
    // Stored directly, bypassing the setters, so no change signal fires; read_number is given the
    // same check as each setter and the fallbacks 1, 100 and 0.
    _ampl.store(read_number(element, QStringLiteral("ampl"), 1.0, valid_ampl));
    _freq.store(read_number(element, QStringLiteral("freq"), 100.0, valid_freq));
    _phase.store(read_number(element, QStringLiteral("phase"), 0.0, valid_phase));
    analog_input::load(element);
}

} // namespace varn::hw
