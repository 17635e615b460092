#pragma once

#include "gui/gui_export.h"

#include "chart/instrument/label.h"

namespace varn::gui::chart::marker {

// A marker's text: written vertically, reading from bottom to top, beside
// the marker's line just below the top of the plot (left of the line when
// there is room). It never takes a mouse press.
class VARN_GUI_EXPORT label : public ::chart::instrument::primitive::label
{
    Q_OBJECT

public:
    // s: the chart's marker series.
    explicit label(::chart::series::series* s);

    void set_x(double x);
    // The text grows bolder with the line: weight 400 + 100 per pixel of
    // width, at least 500, at most QFont's heaviest.
    void set_width(double w);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QPainterPath shape() const override;
};

} // namespace varn::gui::chart::marker
