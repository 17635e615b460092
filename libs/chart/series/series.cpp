/*
 * Provides the base of a chart curve. Its bounding rectangle takes the horizontal extent of the x
 * axis' plot area and the vertical extent of the y axis'. map_to_widget goes through both axes.
 * request_paint folds repaint requests from any thread into one queued update through
 * _pending_paints, which paint resets. The range and tool-tip queries answer false.
 */
#include "chart/series/series.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"
#include "chart/instrument/primitive.h"

#include <QtCore/QMetaObject>

namespace chart::series {

series::series(axis_horz* axis_x, axis_vert* axis_y, const QColor& color)
    : _axis_x(axis_x)
    , _axis_y(axis_y)
    , _pen(color, 1.0)
{
    _pen.setCosmetic(true);
}

series::~series()
{
    // Primitives belong to their instruments, not to the curve they sit on.
    const QList<QGraphicsItem*> children = childItems();
    // Primitives are detached before the base destructor deletes the child items, so they stay
    // alive for their instruments.
    for (QGraphicsItem* child : children)
        if (auto* primitive = dynamic_cast<instrument::primitive::primitive*>(child))
            primitive->set_series(nullptr);
}

void series::set_axis_y(axis_vert* axis)
{
    prepareGeometryChange();
    // The release store pairs with the acquire load in axis_y, for readers on other threads.
    _axis_y.store(axis, std::memory_order_release);
    request_paint();
}

void series::set_color(const QColor& color)
{
    _pen.setColor(color);
    update();
}

void series::set_pen(const QPen& pen)
{
    _pen = pen;
    update();
}

QPointF series::map_to_widget(const QPointF& value) const
{
    axis_vert* y = axis_y();
    if (!_axis_x || !y)
        return {};
    return {_axis_x->map_to_widget(value.x()), y->map_to_widget(value.y())};
}

bool series::get_ranges(double&, double&, double&, double&)
{
    return false;
}

bool series::get_range_y(double, double, double&, double&)
{
    return false;
}

bool series::get_tool_tip(const QPoint&, QString&, QRect&) const
{
    return false;
}

void series::request_paint()
{
    // Only the request that raises the count from 0 queues an update, so three requests before a
    // paint give one update; paint sets the count back to 0.
    if (_pending_paints.fetch_add(1, std::memory_order_acq_rel) == 0)
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void series::update_geometry()
{
    prepareGeometryChange();
}

QRectF series::boundingRect() const
{
    axis_vert* y = axis_y();
    if (!_axis_x || !y)
        return {};
    const QRectF px = _axis_x->plot_rect();
    const QRectF py = y->plot_rect();
    return {px.left(), py.top(), px.width(), py.height()};
}

void series::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Resetting the count here lets the next request_paint queue a new update.
    _pending_paints.store(0, std::memory_order_release);
}

} // namespace chart::series
