/*
 * Implements a vertical axis that keeps no curve list of its own. Each query rebuilds _series from
 * the chart, where the chart's own hidden axis stands for every curve. Ranges set with exact =
 * false first apply the given range silently, then widen it by the value height of 5 pixels at
 * each end. Save and load write the range, the title and the curve ids to XML; load moves the
 * curves through the chart's series model, so the series panel's rows follow. The destructor emits
 * deleting, which lets the chart hand this axis' curves to another axis.
 */
#include "gui/chart/axis_y.h"

#include "gui/chart/axis_theme.h"
#include "gui/chart/chart.h"
#include "gui/chart/model/series.h"
#include "gui/chart/series.h"

#include "chart/axis_horz.h"

#include <QtCore/QSignalBlocker>
#include <QtCore/QUuid>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace varn::gui::chart {

// The base version is called directly, so the initial range is used as given, without the pixel
// margin.
axis_y::axis_y(double min, double max, QObject*)
    : axis_vert(0, false)
{
    ::chart::axis_vert::set_range(min, max, as_given, true);
}

axis_y::~axis_y()
{
    // Emitted while the object is still an axis_y, so the chart's slot can still look it up and
    // move its curves elsewhere.
    Q_EMIT deleting();
}

void axis_y::save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("min"), min());
    element.setAttribute(QStringLiteral("max"), max());
    element.setAttribute(QStringLiteral("title"), _title);
    QDomDocument document = element.ownerDocument();
    // The curve list is refreshed before writing. Each curve is stored with its chart index (-1
    // without a chart) and its id; load matches curves by id only.
    update_series_list();
    for (series* s : _series) {
        QDomElement e = document.createElement(QStringLiteral("series"));
        e.setAttribute(QStringLiteral("idx"), _chart ? _chart->index_of(s) : -1);
        e.setAttribute(QStringLiteral("id"), s->id().toString());
        element.appendChild(e);
    }
}

void axis_y::load(const QDomElement& element)
{
    // Missing attributes fall back to -1 and 1. The non-exact range adds the 5-pixel margin around
    // the stored values.
    set_range(element.attribute(QStringLiteral("min"), QStringLiteral("-1")).toDouble(),
              element.attribute(QStringLiteral("max"), QStringLiteral("1")).toDouble(), 0, false);
    ::chart::axis_vert::set_title(element.attribute(QStringLiteral("title")));
    load_series(element);
}

QString axis_y::title() const
{
    return _title;
}

void axis_y::load_series(const QDomElement& element)
{
    // Without a chart, ids cannot be resolved, so the series elements are ignored.
    if (!_chart)
        return;
    for (QDomElement e = element.firstChildElement(QStringLiteral("series")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("series"))) {
        // Ids unknown to the chart are skipped. Each curve that is found is appended at the end of
        // this axis through the series model, so the panel's rows stay in step.
        if (series* s = _chart->series_at(QUuid(e.attribute(QStringLiteral("id")))))
            _chart->series_model()->move_series(s, this, series_count());
    }
}

void axis_y::set_title(const QString& title)
{
    // An unchanged title returns here, with no geometry change and no title_changed signal.
    if (title == _title)
        return;
    // Announced before the title is set, since the title can alter the item's painted area.
    prepareGeometryChange();
    ::chart::axis_vert::set_title(title);
    Q_EMIT title_changed();
}

void axis_y::set_series_visible(bool panel_visible)
{
    prepareGeometryChange();
    // The legend is drawn inside the plot only while the series panel is hidden.
    _legend_visible = !panel_visible;
}

void axis_y::fit()
{
    // Starts from an empty interval (+inf to -inf) that get_range_y widens. Only visible curves
    // that have an x axis count, taken over the current x range.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    update_series_list();
    bool counted = false;
    for (series* s : _series)
        if (s->isVisible() && s->axis_x())
            counted |= s->get_range_y(s->axis_x()->min(), s->axis_x()->max(), lo, hi);
    // With no counted curve, the range falls back to 0 to 1.
    if (!counted) {
        lo = 0.0;
        hi = 1.0;
    } else if (hi - lo < 1e-9) {
        lo -= 0.5;
        hi += 0.5;
    }
    set_range(lo, hi, 0, false);
}

