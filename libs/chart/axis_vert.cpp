/*
 * Lays out the vertical axis in a strip of strip_width left of the plot. The direction decides
 * which editor sits at the top of the plot: the maximum when values grow upward. Grid lines run
 * across the plot, and right-aligned labels sit between the title column and the tick marks.
 */
#include "chart/axis_vert.h"

#include "chart/editor/label.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

namespace chart {

namespace {

constexpr double tick_length = 4.0;

} // namespace

axis_vert::axis_vert(int direction, bool fixed)
    : axis(vertical)
    , _fixed(fixed)
{
    // Any direction other than 1 becomes 0. The base constructor computed the mapping with
    // direction 0, so it is computed again here.
    _direction = direction == 1 ? 1 : 0;
    update_mapping();
}

QRectF axis_vert::plot_part(const QRectF& r, const QFontMetricsF& fm) const
{
    return r.adjusted(strip_width(fm), 0, 0, 0);
}

void axis_vert::place_editors()
{
    const QRectF& p = plot_rect();
    editor::label* top = _direction == 0 ? _editor_max : _editor_min;
    editor::label* bottom = _direction == 0 ? _editor_min : _editor_max;
    const double right = p.left() - tick_length - 1.0;
    top->setPos(right - top->boundingRect().width(), p.top());
    bottom->setPos(right - bottom->boundingRect().width(), p.bottom() - bottom->boundingRect().height());
    // Proxies run left to right from the strip's left edge, below the top editor.
    place_proxies(QPointF(boundingRect().left() + 2.0, p.top() + top->boundingRect().height() + 2.0), 1.0);
}

QLineF axis_vert::axis_line() const
{
    return {plot_rect().topLeft(), plot_rect().bottomLeft()};
}

axis::tick_geometry axis_vert::tick_at(double y, double, const QFontMetricsF& fm) const
{
    const QRectF& p = plot_rect();
    // Leaves a column of one text height at the strip's left edge for the rotated title.
    const double text_left = boundingRect().left() + fm.height() + 2.0;
    return {QLineF(p.left(), y, p.right(), y), QLineF(p.left() - tick_length, y, p.left(), y),
            QRectF(text_left, y - fm.height() / 2, p.left() - tick_length - 2.0 - text_left, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter};
}

void axis_vert::paint_title(QPainter* painter, const QFontMetricsF& fm) const
{
    const QRectF& p = plot_rect();
    painter->save();
    painter->translate(boundingRect().left() + 1.0, p.center().y());
    // A turn of -90 degrees makes the title read from bottom to top. The box, one plot height
    // long, is centred on the translated origin, which lies at the plot's vertical middle.
    painter->rotate(-90.0);
    painter->drawText(QRectF(-p.height() / 2, 0, p.height(), fm.height()), Qt::AlignCenter, _title);
    painter->restore();
}

} // namespace chart
