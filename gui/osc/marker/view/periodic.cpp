/*
 * Binds the editor widget to a chart's marker model and tells it that the axis chooser, colour box
 * and remove button are columns 1, 5 and 7, matching the model's column order.
 */
#include "gui/osc/marker/view/periodic.h"

#include "gui/chart/chart.h"
#include "gui/chart/marker/model/single.h"

namespace varn::gui::osc::marker::view {

periodic::periodic(gui::chart::chart* chart, QWidget* parent)
    : editor({axis_column(1), color_column(5), kill_column(7)}, 7, parent)
{
    set_chart(chart);
}

periodic::~periodic() = default;

void periodic::set_chart(gui::chart::chart* chart)
{
    set_chart(chart, chart ? chart->single_markers() : nullptr);
}

void periodic::set_chart(gui::chart::chart* chart, gui::chart::marker::model::settings* markers)
{
    bind(chart, markers);
}

} // namespace varn::gui::osc::marker::view
