/*
 * Lays out the horizontal axis. The plot is the whole area less a strip of strip_height at the
 * bottom. The value editors sit at the two ends of the strip, just under the tick marks, and the
 * proxy widgets form a row that ends 4 pixels left of the maximum editor. Ticks are vertical grid
 * lines over the plot, with labels centred under each mark.
 */
#include "chart/axis_horz.h"

#include "chart/editor/label.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

namespace chart {

namespace {

constexpr double tick_length = 4.0;

} // namespace

axis_horz::axis_horz()
    : axis(horizontal)
{
}

QRectF axis_horz::plot_part(const QRectF& r, const QFontMetricsF& fm) const
{
    return r.adjusted(0, 0, 0, -strip_height(fm));
}

void axis_horz::place_editors()
{
    const QRectF& p = plot_rect();
    const double y = p.bottom() + tick_length;
    _editor_min->setPos(p.left(), y);
    const double right = p.right() - _editor_max->boundingRect().width();
    _editor_max->setPos(right, y);
    place_proxies(QPointF(right - 4.0, y), -1.0);
}

QLineF axis_horz::axis_line() const
{
    return {plot_rect().bottomLeft(), plot_rect().bottomRight()};
}

axis::tick_geometry axis_horz::tick_at(double x, double label_width, const QFontMetricsF& fm) const
{
    const QRectF& p = plot_rect();
    return {QLineF(x, p.top(), x, p.bottom()), QLineF(x, p.bottom(), x, p.bottom() + tick_length),
            QRectF(x - label_width / 2, p.bottom() + tick_length + 1, label_width, fm.height()), Qt::AlignCenter};
}

void axis_horz::paint_title(QPainter* painter, const QFontMetricsF& fm) const
{
    const QRectF& p = plot_rect();
    // The title box starts one label line below the tick labels, on the second text line that
    // strip_height reserves.
    const QRectF box(p.left(), p.bottom() + tick_length + fm.height() + 3, p.width(), fm.height());
    painter->drawText(box, Qt::AlignHCenter | Qt::AlignTop, _title);
}

} // namespace chart
