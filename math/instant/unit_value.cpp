/*
 * Holds the display unit read from "view" (0 by default). level converts a linear result to dB
 * against the source's reference; without a source, or in another unit, the result passes through
 * unchanged.
 */
#include "math/instant/unit_value.h"

#include "core/analog_data.h"
#include "math/mathFunctions.h"

namespace varn::math::instant {

unit_value::unit_value(analog_data* source, QJsonObject config)
    : value(source, config)
    , _unit(units(config.value(QStringLiteral("view")).toInt(0)))
{
}

void unit_value::set_unit(units unit)
{
    // exchange sets the unit and returns the old one in one step, so the signal comes only on a
    // real change.
    if (_unit.exchange(unit) != unit)
        Q_EMIT unit_changed();
}

double unit_value::level(double a) const
{
    auto src = source();
    if (unit() != units::db || !src)
        return a;
    return mathFunctions::dB(src->reference(), a);
}

} // namespace varn::math::instant
