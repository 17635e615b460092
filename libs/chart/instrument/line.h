#pragma once

#include "chart/instrument/primitive.h"

#include <QtCore/QLineF>

namespace chart::instrument::primitive {

// A straight line between two points in axis units. A line with equal x
// ends is vertical and spans the whole height of axes_rect(); one with
// equal y ends is horizontal and spans its whole width; any other is the
// segment between its ends. Movable: a drag moves a vertical line along x,
// a horizontal one along y and any other line as a whole. The hit shape is
// a strip a few pixels wide around the drawn line.
class CHART_EXPORT line : public primitive
{
    Q_OBJECT

public:
    explicit line(::chart::series::series* series);

    void set_line(double x1, double y1, double x2, double y2);
    QLineF value_line() const { return _line; }
    // The drawn line in widget pixels.
    QLineF widget_line() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QPainterPath shape() const override;

protected:
    void begin_drag() override;
    void drag(const QPointF& offset) override;

    QLineF _line;

private:
    QLineF _press_line;
};

} // namespace chart::instrument::primitive
