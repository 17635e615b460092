/*
 * Builds a frequency panel: an indicator_panel named "freq_widget", with no unit row, whose
 * indicator is a freq_indicator that starts without a channel.
 */
#include "gui/freq_widget.h"

#include "gui/freq_indicator.h"

namespace varn::gui {

freq_widget::freq_widget(QWidget* parent, varn::data_model* model)
    : indicator_panel(parent, model, "freq_widget", false)
{
    set_indicator(new freq_indicator(this, nullptr));
}

freq_widget::~freq_widget() = default;

} // namespace varn::gui
