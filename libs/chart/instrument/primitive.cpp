/*
 * Ties a primitive to its series. It becomes a child item of the series, maps axis values to
 * pixels through the series' axes, and leaves the scene when given no series. itemChange catches
 * each proposed move, passes the offset to drag and keeps the item at (0, 0). mousePressEvent
 * calls begin_drag and sets _pressed, so a move that comes without a press gets its own
 * begin_drag.
 */
#include "chart/instrument/primitive.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"
#include "chart/series/series.h"

#include <QtWidgets/QGraphicsScene>

namespace chart::instrument::primitive {

primitive::primitive(::chart::series::series* series)
    : _pen(Qt::black, 1.0)
{
    // A cosmetic pen keeps its pixel width under any item transform.
    _pen.setCosmetic(true);
    set_series(series);
}

primitive::~primitive() = default;

::chart::series::series* primitive::parent_series() const
{
    return _series;
}


void primitive::set_series(::chart::series::series* series)
{
    // This comes before the series changes, because the bounding rectangle depends on the series'
    // axes.
    prepareGeometryChange();
    _series = series;
    setParentItem(series);
    // Without a parent the item would stay in the scene at top level, so it is taken out of the
    // scene.
    if (!series && scene())
        scene()->removeItem(this);
}

void primitive::set_pen(const QPen& pen)
{
    prepareGeometryChange();
    _pen = pen;
}

void primitive::set_color(const QColor& color)
{
    _pen.setColor(color);
    update();
}

QPointF primitive::map_to_widget(const QPointF& value) const
{
    return _series ? _series->map_to_widget(value) : QPointF();
}

QRectF primitive::axes_rect() const
{
    if (!_series || !_series->axis_x() || !_series->axis_y())
        return {};
    const axis_horz* x = _series->axis_x();
    const axis_vert* y = _series->axis_y();
    // The rectangle is (x minimum, y minimum, x range, y range) in axis units; x from 0 to 10 and
    // y from -1 to 1 give (0, -1, 10, 2).
    return {x->min(), y->min(), x->range(), y->range()};
}

QPointF primitive::map_from_widget(const QPointF& pixel) const
{
    if (!_series || !_series->axis_x() || !_series->axis_y())
        return {};
    return {_series->axis_x()->map_from_widget(pixel.x()), _series->axis_y()->map_from_widget(pixel.y())};
}

QRectF primitive::widget_rect() const
{
    const QRectF a = axes_rect();
    // The rectangle is null when an axis or the series is missing, or when both ranges are zero.
    if (a.isNull())
        return {};
    return QRectF(map_to_widget(a.topLeft()), map_to_widget(a.bottomRight())).normalized();
}

void primitive::begin_drag()
{
}

void primitive::drag(const QPointF&)
{
}

QVariant primitive::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange)
        return QGraphicsObject::itemChange(change, value);
    // A position set by code, with no press, captures its own starting geometry here.
    if (!_pressed)
        begin_drag();
    drag(value.toPointF());
    emit signal_moved();
    // Answering (0, 0) leaves the item unmoved, so each proposed position is the whole offset
    // since the press.
    return QPointF(0.0, 0.0);
}

void primitive::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    begin_drag();
    _pressed = true;
    QGraphicsObject::mousePressEvent(event);
}

void primitive::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    _pressed = false;
    QGraphicsObject::mouseReleaseEvent(event);
}

} // namespace chart::instrument::primitive
