/*
 * Draws and drags a line kept in axis units. widget_line maps it to pixels and stretches a
 * vertical or horizontal line across the widget rectangle of the axes. The bounding rectangle and
 * the stroked hit shape are built from that pixel line. A drag keeps the pixel line from
 * begin_drag and maps that line plus the whole offset back to axis units, so the steps of one drag
 * do not add up rounding.
 */
#include "chart/instrument/line.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPathStroker>

namespace chart::instrument::primitive {

namespace {

// Width in pixels of the strip that takes mouse presses around a line.
constexpr double hit_width = 7.0;

} // namespace

line::line(::chart::series::series* series)
    : primitive(series)
{
    setFlags(ItemIsMovable | ItemSendsGeometryChanges);
}

void line::set_line(double x1, double y1, double x2, double y2)
{
    prepareGeometryChange();
    _line = QLineF(x1, y1, x2, y2);
}

QLineF line::widget_line() const
{
    if (!parent_series())
        return {};
    // Equal x ends are tested first, so a zero-length line such as (5,0)-(5,0) counts as vertical.
    if (_line.x1() == _line.x2()) {
        const QRectF r = widget_rect();
        const double x = map_to_widget(_line.p1()).x();
        return {x, r.top(), x, r.bottom()};
    }
    if (_line.y1() == _line.y2()) {
        const QRectF r = widget_rect();
        const double y = map_to_widget(_line.p1()).y();
        return {r.left(), y, r.right(), y};
    }
    return {map_to_widget(_line.p1()), map_to_widget(_line.p2())};
}

QRectF line::boundingRect() const
{
    const QLineF l = widget_line();
    // The margin is half the wider of the hit strip and the pen, plus one pixel; a 1 px pen gives
    // 7/2 + 1 = 4.5 px on each side.
    const double margin = std::max(hit_width, _pen.widthF()) / 2 + 1.0;
    return QRectF(l.p1(), l.p2()).normalized().adjusted(-margin, -margin, margin, margin);
}

void line::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(_pen);
    painter->drawLine(widget_line());
}

QPainterPath line::shape() const
{
    const QLineF l = widget_line();
    QPainterPath path(l.p1());
    path.lineTo(l.p2());
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(hit_width, _pen.widthF()));
    return stroker.createStroke(path);
}

void line::begin_drag()
{
    _press_line = widget_line();
}

void line::drag(const QPointF& offset)
{
    const QLineF& from = _press_line;
    // Only x follows the drag and the y ends are kept, since a vertical line's drawn span comes
    // from the axes anyway.
    if (_line.x1() == _line.x2()) {
        const double x = map_from_widget(QPointF(from.x1() + offset.x(), 0.0)).x();
        set_line(x, _line.y1(), x, _line.y2());
    } else if (_line.y1() == _line.y2()) {
        const double y = map_from_widget(QPointF(0.0, from.y1() + offset.y())).y();
        set_line(_line.x1(), y, _line.x2(), y);
    } else {
        const QPointF p1 = map_from_widget(from.p1() + offset);
        const QPointF p2 = map_from_widget(from.p2() + offset);
        set_line(p1.x(), p1.y(), p2.x(), p2.y());
    }
}

} // namespace chart::instrument::primitive
