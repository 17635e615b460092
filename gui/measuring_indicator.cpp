/*
 * Owns the measurements an indicator keeps for its current channel. add_ad drops the old set,
 * raises the generation and lets the subclass build a new set through adopt. It listens only to
 * the first measurement's changed signal, tagged with that generation. result_arrived calls
 * update_indicator only while the tag still matches and measurements exist.
 */
#include "gui/measuring_indicator.h"

#include "math/instant/value.h"

#include <QtXml/QDomElement>

#include <cmath>

namespace varn::gui {

measuring_indicator::measuring_indicator(QWidget* parent)
    : indicator(parent, nullptr)
{
}

measuring_indicator::~measuring_indicator() = default;

void measuring_indicator::add_ad(varn::analog_data* channel)
{
    if (!channel)
        return;
    drop_measurements();
    // Raised before the new set is made, so a queued result from the dropped set carries an older
    // number and result_arrived ignores it.
    ++_generation;
    make_measurements(channel);
    if (!_measurements.empty())
        connect(_measurements.front().get(), &varn::math::instant::value::changed, this,
                [this, generation = _generation] { result_arrived(generation); });
    indicator::add_ad(channel);
}

void measuring_indicator::remove_ad(varn::analog_data* channel)
{
    if (holds(channel))
        drop_measurements();
    indicator::remove_ad(channel);
}

void measuring_indicator::adopt_value(varn::math::instant::value* m)
{
    _measurements.emplace_back(m);
    m->set_time(_time);
}

void measuring_indicator::drop_measurements()
{
    measurements_dropped();
    // Each waits for a block delivery in progress.
    _measurements.clear();
}

void measuring_indicator::result_arrived(unsigned generation)
{
    if (generation == _generation && !_measurements.empty())
        update_indicator();
}

void measuring_indicator::set_time(double t)
{
    // The negated test also rejects NaN; a change of at most 1e-9, such as 0.1 to 0.1000000001,
    // counts as none and is not passed on.
    if (!(t > 0.0) || std::abs(t - _time) <= 1e-9)
        return;
    _time = t;
    for (auto& m : _measurements)
        m->set_time(t);
}

void measuring_indicator::save(QDomElement& element)
{
    indicator::save(element);
    element.setAttribute(QStringLiteral("time"), _time);
}

void measuring_indicator::load(const QDomElement& element)
{
    indicator::load(element);
    // Stored as it stands, not through set_time: the measurements in place
    // keep theirs. Not a finite number: 0.
    bool ok = false;
    // A missing attribute reads as 0.1, the same as the default time.
    const double t = element.attribute(QStringLiteral("time"), QStringLiteral("0.1")).toDouble(&ok);
    _time = ok && std::isfinite(t) ? t : 0.0;
}

} // namespace varn::gui
