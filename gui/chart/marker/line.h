#pragma once

#include "gui/chart/chart_line.h"

#include <vector>

namespace varn::gui::chart {
class axis_y;
class series;
}

namespace varn::gui::chart::marker {

// The line of a marker: a chart line on the marker series that maps its y
// through the marker's own axis, shows the marker's number (or a caption)
// beside its top and draws a small cross where it meets each curve the
// marker reads.
class VARN_GUI_EXPORT line : public gui::chart::chart_line
{
    Q_OBJECT

public:
    // s: the chart's marker series.
    line(::chart::series::series* s, gui::chart::axis_y* axis, int index, bool caption_shown, Qt::Orientation o);

    int idx() const { return _idx; }
    void set_idx(int i);
    // Empty: the index plus one is shown.
    void set_caption(QString caption);
    void set_caption_visible(bool visible);
    void set_axis(gui::chart::axis_y* axis);
    gui::chart::axis_y* axis() const { return _axis; }

    // The y of curve c at x when c is shown and its x range holds x, else
    // NaN; whether the marker reads c is the caller's question.
    static double curve_value(gui::chart::series* c, double x);

    QPointF map_to_widget(const QPointF& value) const override;
    QRectF axes_rect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString caption_text() const;
    // The caption's rectangle, of the given size, beside the line.
    QRectF place_caption(QSizeF size) const;

    gui::chart::axis_y* _axis;
    double _mark_size = 15.0;
    int _idx;
    bool _caption_shown;
    QString _caption;
    QRectF _caption_rect;
    std::vector<gui::chart::series*> _curves;
};

} // namespace varn::gui::chart::marker
