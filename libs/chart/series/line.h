#pragma once

#include "chart/series/xy.h"

namespace chart::series::xy {

// The polyline of an xy curve, decimated at paint time: only the points in
// the visible x range are visited (found by bisection), and a pixel column
// that holds more than two of them is drawn as its first, lowest, highest
// and last point in their order, through pixel centres (points that fall on
// one pixel once). Drawn so, the column lights the same rows as the full
// polyline through all its points drawn the same way, so a million points
// cost a few thousand vertices. Sparser columns keep their exact points.
// The vertices are gathered in a buffer reused from paint to paint.
class CHART_EXPORT line : public xy
{
    Q_OBJECT

public:
    line(axis_horz* axis_x, axis_vert* axis_y, const QColor& color);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // Off: every visible point is drawn (a reference rendering).
    bool _decimate = true;

private:
    void draw(QPainter* painter);

    std::vector<QPointF> _vertices;
};

} // namespace chart::series::xy