void axis_y::set_range(double min, double max, int mode, bool exact)
{
    if (exact) {
        ::chart::axis_vert::set_range(min, max, mode, true);
        return;
    }
    {
        // The first call is silent and only sets the scale that map_from_widget needs. The second
        // applies the widened range and signals it. E.g. 0 to 100 over 500 pixels gives d = 1 and
        // a final range of -1 to 101.
        const QSignalBlocker quiet(this);
        ::chart::axis_vert::set_range(min, max, mode, false);
    }
    const double d = std::abs(map_from_widget(5) - map_from_widget(0));
    ::chart::axis_vert::set_range(min - d, max + d, mode, false);
}

void axis_y::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const QRectF r = boundingRect();
    painter->save();
    painter->setPen(QColor(128, 128, 128, 255));
    painter->setBrush(Qt::NoBrush);
    // Width and height minus 1 keep the frame's right and bottom lines inside the bounding rect.
    painter->drawRect(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1));
    painter->restore();
    // The base axis is painted over the frame.
    axis_vert::paint(painter, option, widget);
    if (!_legend_visible)
        return;
    update_series_list();
    // Legend lines start 10 pixels below the top, right-aligned in a 100-pixel box 5 pixels in
    // from the right edge, and are 15 pixels apart. Hidden curves take no line.
    double offset = 10;
    for (series* s : _series) {
        if (!s->isVisible())
            continue;
        draw_label(painter, QRectF(r.right() - 105, r.top() + offset, 100, 20), Qt::AlignRight | Qt::AlignTop,
                   legend_line(s), s->color());
        offset += 15;
    }
}

QString axis_y::legend_line(const series* s)
{
    const QString unit = s->ad_unit();
    return unit.isEmpty() ? s->name() : s->name() + QStringLiteral(", ") + unit;
}

QStringList axis_y::legend() const
{
    update_series_list();
    QStringList lines;
    for (series* s : _series)
        if (s->isVisible())
            lines.append(legend_line(s));
    return lines;
}

int axis_y::index() const
{
    // Without a chart the index is -1; the chart itself reports its list length for an axis that
    // is not in its list.
    return _chart ? _chart->index_of(this) : -1;
}

void axis_y::get_series(std::back_insert_iterator<std::vector<series*>> out) const
{
    // const_cast, because the chart's lookup takes a non-const axis. Without a chart nothing is
    // written, so the list comes out empty.
    if (_chart)
        _chart->get_series_by_axis(const_cast<axis_y*>(this), out);
}

int axis_y::series_count() const
{
    update_series_list();
    return int(_series.size());
}

series* axis_y::series_at(int i) const
{
    update_series_list();
    // An index out of range, negative included, gives null.
    return i >= 0 && size_t(i) < _series.size() ? _series[size_t(i)] : nullptr;
}

int axis_y::index_of(series* s) const
{
    update_series_list();
    return int(std::find(_series.begin(), _series.end(), s) - _series.begin());
}

bool axis_y::is_containes(series* s) const
{
    update_series_list();
    return std::find(_series.begin(), _series.end(), s) != _series.end();
}

Qt::CheckState axis_y::get_series_visible_status() const
{
    update_series_list();
    // An axis with no curves has 0 shown of 0, so it reports Checked.
    const auto shown = std::count_if(_series.begin(), _series.end(), [](series* s) { return s->isVisible(); });
    if (shown == qsizetype(_series.size()))
        return Qt::Checked;
    return shown == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
}

void axis_y::set_visible(bool visible)
{
    setVisible(visible);
    // The signal lets the series model refresh the axis row's check state.
    Q_EMIT visible_changed();
}

void axis_y::set_theme(bool dark)
{
    prepareGeometryChange();
    // Announced first, since the theme changes how the axis and its editors are drawn.
    apply_axis_theme(*this, _editor_min, _editor_max, dark);
}

void axis_y::update_series_list() const
{
    // Rebuilt on every call, so it always matches the chart's current curves. The cache is mutable
    // so that const readers can refresh it.
    _series.clear();
    get_series(std::back_inserter(_series));
}

} // namespace varn::gui::chart
