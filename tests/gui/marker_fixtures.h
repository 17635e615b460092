#pragma once

#include "gui_fixtures.h"

#include "gui/chart/marker/band/marker.h"
#include "gui/chart/marker/line.h"
#include "gui/chart/marker/model/single.h"
#include "gui/chart/marker/model/values.h"
#include "gui/chart/marker/series.h"
#include "gui/chart/marker/single.h"

#include <type_traits>

namespace varn::test {

// The smallest band marker a view could make: two quantities, and the
// inherited value at the first line.
class test_band : public gui::chart::marker::band::marker
{
public:
    using marker::marker;
    QStringList value_types() const override { return {QStringLiteral("mean"), QStringLiteral("peak")}; }
};

// A marker's first line (it carries the number and the caption).
inline gui::chart::marker::line* first_line(gui::chart::marker::single* m)
{
    return qobject_cast<gui::chart::marker::line*>(m->primitives().value(0));
}

// Places a marker on the chart as "Add marker" does, at x (it snaps), on
// the given axis or the chart's own hidden one. Only single markers go into
// the chart's single-marker model.
template <class Marker = gui::chart::marker::single>
Marker* add_marker(scope_chart& chart, double x, gui::chart::axis_y* axis = nullptr)
{
    auto* m = new Marker(chart.marker_series(), axis ? axis : chart.own_axis_y(), chart.is_dark_theme());
    if constexpr (std::is_same_v<Marker, gui::chart::marker::single>)
        chart.single_markers()->add_marker(m);
    chart.add_marker(m);
    m->set_pos(x);
    // A band starts as a line: both of its lines at x.
    if constexpr (std::is_base_of_v<gui::chart::marker::band::marker, Marker>)
        m->set_left(x);
    return m;
}

// A curve of no channel with the given points, on the given axis.
inline gui::chart::series* add_curve(scope_chart& chart, const std::vector<QPointF>& points, gui::chart::axis_y* axis)
{
    auto* s = new gui::chart::series(nullptr, chart.axis_x(), axis, nullptr);
    s->set_data(points.begin(), points.end(), false);
    chart.add_series(s);
    return s;
}

} // namespace varn::test
