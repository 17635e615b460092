/*
 * Binds a marker editor table with three delegate columns to a chart, by default to that chart's
 * single-marker model.
 */
#include "gui/chart/marker/view/single.h"

#include "gui/chart/chart.h"
#include "gui/chart/marker/model/single.h"

namespace varn::gui::chart::marker::view {

single::single(gui::chart::chart* chart, QWidget* parent)
    : editor({axis_column(1), color_column(3), kill_column(5)}, 5, parent)
{
    set_chart(chart);
}

single::~single() = default;

void single::set_chart(gui::chart::chart* chart)
{
    // A null chart passes a null model as well, which leaves the table unbound.
    set_chart(chart, chart ? chart->single_markers() : nullptr);
}

void single::set_chart(gui::chart::chart* chart, marker::model::settings* markers)
{
    bind(chart, markers);
}

} // namespace varn::gui::chart::marker::view
