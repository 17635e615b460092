#pragma once

#include "chart/chart_export.h"

#include <QtCore/QPointer>
#include <QtGui/QPen>
#include <QtWidgets/QGraphicsObject>

namespace chart::series {
class series;
}

namespace chart::instrument::primitive {

// A drawn part of an instrument (a line, a point, a label, a filled band)
// placed in axis units on a series: it is a child item of the series, so it
// is drawn above it and hidden with it. Its instrument owns it.
//
// Movable primitives never move as items: a drag proposes a position
// (ItemPositionChange) that the primitive turns into new axis values and
// answers with (0, 0), so the item stays at (0, 0) and is always drawn
// from its values; it emits signal_moved() after every such step.
class CHART_EXPORT primitive : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit primitive(::chart::series::series* series);
    ~primitive() override;

    ::chart::series::series* parent_series() const;
    // Moves the primitive onto another series (null: off every chart).
    void set_series(::chart::series::series* series);

    QPen pen() const { return _pen; }
    void set_pen(const QPen& pen);
    QColor color() const { return _pen.color(); }
    void set_color(const QColor& color);

    // Axis values to widget pixels, through the series' axes by default.
    virtual QPointF map_to_widget(const QPointF& value) const;
    // The visible area in axis units: (x minimum, y minimum, x range,
    // y range) of the series' axes by default.
    virtual QRectF axes_rect() const;
    // Widget pixels to axis values through the series' axes.
    QPointF map_from_widget(const QPointF& pixel) const;
    // The widget rectangle of axes_rect().
    QRectF widget_rect() const;

Q_SIGNALS:
    void signal_moved();

protected:
    // A drag of a movable primitive: begin_drag keeps the geometry where the
    // drag begins (at the press, or now for a position set by code), drag
    // applies a proposed item position, which is the pixel distance from
    // there. Both do nothing here.
    virtual void begin_drag();
    virtual void drag(const QPointF& offset);

    // Turns a proposed position into drag(), emits signal_moved() and keeps
    // the item at (0, 0).
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

    QPen _pen;

private:
    QPointer<::chart::series::series> _series;
    bool _pressed = false;
};

} // namespace chart::instrument::primitive
