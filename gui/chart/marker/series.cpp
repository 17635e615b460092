/*
 * The marker series has no channel, is stacked above other items and carries the translated name
 * "all".
 */
#include "gui/chart/marker/series.h"

namespace varn::gui::chart::marker {

series::series(::chart::axis_horz* x_axis, ::chart::axis_vert* y_axis, QObject* parent)
    : gui::chart::series(nullptr, x_axis, y_axis, parent)
{
    // Items with a higher z value are drawn over those with a lower one.
    setZValue(10);
}

series::~series()
{
    prepare_for_deletion();
}

QString series::name() const
{
    return tr("all");
}

} // namespace varn::gui::chart::marker
