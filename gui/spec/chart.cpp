/*
 * Builds the base chart with the given axes and creates its band-marker model, passing this chart
 * to it.
 */
#include "gui/spec/chart.h"

#include "gui/chart/marker/model/band.h"

namespace varn::gui::spec {

chart::chart(QWidget* parent, gui::chart::axis_x* x_axis, gui::chart::axis_y* y_axis)
    : gui::chart::chart(parent, x_axis, y_axis)
    , _band_markers(new gui::chart::marker::model::band(this))
{
}

chart::~chart() = default;

} // namespace varn::gui::spec
