/*
 * Turns the general chart into the orbit chart: white background, light theme, a context menu with
 * only the theme action, and a marker action wired to this class. Adding a curve first removes any
 * curve already present. Markers are never snapped in x, and their y readout is interpolated from
 * the curve's points.
 */
#include "gui/orbit/chart.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/marker/model/single.h"
#include "gui/chart/marker/model/values.h"
#include "gui/chart/marker/series.h"
#include "gui/chart/marker/single.h"
#include "gui/orbit/series.h"

#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <limits>

namespace varn::gui::orbit {

chart::chart(QWidget* parent, varn::gui::chart::axis_x* axis_x, varn::gui::chart::axis_y* axis_y)
    : varn::gui::chart::chart(parent, axis_x, axis_y)
    , _context_menu(new QMenu(this))
{
    // The orbit is drawn on white: the axes and markers take the light
    // theme with it, or their white ink would vanish.
    set_theme(false);
    setBackgroundBrush(QBrush(Qt::white, Qt::SolidPattern));
    // No series panel beside this chart.
    set_series_panel_button_visible(false);
    // Every connection of the action's triggered signal is cut first, so a click runs add_marker
    // alone.
    disconnect(_add_marker_action, &QAction::triggered, nullptr, nullptr);
    connect(_add_marker_action, &QAction::triggered, this, &chart::add_marker);
    _context_menu->addAction(_theme_action);
}

chart::~chart()
{
    // The curve is its owner's: out of the chart before the base deletes
    // what is left in its lists.
    while (!_series.isEmpty())
        ::chart::widget::remove(_series.last());
}

void chart::add(::chart::series::series* s)
{
    // Removing from the back until the list is empty leaves s as the chart's only curve.
    while (!_series.isEmpty())
        ::chart::widget::remove(_series.last());
    ::chart::widget::add(s);
}

varn::gui::chart::series* chart::create_series(varn::analog_data*)
{
    return nullptr;
}

void chart::get_neares_series_x(qreal&, varn::gui::chart::chart_line::pos_behaviors)
{
}

void chart::get_neares_series_y(double x, bool, QVariantList& data)
{
    if (_series.isEmpty())
        return;
    auto* curve = qobject_cast<orbit::series*>(_series.first());
    if (!curve)
        return;
    const auto first = curve->points_begin();
    const auto last = curve->points_end();
    const qsizetype n = last - first;
    const auto nothing = [&data] {
        data.append(std::numeric_limits<double>::quiet_NaN());
        data.append(QColor(Qt::black));
    };
    // Below four points no i can lie between 2 and n - 2.
    if (n < 4) {
        nothing();
        return;
    }
    // i is the first point whose x is not below x. Example: x values 0 to 5 (n = 6) and x = 2.5
    // give i = 3, so y lies halfway between points 2 and 3. x = 0.5 gives i = 1 and x = 4.5 gives
    // i = 5, both outside 2 to 4, so each gets NaN.
    const qsizetype i =
        std::lower_bound(first, last, x, [](const QPointF& p, double v) { return p.x() < v; }) - first;
    if (i < 2 || i > n - 2) {
        nothing();
        return;
    }
    const QPointF a = first[i - 1];
    const QPointF b = first[i];
    const double y = a.y() + (x - a.x()) * (b.y() - a.y()) / (b.x() - a.x());
    data.append(curve->map_to_widget(QPointF(x, y)).y());
    data.append(curve->color());
}

void chart::add_marker()
{
    if (_series.isEmpty())
        return;
    auto* m = new varn::gui::chart::marker::single(marker_series(), own_axis_y(), is_dark_theme());
    ::chart::widget::add(m);
    // Tied to the slot that leaves x alone, so the marker is not snapped.
    connect(m, &varn::gui::chart::marker::single::get_nearest_x, this, &chart::get_neares_series_x);
    connect(m, &varn::gui::chart::marker::single::deleting, this, &chart::remove_marker);
    // The marker stands at the x of the last mouse release and is listed in both marker models.
    m->set_widget_pos(_release_pos.x());
    chart_markers_model()->add_marker(m);
    single_markers()->add_marker(m);
}

void chart::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || _series.isEmpty())
        return;
    if (auto* curve = qobject_cast<orbit::series*>(_series.first()))
        curve->autoscale();
}

// Calls ::chart::widget's handler directly, passing over the override of any class between it and
// this one.
void chart::mouseMoveEvent(QMouseEvent* event)
{
    ::chart::widget::mouseMoveEvent(event);
}

void chart::contextMenuEvent(QContextMenuEvent* event)
{
    _context_menu->popup(event->globalPos());
    event->accept();
}

} // namespace varn::gui::orbit
