#pragma once

#include "hw/analog_input.h"

#include <QtCore/QJsonObject>

namespace varn::hw {

// Applies the calibration of a port's configuration entry to its channel,
// each member missing from the entry taking its default: colour
// (`fallback_color`), sensitivity 1, offset 0, gain 1, not inverting,
// reference 1, scale 1, no unit.
inline void apply_port_calibration(analog_input& input, const QJsonObject& entry, int fallback_color)
{
    input.set_color(entry.value(QStringLiteral("color")).toInt(fallback_color));
    input.set_sensitivity(entry.value(QStringLiteral("sensitivity")).toDouble(1.0));
    input.set_offset(entry.value(QStringLiteral("offset")).toDouble(0.0));
    input.set_gain(entry.value(QStringLiteral("gain")).toDouble(1.0));
    input.set_inverting(entry.value(QStringLiteral("inverse")).toBool(false));
    input.set_reference(entry.value(QStringLiteral("reference")).toDouble(1.0));
    input.set_scale(entry.value(QStringLiteral("scale")).toDouble(1.0));
    input.set_unit(entry.value(QStringLiteral("unit")).toString());
}

} // namespace varn::hw
