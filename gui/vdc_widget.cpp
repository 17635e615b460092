/*
 * An indicator panel keyed "vdc_widget" whose indicator is a new vdc_indicator created without a
 * channel.
 */
#include "gui/vdc_widget.h"

#include "gui/vdc_indicator.h"

namespace varn::gui {

vdc_widget::vdc_widget(QWidget* parent, varn::data_model* model)
    : indicator_panel(parent, model, "vdc_widget", false)
{
    set_indicator(new vdc_indicator(this, nullptr));
}

vdc_widget::~vdc_widget() = default;

} // namespace varn::gui
