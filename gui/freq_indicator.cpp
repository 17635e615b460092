/*
 * Frequency indicator built on measuring_indicator. `make_measurements` creates a freq measurement
 * as a child for the channel and keeps a pointer to it, `measurements_dropped` forgets that
 * pointer, and `update_indicator` reads the measurement and writes both the value and the period
 * annotation.
 */
#include "gui/freq_indicator.h"

#include "core/analog_data.h"
#include "core/make_child.h"
#include "math/instant/freq.h"

#include <QtCore/QJsonObject>

namespace varn::gui {

freq_indicator::freq_indicator(QWidget* parent, varn::analog_data* channel)
    : measuring_indicator(parent)
{
    set_name(QStringLiteral("freq:"));
    set_unit(QStringLiteral("Hz"));
    set_annotation(QString());
    hide_annotation(false);
    add_ad(channel);
}

freq_indicator::~freq_indicator() = default;

void freq_indicator::make_measurements(varn::analog_data* channel)
{
    _measurement = adopt(varn::make_child<varn::math::instant::freq>(channel, QJsonObject()));
}

void freq_indicator::measurements_dropped()
{
    _measurement = nullptr;
}

void freq_indicator::update_indicator()
{
    // The value now, not the one announced: this runs queued.
    const double v = _measurement->get_value();
    set_value(v);
    // The test is written as !(v > 0) so that NaN, zero and negative values are all caught; in
    // those cases the previous annotation stays.
    if (!(v > 0.0))
        return;
    const double p = 1.0 / v;
    // For example, 2000 Hz gives p = 0.0005, which is below 0.001 and shows as "0.5 mS"; 50 Hz
    // gives p = 0.02, which shows as "0.02 S".
    if (p < 0.001)
        set_annotation(QStringLiteral("period: ") + QString::number(p * 1000, 'g', 5) + QStringLiteral(" mS"));
    else
        set_annotation(QStringLiteral("period: ") + QString::number(p, 'g', 5) + QStringLiteral(" S"));
}

} // namespace varn::gui
