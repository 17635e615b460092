/*
 * Implements the oscilloscope input's range, a code from 0 to 11 that indexes a table of
 * full-scale voltages. The code is saved as an XML attribute and shown as a combobox of ± labels.
 * It is changed through set_parameter, which lets the device program the unit before the code is
 * stored.
 */
#include "analog_input.h"

#include "core/logger.h"
#include "core/settings_description.h"

#include <QtCore/QJsonArray>

namespace {

const QString log_tag = QStringLiteral("usb_scope");

struct range_entry
{
    int number;
    bool millivolts;
    double volts;
};

// Indexed by range code, so code 8 is ±5 V with 5.0 full-scale volts; number and millivolts only
// build the labels.
constexpr range_entry ranges[analog_input::range_count] = {
    {10, true, 0.01}, {20, true, 0.02}, {50, true, 0.05}, {100, true, 0.1}, {200, true, 0.2}, {500, true, 0.5},
    {1, false, 1.0},  {2, false, 2.0},  {5, false, 5.0},  {10, false, 10.0}, {20, false, 20.0}, {50, false, 50.0},
};

} // namespace

analog_input::analog_input(double rate, QString name, varn::device* device)
    : varn::hw::analog_input(rate, name, false, true, device)
{
}

analog_input::~analog_input() = default;

double analog_input::range_volts(int code)
{
    return is_range(code) ? ranges[code].volts : 0.0;
}

void analog_input::save(QDomElement& element)
{
    varn::hw::analog_input::save(element);
    element.setAttribute(QStringLiteral("range"), range());
}

void analog_input::load(const QDomElement& element)
{
    varn::hw::analog_input::load(element);
    // A missing attribute defaults to the current code, so the input keeps its range without a
    // warning.
    const QString text = element.attribute(QStringLiteral("range"), QString::number(range()));
    bool ok = false;
    const int code = text.toInt(&ok);
    if (ok && is_range(code))
        _range.store(code);
    else
        varn::logger::warning(log_tag, QStringLiteral("input \"%1\": range \"%2\" is not valid, %3 kept")
                                           .arg(name(), text)
                                           .arg(range()));
}

QJsonObject analog_input::settings() const
{
    auto result = varn::hw::analog_input::settings();
    QJsonArray items;
    for (const auto& r : ranges)
        items.append(QChar(0x00B1) + QString::number(r.number) + QLatin1Char(' ') + (r.millivolts ? tr("mV") : tr("V")));
    result[QStringLiteral("30_range")] = varn::settings_description::combobox_row(tr("Range"), range(), items);
    return result;
}

bool analog_input::set_parameter(const QString& name, const QVariant& value)
{
    const bool taken = varn::hw::analog_input::set_parameter(name, value);
    if (taken || name != QLatin1String("range"))
        return taken;
    bool ok = false;
    int code = value.toInt(&ok);
    if (!ok || !is_range(code)) {
        varn::logger::warning(log_tag, QStringLiteral("input \"%1\": range \"%2\" refused").arg(this->name(),
                                                                                              value.toString()));
        return taken;
    }
    // This is emitted before storing because the device may write the old code back into code when
    // the unit refuses the new one, and whatever code then holds is what gets stored.
    Q_EMIT set_range(this, code);
    _range.store(code);
    // As the other names this class adds nothing to: the base's answer.
    return taken;
}
