#pragma once

#include "chart/instrument/primitive.h"

namespace chart::instrument::primitive {

// A point in axis units, drawn as a small dot; movable, a drag moves it.
class CHART_EXPORT point : public primitive
{
    Q_OBJECT

public:
    explicit point(::chart::series::series* series);

    void set_pos(double x, double y);
    // The position in axis units.
    QPointF position() const { return _pos; }
    QPointF widget_pos() const { return map_to_widget(_pos); }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void begin_drag() override;
    void drag(const QPointF& offset) override;

    QPointF _pos;

private:
    QPointF _press_pos;
};

} // namespace chart::instrument::primitive
