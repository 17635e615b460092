/*
 * Writes each curve's channel path into the workspace and, on load, moves the curves found by
 * those paths onto this axis. Saving lets the base class write the series elements first, then
 * tags the i-th element with the i-th curve's path, or an empty path where that curve has no
 * channel.
 */
#include "gui/osc/axis_y.h"

#include "gui/chart/chart.h"
#include "gui/chart/model/series.h"
#include "gui/chart/series.h"
#include "gui/osc/ring_series.h"

#include "core/analog_data.h"

namespace varn::gui::osc {

axis_y::axis_y(double min, double max, QObject* parent)
    : gui::chart::axis_y(min, max, parent)
{
}

axis_y::~axis_y() = default;

void axis_y::save(QDomElement& element)
{
    gui::chart::axis_y::save(element);
    int i = 0;
    for (QDomElement e = element.firstChildElement(QStringLiteral("series")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("series")), ++i) {
        gui::chart::series* s = series_at(i);
        varn::analog_data* ad = s ? s->ad() : nullptr;
        e.setAttribute(QStringLiteral("path"), ad ? ad->path() : QString());
    }
}

void axis_y::load_series(const QDomElement& element)
{
    gui::chart::chart* owner = parent_chart();
    if (!owner)
        return;
    for (QDomElement e = element.firstChildElement(QStringLiteral("series")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("series"))) {
        // Found curves are appended at the end of this axis in file order; a path that matches no
        // curve is skipped.
        if (gui::chart::series* s = ring_series::series_at(*owner, e.attribute(QStringLiteral("path"))))
            owner->series_model()->move_series(s, this, series_count());
    }
}

} // namespace varn::gui::osc
