/*
 * Tracks a sliding window of values and reports whether every value in a full window is at or
 * above the level. add_value and remove_value keep `_count` in step with the window. Values are
 * counted off only if they entered at or after `_counted_from`, which set_level moves to the
 * current sample when it zeroes the count. `triggered` fires only when the full or not-full state
 * flips. reset_time clears the count and the start mark, and announces a falling edge if one is
 * pending.
 */
#include "math/moving/thresh.h"

#include "core/logger.h"
#include "core/settings_description.h"
#include "core/device_lock.h"
#include "core/tolerance.h"

#include <cmath>

namespace varn::math::moving {

thresh::thresh(analog_data* source, bool hidden)
    : data(source, hidden)
{
    set_name(tr("threshold"));
}

thresh::~thresh()
{
    prepare_deleting();
}

void thresh::set_level(double value)
{
    if (!differs(_level.load(), value))
        return;
    {
        // The lock keeps the delivering thread from adding or removing values while the count, the
        // trigger and the start mark are reset together.
        device_lock lock(this);
        _level = value;
        _count = 0;
        _triggered = false;
        // The values already in the window were compared with the old
        // level: they leave without being counted off.
        _counted_from = sample_counter();
    }
    Q_EMIT level_changed();
}

void thresh::add_value(double x)
{
    if (x >= _level.load())
        ++_count;
    // The state flips to triggered only when the count reaches the window size. For example, with
    // w = 4 the fourth value in a row at or above the level sets full.
    const int w = values_size();
    const bool full = _count == w;
    if (full == _triggered)
        return;
    _triggered = full;
    // On a rising edge the index is moved back to the first of the w values. For example, counter
    // 10 with w = 4 reports 7. A falling edge reports the current sample.
    Q_EMIT triggered(full, full ? sample_counter() - quint64(w - 1) : sample_counter());
}

void thresh::remove_value(double x)
{
    // This is the index of the value now leaving the window. For example, counter 20 with size 8
    // gives 12, which is counted off only if it is at or after `_counted_from`.
    const quint64 leaving = sample_counter() - quint64(values_size());
    if (leaving >= _counted_from && x >= _level.load() && _count > 0)
        --_count;
}

double thresh::get_value() const
{
    return _count == values_size() ? 1.0 : 0.0;
}

void thresh::reset_time()
{
    _count = 0;
    _counted_from = 0;
    if (_triggered) {
        _triggered = false;
        // Only a pending trigger is announced as cleared, so a reset with no trigger stays silent.
        Q_EMIT triggered(false, sample_counter());
    }
}

QJsonObject thresh::settings() const
{
    auto result = data::settings();
    result[QStringLiteral("30_level")] =
        settings_description::double_row(tr("level"), level(), -1000000.0, 1000000.0, 3);
    return result;
}

bool thresh::set_parameter(const QString& name, const QVariant& value)
{
    if (data::set_parameter(name, value))
        return true;
    if (name != QLatin1String("level"))
        return false;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (ok)
        set_level(v);
    // The name is claimed even when the value is not a number; such a value leaves the level
    // unchanged.
    return true;
}

void thresh::save(QDomElement& element)
{
    data::save(element);
    element.setAttribute(QStringLiteral("level"), level());
}

void thresh::load(const QDomElement& element)
{
    data::load(element);
    // A missing attribute loads as level 1. Text that is not a number, or is NaN, keeps the
    // current level and logs a warning.
    const QString text = element.attribute(QStringLiteral("level"), QStringLiteral("1"));
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || std::isnan(v)) {
        logger::warning(QStringLiteral("math"),
                        QStringLiteral("%1: level \"%2\" is not a number, kept %3").arg(full_name(), text).arg(level()));
        return;
    }
    set_level(v);
}

} // namespace varn::math::moving
