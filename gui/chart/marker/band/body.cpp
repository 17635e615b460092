/*
 * Draws the tinted strip between a band marker's two lines and passes drags on to those lines. Its
 * geometry is computed on every call from the lines' current positions and the axis maps, so the
 * item itself is held at position zero. A move of either line reaches bounding_line_moved, which
 * recomputes geometry and the tooltip. A drag records both line positions in begin_drag and the
 * press point in mousePressEvent. itemChange then turns the proposed offset into an x distance in
 * axis units and applies it to both lines.
 */
#include "gui/chart/marker/band/body.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/marker/line.h"

#include "chart/axis_horz.h"
#include "chart/series/series.h"

#include "core/tolerance.h"

#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <cmath>

namespace varn::gui::chart::marker::band {

body::body(::chart::series::series* s, ::chart::instrument::primitive::primitive* first_line,
           ::chart::instrument::primitive::primitive* second_line)
    : primitive(s)
    , _first(qobject_cast<gui::chart::marker::line*>(first_line))
    , _second(qobject_cast<gui::chart::marker::line*>(second_line))
{
    for (gui::chart::marker::line* l : {_first, _second})
        if (l)
            connect(l, &primitive::signal_moved, this, &body::bounding_line_moved);
    setFlags(ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    setCursor(Qt::SizeHorCursor);
}

void body::bounding_line_moved()
{
    prepareGeometryChange();
    refresh_tool_tip();
    update();
}

void body::refresh_tool_tip()
{
    if (!_first || !_second)
        return;
    // min and max make the text right whichever line is on the left.
    const double l = std::min(_first->pos(), _second->pos());
    const double r = std::max(_first->pos(), _second->pos());
    setToolTip(QStringLiteral("left: %1\nright: %2\nband: %3")
                   .arg(QString::number(l), QString::number(r), QString::number(r - l)));
}

QRectF body::boundingRect() const
{
    ::chart::series::series* s = parent_series();
    if (!s || !s->axis_x() || !_first || !_second)
        return {};
    const double x0 = s->axis_x()->map_to_widget(std::min(_first->pos(), _second->pos()));
    const double x1 = s->axis_x()->map_to_widget(std::max(_first->pos(), _second->pos()));
    // The height comes from the first line's axis, then from the series' y axis; with neither, the
    // empty rectangle gives zero height.
    const QRectF area = _first->axis() ? _first->axis()->boundingRect()
                                       : (s->axis_y() ? s->axis_y()->boundingRect() : QRectF());
    // normalized() keeps the rectangle valid even if the mapping puts x1 left of x0.
    return QRectF(QPointF(x0, area.top()), QPointF(x1, area.bottom())).normalized();
}

QPainterPath body::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void body::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r = boundingRect();
    QColor tint = _pen.color();
    tint.setAlpha(64);
    painter->fillRect(r, tint);

    // The index is 0-based and the number shown is 1-based; with no first line, -1 + 1 shows 0.
    const QString number = QString::number((_first ? _first->idx() : -1) + 1);
    const QSizeF size = painter->fontMetrics().size(0, number);
    double x;
    if (r.width() > size.width()) {
        x = r.center().x() - size.width() / 2;
    } else {
        // Too narrow: left of the band, or right of its centre at the
        // plot's left edge.
        x = r.left() - size.width() - 3;
        // A position at or before 0 would fall off the widget's left edge, so the number goes 3 px
        // right of the centre instead.
        if (x <= 0)
            x = r.center().x() + 3;
    }
    const QRectF text(QPointF(x, r.top()), size);
    painter->setPen(_pen);
    painter->drawText(text, Qt::AlignCenter, number);

    const double centre = text.center().x();
    // center_changed is sent only when varn::differs reports a change, not on every repaint.
    if (varn::differs(centre, _centre)) {
        _centre = centre;
        Q_EMIT center_changed(centre);
    }
}

void body::begin_drag()
{
    if (!_first || !_second)
        return;
    // The positions at press are kept so each move applies the whole offset from the press, rather
    // than adding up steps.
    _first_at_press = _first->pos();
    _second_at_press = _second->pos();
}

void body::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    _press = event->pos();
    primitive::mousePressEvent(event);
}

QVariant body::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange)
        return primitive::itemChange(change, value);
    ::chart::series::series* s = parent_series();
    if (_first && _second && s && s->axis_x()) {
        const QPointF q = value.toPointF();
        const ::chart::axis_horz* x = s->axis_x();
        // The item stays at (0,0), so q is the whole drag so far. For example, if the press is at
        // 100 px, q.x is 20, and the axis maps 100 px to 5 and 120 px to 7, then d is 2. Both
        // lines then go to their press positions plus 2.
        const double d = x->map_from_widget(_press.x() + q.x()) - x->map_from_widget(_press.x());
        _first->set_pos(_first_at_press + d);
        _second->set_pos(_second_at_press + d);
        refresh_tool_tip();
        Q_EMIT signal_moved();
        prepareGeometryChange();
    }
    // Returning (0,0) refuses the move, so the item never leaves the origin.
    return QPointF(0.0, 0.0);
}

} // namespace varn::gui::chart::marker::band
