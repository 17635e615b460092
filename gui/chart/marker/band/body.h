#pragma once

#include "gui/gui_export.h"

#include "chart/instrument/primitive.h"

namespace varn::gui::chart::marker {
class line;
}

namespace varn::gui::chart::marker::band {

// The tinted area of a band marker between its two lines, over the whole
// height of the first line's axis, with the marker's number in its top
// edge. Dragging it moves both lines by the same x distance (each snaps by
// itself); the item itself never moves and is always drawn from the lines.
class VARN_GUI_EXPORT body : public ::chart::instrument::primitive::primitive
{
    Q_OBJECT

public:
    // s: the chart's marker series; the lines are the band marker's.
    body(::chart::series::series* s, ::chart::instrument::primitive::primitive* first_line,
         ::chart::instrument::primitive::primitive* second_line);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    // The x (pixels) of the centre of the number as last painted.
    void center_changed(double centre);

public Q_SLOTS:
    void bounding_line_moved();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void begin_drag() override;

private:
    void refresh_tool_tip();

    gui::chart::marker::line* _first;
    gui::chart::marker::line* _second;
    QPointF _press;
    double _first_at_press = 0.0;
    double _second_at_press = 0.0;
    double _centre = 0.0;
};

} // namespace varn::gui::chart::marker::band
