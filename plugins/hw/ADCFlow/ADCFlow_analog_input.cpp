/*
 * An analog input that carries status from the ADC streamer (port state, online flag, serial
 * number and port) and shows it as labelled display rows after the base settings. Each setter
 * ignores an unchanged value and otherwise emits parameter_changed with that value's key. A port
 * state also picks the channel icon from the resources.
 */
#include "ADCFlow_analog_input.h"

#include <QtCore/QJsonObject>
#include <QtCore/QResource>

namespace {

// The icon of a port state; empty for a state outside the list, which
// leaves the icon as it is.
QString icon_of(const QString& state)
{
    if (state == QLatin1String("UNDEFINED"))
        return QStringLiteral(":/stream/channel_undefined");
    // These four states share the ok icon.
    if (state == QLatin1String("IEPE_OK") || state == QLatin1String("UNCONTROLLED") ||
        state == QLatin1String("TACHO") || state == QLatin1String("IEPE_DISABLED"))
        return QStringLiteral(":/stream/channel_ok");
    if (state == QLatin1String("IEPE_SHORT") || state == QLatin1String("IEPE_OPEN"))
        return QStringLiteral(":/stream/channel_warning");
    return {};
}

QJsonObject display_row(const QJsonValue& value, const QString& label)
{
    return QJsonObject{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

} // namespace

ADCFlow_analog_input::ADCFlow_analog_input(double rate, QString name, varn::device* device)
    : analog_input(rate, std::move(name), false, false, device)
{
}

ADCFlow_analog_input::~ADCFlow_analog_input() = default;

QJsonObject ADCFlow_analog_input::settings() const
{
    QJsonObject s = analog_input::settings();
    s.insert(QStringLiteral("90_portState"), display_row(_port_state, tr("Port state")));
    // The flag is shown as translated text, not as a boolean.
    s.insert(QStringLiteral("91_adcOnline"), display_row(_adc_online ? tr("ONLINE") : tr("OFFLINE"), tr("ADC state")));
    s.insert(QStringLiteral("92_adcSN"), display_row(_adc_sn, tr("ADC S/N")));
    s.insert(QStringLiteral("93_adcPort"), display_row(_adc_port, tr("ADC port")));
    return s;
}

void ADCFlow_analog_input::set_adc_online(bool value)
{
    // Unchanged values emit nothing, so listeners see only real changes.
    if (value == _adc_online)
        return;
    _adc_online = value;
    Q_EMIT parameter_changed(QStringLiteral("adcOnline"));
}

void ADCFlow_analog_input::set_adc_port(int value)
{
    if (value == _adc_port)
        return;
    _adc_port = value;
    Q_EMIT parameter_changed(QStringLiteral("adcPort"));
}

void ADCFlow_analog_input::set_adc_sn(int value)
{
    if (value == _adc_sn)
        return;
    _adc_sn = value;
    Q_EMIT parameter_changed(QStringLiteral("adcSN"));
}

void ADCFlow_analog_input::set_port_state(const QString& value)
{
    // An unchanged state sets no icon and emits nothing.
    if (value == _port_state)
        return;
    _port_state = value;
    const QString icon = icon_of(value);
    // A state outside the list keeps the current icon but is still stored and announced.
    if (!icon.isEmpty())
        set_icon(QResource(icon).uncompressedData());
    Q_EMIT parameter_changed(QStringLiteral("portState"));
}
