/*
 * Shared base for derived channels with cascaded stages. Each incoming block is copied in, run in
 * place through the subclass's process with the channel rate, then handed on through
 * analog_data::set_data. The tap count comes from set_taps, load and set_parameter, each bounded
 * to 1..max_taps, and every accepted change zeroes the stages through init.
 */
#include "math/taps_channel.h"

#include "core/logger.h"
#include "core/settings_description.h"
#include "core/device_lock.h"

#include <cmath>

namespace varn::math {

taps_channel::taps_channel(analog_data* source, bool hidden)
    : analog_data(source, hidden)
{
}

taps_channel::~taps_channel()
{
    prepare_deleting();
}

void taps_channel::init()
{
    device_lock lock(this);
    _stages.assign(size_t(taps()), 0.0);
}

void taps_channel::set_taps(int value)
{
    // Setting the current count, such as 1 on a fresh channel, restarts nothing and emits nothing.
    if (value < 1 || value > max_taps || value == taps())
        return;
    _taps = value;
    init();
    Q_EMIT taps_changed();
}

void taps_channel::set_data(std::vector<double>::iterator first, std::vector<double>::iterator last)
{
    // A block already in place is not copied onto itself.
    if (first != begin())
        assign(first, last);
    const double rate = get_rate();
    // Without a rate there is no time step: the block passes unchanged and
    // the stages keep their state.
    if (!_stages.empty() && rate > 0.0 && std::isfinite(rate))
        process(*this, rate);
    analog_data::set_data(begin(), end());
}

void taps_channel::save(QDomElement& element)
{
    analog_data::save(element);
    element.setAttribute(QStringLiteral("taps"), taps());
}

void taps_channel::load(const QDomElement& element)
{
    analog_data::load(element);
    const QString text = element.attribute(QStringLiteral("taps"), QStringLiteral("1"));
    bool ok = false;
    const int value = text.toInt(&ok);
    // A malformed or out-of-range attribute is logged and the current count kept; a missing one
    // reads as 1.
    if (!ok || value < 1 || value > max_taps) {
        logger::warning(QStringLiteral("math"), QStringLiteral("%1: taps \"%2\" not within 1 to %3, kept %4")
                                                    .arg(full_name(), text).arg(max_taps).arg(taps()));
        return;
    }
    set_taps(value);
}

QJsonObject taps_channel::settings() const
{
    auto result = analog_data::settings();
    result[QStringLiteral("20_taps")] = settings_description::double_row(tr("Taps"), taps(), 1, max_taps, 0);
    return result;
}

bool taps_channel::set_parameter(const QString& name, const QVariant& value)
{
    // Base parameters first. Any "taps" value then returns true even when rejected, so the name
    // counts as handled.
    if (analog_data::set_parameter(name, value))
        return true;
    if (name != QLatin1String("taps"))
        return false;
    bool ok = false;
    const double taps = value.toDouble(&ok);
    // Truncated towards zero; the range test first keeps the conversion defined.
    if (ok && taps >= 1.0 && taps < max_taps + 1.0)
        set_taps(int(taps));
    return true;
}

} // namespace varn::math
