/*
 * A chart_line that also carries an index, an optional caption and a y axis. It maps values with
 * the series' x axis and its own y axis, and falls back to the base mapping without them. It
 * paints a cross wherever a visible curve of its axis meets the line. Paint stores the caption's
 * measured rectangle, and boundingRect reuses it so the area it reports covers the caption.
 */
#include "gui/chart/marker/line.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/series.h"

#include "chart/axis_horz.h"
#include "chart/series/series.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsScene>

#include <cmath>
#include <limits>

namespace varn::gui::chart::marker {

line::line(::chart::series::series* s, gui::chart::axis_y* axis, int index, bool caption_shown, Qt::Orientation o)
    : chart_line(s, o)
    , _axis(axis)
    , _idx(index)
    , _caption_shown(caption_shown)
{
    // Z value 1 puts the line above items of a lower Z value, such as the body at the default 0.
    setZValue(1);
}

void line::set_idx(int i)
{
    prepareGeometryChange();
    _idx = i;
}

void line::set_caption(QString caption)
{
    prepareGeometryChange();
    _caption = std::move(caption);
    // A width of 100 is a lower bound for the caption until the next paint stores the measured
    // rectangle.
    _caption_rect.setWidth(100);
}

void line::set_caption_visible(bool visible)
{
    prepareGeometryChange();
    _caption_shown = visible;
}

void line::set_axis(gui::chart::axis_y* axis)
{
    prepareGeometryChange();
    _axis = axis;
}

double line::curve_value(gui::chart::series* c, double x)
{
    // NaN means no cross: the curve is hidden, has fewer than 2 points, or x lies outside its
    // range.
    if (!c || !c->isVisible() || c->size() < 2 || x < c->front_x() || x > c->back_x())
        return std::numeric_limits<double>::quiet_NaN();
    return c->get_y(x);
}

QPointF line::map_to_widget(const QPointF& value) const
{
    ::chart::series::series* s = parent_series();
    if (!s || !s->axis_x() || !_axis)
        return chart_line::map_to_widget(value);
    return {s->axis_x()->map_to_widget(value.x()), _axis->map_to_widget(value.y())};
}

QRectF line::axes_rect() const
{
    ::chart::series::series* s = parent_series();
    if (!s || !s->axis_x() || !_axis)
        return chart_line::axes_rect();
    const ::chart::axis_horz* x = s->axis_x();
    // The rectangle spans both axes' ranges in axis units, with its origin at their minimums.
    return {x->min(), _axis->min(), x->range(), _axis->range()};
}

QString line::caption_text() const
{
    // An empty caption shows the 1-based index, so index 0 shows "1".
    return _caption.isEmpty() ? QString::number(_idx + 1) : _caption;
}

QRectF line::place_caption(QSizeF size) const
{
    const QRectF r = chart_line::boundingRect();
    const QPointF c = r.center();
    QRectF caption(QPointF(), size);
    if (orientation() == Qt::Vertical) {
        const double left = c.x() - size.width() - 3;
        // A vertical line puts its caption 3 px to its left, or 3 px to its right when the left
        // position would be at or before 0.
        caption.moveTo(left > 0 ? left : c.x() + 3, r.top());
    } else {
        const double top = c.y() - size.height() - 3;
        // A horizontal line puts its caption at its right end, 3 px above it, or below it when
        // there is no room above.
        caption.moveTo(r.right() - size.width() - 3, top > 0 ? top : c.y() + 3);
    }
    return caption;
}

QRectF line::boundingRect() const
{
    const QRectF r = chart_line::boundingRect();
    const QPointF c = r.center();
    const double half = _mark_size / 2;
    // The strip is _mark_size wide and centred on the line, so the crosses drawn in paint fit
    // inside it.
    QRectF strip = orientation() == Qt::Vertical ? QRectF(c.x() - half, r.top(), _mark_size, r.height())
                                                 : QRectF(r.left(), c.y() - half, r.width(), _mark_size);
    if (!_caption_shown)
        return strip;
    // The size the caption had when last painted, or its size in the
    // scene's font before the first paint.
    QSizeF size = QFontMetricsF(scene() ? scene()->font() : QFont()).size(0, caption_text());
    // expandedTo keeps the larger of the measured and remembered sizes, so the area does not
    // shrink below what was last painted.
    size = size.expandedTo(_caption_rect.size());
    return strip.united(place_caption(size));
}

void line::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    chart_line::paint(painter, option, widget);
    if (_caption_shown) {
        const QString text = caption_text();
        // The rectangle is stored so that boundingRect can use the painter's font measurement from
        // now on.
        _caption_rect = place_caption(painter->fontMetrics().size(0, text));
        painter->setPen(_pen);
        painter->drawText(_caption_rect, Qt::AlignCenter, text);
    }

    ::chart::series::series* s = parent_series();
    if (!_axis || !s || !s->axis_x())
        return;
    _curves.clear();
    _axis->get_series(std::back_inserter(_curves));
    const double x = pos();
    const double half = _mark_size / 2;
    for (gui::chart::series* c : _curves) {
        const double y = curve_value(c, x);
        if (std::isnan(y) || !c->axis_y())
            continue;
        // Each cross is clipped to its own curve's axis area.
        painter->setClipRect(c->axis_y()->boundingRect());
        const double px = s->axis_x()->map_to_widget(x);
        const double py = c->axis_y()->map_to_widget(y);
        // A cosmetic pen of width 0 draws one pixel wide whatever the transform.
        QPen pen(c->color(), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        pen.setCosmetic(true);
        painter->setPen(pen);
        // The two diagonals form an X, _mark_size wide, centred on the point.
        painter->drawLine(QPointF(px - half, py - half), QPointF(px + half, py + half));
        painter->drawLine(QPointF(px - half, py + half), QPointF(px + half, py - half));
    }
}

} // namespace varn::gui::chart::marker
