/*
 * Keeps a dashed straight line at one position across the other coordinate, spanning 0 to 1 there.
 * Every placement, whether set by code, by a behaviour change or by a drag, passes the wanted
 * value through get_nearest_x. A connected receiver may rewrite that value by reference, and span
 * then puts the line where the value ends up.
 */
#include "gui/chart/chart_line.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QCursor>

namespace varn::gui::chart {

chart_line::chart_line(::chart::series::series* s, Qt::Orientation orientation)
    : line(s)
    , _orientation(orientation)
{
    setFlag(ItemIsMovable);
    setCursor(orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    QPen pen = _pen;
    pen.setStyle(Qt::DashLine);
    set_pen(pen);
    qreal x = 0;
    // No receiver can be connected while the object is still being built, so x stays 0 and the
    // line starts at 0.
    Q_EMIT get_nearest_x(x, _behavior);
    span(x);
}

double chart_line::pos() const
{
    // Both endpoints share the varying coordinate, so the first endpoint alone gives the position.
    return _orientation == Qt::Vertical ? _line.x1() : _line.y1();
}

void chart_line::set_pos_behavior(pos_behaviors behavior)
{
    _behavior = behavior;
    // Re-places the line at once, so the new behaviour takes effect without waiting for the next
    // move.
    set_pos(pos());
}

void chart_line::set_pos(double value)
{
    qreal x = value;
    Q_EMIT get_nearest_x(x, _behavior);
    span(x);
}

void chart_line::set_width(double width)
{
    prepareGeometryChange();
    QPen pen = _pen;
    // int() truncates the width, so 1.7 becomes 1 and width() then reports 1.
    pen.setWidth(int(width));
    _pen = pen;
    update();
}

QVariant chart_line::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange)
        return line::itemChange(change, value);
    QVariant result;
    {
        // The base class handles the raw move with this object's signals blocked, so listeners
        // hear only the signal_moved sent after the re-snap.
        const QSignalBlocker quiet(this);
        result = line::itemChange(change, value);
    }
    set_pos(pos());
    Q_EMIT signal_moved();
    return result;
}

void chart_line::span(double value)
{
    if (_orientation == Qt::Vertical)
        set_line(value, 0, value, 1);
    else
        set_line(0, value, 1, value);
}

} // namespace varn::gui::chart
