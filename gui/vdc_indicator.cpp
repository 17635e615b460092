/*
 * Shows the current value of one instant avg child made for the channel. The pointer is cleared
 * when the base drops the measurements.
 */
#include "gui/vdc_indicator.h"

#include "core/analog_data.h"
#include "core/make_child.h"
#include "math/instant/avg.h"

#include <QtCore/QJsonObject>

namespace varn::gui {

vdc_indicator::vdc_indicator(QWidget* parent, varn::analog_data* channel)
    : measuring_indicator(parent)
{
    set_name(QStringLiteral("Vdc:"));
    set_unit(QStringLiteral("V"));
    hide_annotation(true);
    add_ad(channel);
}

vdc_indicator::~vdc_indicator() = default;

void vdc_indicator::make_measurements(varn::analog_data* channel)
{
    _measurement = adopt(varn::make_child<varn::math::instant::avg>(channel, QJsonObject()));
}

void vdc_indicator::measurements_dropped()
{
    _measurement = nullptr;
}

void vdc_indicator::update_indicator()
{
    set_value(_measurement->get_value());
}

} // namespace varn::gui
