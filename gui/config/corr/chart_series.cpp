/*
 * A curve bound to no channel, drawn in red on the given axes and named "array y".
 */
#include "gui/config/corr/chart_series.h"

namespace varn::gui::config::corr {

chart_series::chart_series(::chart::axis_horz* x_axis, ::chart::axis_vert* y_axis)
    : series(nullptr, x_axis, y_axis, nullptr)
{
    set_color(Qt::red);
}

chart_series::~chart_series()
{
    prepare_for_deletion();
}

QString chart_series::name() const
{
    return QStringLiteral("array y");
}

} // namespace varn::gui::config::corr
