#include "libs/chart/series/line.h"

#include "libs/chart/axis_horz.h"
#include "libs/chart/axis_vert.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace chart::series::xy {

namespace {

// Points far outside the plot are pulled in to this distance, which keeps
// the rasteriser's fixed-point range and bends no visible segment by a
// visible amount.
constexpr double far_away = 1e7;

// The points of one pixel column while the polyline is being gathered.
struct column
{
    long long index = 0;
    size_t first = 0, last = 0, low = 0, high = 0;
    double y_low = 0.0, y_high = 0.0;

    size_t count() const { return last - first + 1; }

    void start(long long c, size_t i, double y)
    {
        index = c;
        first = last = low = high = i;
        y_low = y_high = y;
    }

    void take(size_t i, double y)
    {
        last = i;
        if (y < y_low) {
            low = i;
            y_low = y;
        }
        if (y > y_high) {
            high = i;
            y_high = y;
        }
    }
};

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

    // Visible points, plus one on each side so the line reaches the edges.
    const auto begin = _paint_points.begin();
    const auto end = _paint_points.end();
    const auto low = std::lower_bound(begin, end, ax->min_scaled(),
                                      [](const QPointF& p, double x) { return p.x() < x; });
    const auto high = std::upper_bound(low, end, ax->max_scaled(),
                                       [](double x, const QPointF& p) { return x < p.x(); });
    const size_t first = size_t(low - begin) - (low == begin ? 0 : 1);
    const size_t last = std::min(size_t(high - begin), _paint_points.size() - 1);

    const double x_min = clip.left() - far_away;
    const double x_max = clip.right() + far_away;
    const double y_min = clip.top() - far_away;
    const double y_max = clip.bottom() + far_away;
    // Pixel of point i; false for a gap (a value that is not finite).
    auto pixel = [&](size_t i, QPointF& out) {
        const QPointF& p = _paint_points[i];
        const double x = ax->map_scaled_to_widget(p.x());
        const double y = ay->map_scaled_to_widget(load_y(p));
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        out = QPointF(std::clamp(x, x_min, x_max), std::clamp(y, y_min, y_max));
        return true;
    };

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
    // A column of more than two points is drawn through pixel centres, each
    // pixel once: there the rasteriser lights the same rows for the column's
    // first, extreme and last points as for all of them (sub-pixel segments
    // and zero-length ones are what its joins treat unevenly). Sparser
    // columns keep their exact points.
    auto put = [&](size_t i, bool dense) {
        QPointF q;
        if (!pixel(i, q))
            return;
        if (dense) {
            q = QPointF(std::floor(q.x()) + 0.5, std::floor(q.y()) + 0.5);
            if (!_vertices.empty() && _vertices.back() == q)
                return;
        }
        _vertices.push_back(q);
    };
    auto put_column = [&](const column& c) {
        const bool dense = c.count() > 2;
        if (!_decimate) {
            for (size_t i = c.first; i <= c.last; ++i)
                put(i, dense);
            return;
        }
        // First, the extremes in their order, last; each point once.
        size_t wanted[] = {c.first, std::min(c.low, c.high), std::max(c.low, c.high), c.last};
        const size_t* end = std::unique(std::begin(wanted), std::end(wanted));
        for (const size_t* i = std::begin(wanted); i != end; ++i)
            put(*i, dense);
    };

    _vertices.clear();
    column c;
    bool open = false;
    QPointF p;
    for (size_t i = first; i <= last; ++i) {
        if (!pixel(i, p)) {
            if (open)
                put_column(c);
            open = false;
            flush();
            continue;
        }
        const auto index = static_cast<long long>(std::floor(p.x()));
        if (open && index == c.index) {
            c.take(i, p.y());
            continue;
        }
        if (open)
            put_column(c);
        c.start(index, i, p.y());
        open = true;
    }
    if (open)
        put_column(c);
    flush();
    painter->restore();
}

} // namespace chart::series::xy
