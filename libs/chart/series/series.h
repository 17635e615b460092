#pragma once

#include "chart/chart_export.h"

#include <QtGui/QColor>
#include <QtGui/QPen>
#include <QtWidgets/QGraphicsObject>

#include <atomic>

namespace chart {

class axis_horz;
class axis_vert;

namespace series {

// A curve of a chart on one horizontal and one vertical axis. The item
// covers the plot area its axes span and draws nothing itself; xy::line
// draws a polyline. The primitives of instruments placed on a series are
// its child items (they share its visibility and are drawn above it) but
// belong to their instruments: a deleted series lets them go first.
class CHART_EXPORT series : public QGraphicsObject
{
    Q_OBJECT

public:
    series(axis_horz* axis_x, axis_vert* axis_y, const QColor& color);
    ~series() override;

    axis_horz* axis_x() const { return _axis_x; }
    // Safe from any thread (the pointer is atomic).
    axis_vert* axis_y() const { return _axis_y.load(std::memory_order_acquire); }
    virtual void set_axis_y(axis_vert* axis);

    QColor color() const { return _pen.color(); }
    virtual void set_color(const QColor& color);
    // The pen of the curve; its colour is the curve's colour.
    QPen pen() const { return _pen; }
    void set_pen(const QPen& pen);

    // Axis values to widget pixels through the curve's axes.
    QPointF map_to_widget(const QPointF& value) const;

    // Widen the running extremes by the curve's points (all of them, or the
    // y values of those with x0 <= x <= x1); true when a point counted.
    // The base has no points.
    virtual bool get_ranges(double& min_x, double& max_x, double& min_y, double& max_y);
    virtual bool get_range_y(double x0, double x1, double& min_y, double& max_y);
    // Tool-tip text for the widget point p and the rectangle it stays valid
    // in; the widget shows the first curve, top first, that answers true.
    virtual bool get_tool_tip(const QPoint& p, QString& text, QRect& rect) const;

    // Asks for one repaint of the curve, from any thread; requests made
    // before the next paint are folded into one.
    void request_paint();
    // The plot area of the axes changed (layout, another y axis).
    void update_geometry();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // Repaints asked for since the last paint; painting sets it to 0.
    std::atomic<int> _pending_paints{0};

private:
    axis_horz* _axis_x;
    std::atomic<axis_vert*> _axis_y;
    QPen _pen;
};

} // namespace series
} // namespace chart
