#include "chart/series/line.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace chart::series::xy {

namespace {

// Points far outside the plot are pulled in to this distance, which keeps
// the rasteriser's fixed-point range and bends no visible segment by a
// visible amount.
constexpr double far_away = 1e7;

} // namespace

line::line(axis_horz* axis_x, axis_vert* axis_y, const QColor& color)
    : xy(axis_x, axis_y, color)
{
}

void line::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    series::paint(painter, option, widget);
    follow_scales();
    draw(painter);
}

void line::draw(QPainter* painter)
{
    axis_horz* ax = axis_x();
    axis_vert* ay = axis_y();
    const QRectF clip = boundingRect();
    if (!ax || !ay || _paint_points.empty() || clip.isEmpty())
        return;
    // x from the paint points, y where the axis' scale keeps it.
    const QPointF* points = _paint_points.data();
    const QPointF* ys = paint_y_points();

    // Visible points, plus one on each side so the line reaches the edges.
    const QPointF* end = points + _paint_points.size();
    const QPointF* low = std::lower_bound(points, end, ax->min_scaled(),
                                          [](const QPointF& p, double x) { return p.x() < x; });
    const QPointF* high = std::upper_bound(low, end, ax->max_scaled(),
                                           [](double x, const QPointF& p) { return x < p.x(); });
    const size_t first = size_t(low - points) - (low == points ? 0 : 1);
    const size_t stop = std::min(size_t(high - points), _paint_points.size() - 1) + 1;

    const axis::mapping map_x = ax->scaled_mapping();
    const axis::mapping map_y = ay->scaled_mapping();
    const double x_min = clip.left() - far_away;
    const double x_max = clip.right() + far_away;
    const double y_min = clip.top() - far_away;
    const double y_max = clip.bottom() + far_away;
    auto clamp_x = [&](double x) { return std::clamp(x, x_min, x_max); };
    auto clamp_y = [&](double y) { return std::clamp(y, y_min, y_max); };

    painter->save();
    painter->setClipRect(clip, Qt::IntersectClip);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    auto flush = [&] {
        if (_vertices.size() > 1)
            painter->drawPolyline(_vertices.data(), int(_vertices.size()));
        else if (_vertices.size() == 1)
            painter->drawPoint(_vertices.front());
        _vertices.clear();
    };
    // A point as it is; a value that is not finite breaks the line.
    auto put_exact = [&](size_t i) {
        const double x = map_x(points[i].x());
        const double y = map_y(load_y(ys[i]));
        if (std::isfinite(x) && std::isfinite(y))
            _vertices.emplace_back(clamp_x(x), clamp_y(y));
        else
            flush();
    };
    // A point of a dense column, at the centre of its pixel; points that
    // fall on the pixel before are drawn once.
    auto put_centred = [&](long long column, size_t i) {
        const QPointF q(double(column) + 0.5, std::floor(clamp_y(map_y(load_y(ys[i])))) + 0.5);
        if (_vertices.empty() || _vertices.back() != q)
            _vertices.push_back(q);
    };

    // Column by column: the points of a pixel column are those below the
    // scaled x of the column's right edge. A column of more than two points
    // is dense: it is drawn through pixel centres (there the rasteriser
    // lights the same rows for its first, extreme and last points as for
    // all of them; sub-pixel and zero-length segments are what its joins
    // treat unevenly), and decimated to those four points. Sparser columns
    // and columns holding a value that is not finite keep their exact points.
    _vertices.clear();
    for (size_t a = first; a < stop;) {
        const double x = map_x(points[a].x());
        if (!std::isfinite(x)) {
            put_exact(a++);
            continue;
        }
        auto column = static_cast<long long>(clamp_x(x));
        column -= clamp_x(x) < double(column);
        const double right = map_x.s0 + (double(column + 1) - map_x.p0) / map_x.k;
        size_t b = a + 1;
        while (b < stop && points[b].x() < right)
            ++b;
        if (b - a <= 2) {
            for (size_t i = a; i < b; ++i)
                put_exact(i);
            a = b;
            continue;
        }
        double y_low = load_y(ys[a]);
        double y_high = y_low;
        size_t i_low = a, i_high = a;
        bool finite = true;
        for (size_t i = a; i < b; ++i) {
            const double y = load_y(ys[i]);
            finite &= y - y == 0.0;
            if (y < y_low) {
                y_low = y;
                i_low = i;
            }
            if (y > y_high) {
                y_high = y;
                i_high = i;
            }
        }
        if (!finite) {
            for (size_t i = a; i < b; ++i)
                put_exact(i);
        } else if (!_decimate) {
            for (size_t i = a; i < b; ++i)
                put_centred(column, i);
        } else {
            // First, the extremes in their order, last.
            const size_t wanted[] = {a, std::min(i_low, i_high), std::max(i_low, i_high), b - 1};
            for (size_t i : wanted)
                put_centred(column, i);
        }
        a = b;
    }
    flush();
    painter->restore();
}

} // namespace chart::series::xy
