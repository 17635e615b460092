/*
 * Builds the band-marker editor by handing the editor base its special columns: axis chooser in 1,
 * value-type chooser in 5, colour box in 6 and remove button in 8.
 */
#include "gui/chart/marker/view/band.h"

#include "gui/chart/marker/view/delegate/band_type.h"

#include "gui/chart/marker/model/band.h"
#include "gui/spec/chart.h"

namespace varn::gui::chart::marker::view {

band::band(QWidget* parent)
    : editor({axis_column(1),
              {5, [](gui::chart::chart*, QObject* parent) -> QStyledItemDelegate* { return new delegate::band_type(parent); }},
              color_column(6), kill_column(8)},
             8, parent)
{
}

band::band(gui::spec::chart* chart, QWidget* parent)
    : band(parent)
{
    // Without a chart, the table stays unbound until set_chart is called.
    if (chart)
        set_chart(chart, chart->band_markers());
}

band::~band() = default;

void band::set_chart(gui::chart::chart* chart, marker::model::band* markers)
{
    bind(chart, markers);
}

} // namespace varn::gui::chart::marker::view
