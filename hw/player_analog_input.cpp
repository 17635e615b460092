/*
 * Turns one channel description from a recording into an analog input. The name comes from the
 * description, and the colour and unit do too where it holds them. Sensitivity and reference are
 * fixed at 1 and calibration is off. settings() adds the description's sensitivity, gain and
 * offset as display rows after the base settings.
 */
#include "hw/player_analog_input.h"

namespace varn::hw {

player_analog_input::player_analog_input(double rate, QJsonObject info, varn::device* device)
    : analog_input(rate, QString(), false, false, device)
    , _info(info)
{
    set_name(info.value(QStringLiteral("name")).toString());
    // A recording that stores no colour keeps the generated one: channels
    // stay told apart.
    if (info.contains(QStringLiteral("color")))
        set_color(info.value(QStringLiteral("color")).toInt());
    const QString unit = info.value(QStringLiteral("unit")).toString();
    if (!unit.isEmpty())
        set_unit(unit);
    // Both stay 1 so values pass through as recorded, whatever sensitivity the description holds.
    set_sensitivity(1.0);
    set_reference(1.0);
    _is_clbr_supported = false;
}

player_analog_input::~player_analog_input()
{
    prepare_deleting();
}

QJsonObject player_analog_input::settings() const
{
    auto result = analog_data::settings();
    // A key missing from the description yields a row whose value is undefined.
    const auto row = [this](const char* key, const QString& label) {
        return QJsonObject{{QStringLiteral("value"), _info.value(QLatin1String(key))}, {QStringLiteral("label"), label}};
    };
    result[QStringLiteral("20_sensitivity")] = row("sensitivity", tr("Sensitivity"));
    result[QStringLiteral("21_gain")] = row("gain", tr("Gain"));
    result[QStringLiteral("22_offset")] = row("offset", tr("Offsfet"));
    return result;
}

} // namespace varn::hw
