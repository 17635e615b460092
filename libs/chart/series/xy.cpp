/*
 * Keeps a curve's points sorted by x beside a parallel vector of paint points, each point mapped
 * through its axes' get_paint_value, and answers range and value queries by binary search on that
 * order. y values are written through store_y and read through load_y. The set_y forms that
 * overwrite y keep both vectors' sizes; set_y over an array, set_data, add and clear resize them
 * and then rebuild or insert the matching paint points. _scale_x and _scale_y record the scales
 * the paint points were built with, so follow_scales rebuilds only after an axis switched scale.
 */
#include "chart/series/xy.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"

#include <algorithm>
#include <cmath>

namespace chart::series::xy {

namespace {

// Comparators for the binary searches over the x-sorted points: lower_bound needs
// point-before-value, upper_bound needs value-before-point.
bool before_x(const QPointF& p, double x)
{
    return p.x() < x;
}

bool x_before(double x, const QPointF& p)
{
    return x < p.x();
}

} // namespace

xy::xy(axis_horz* axis_x, axis_vert* axis_y, const QColor& color)
    : series(axis_x, axis_y, color)
{
}

double xy::at_y(int i) const
{
    return load_y(_points[size_t(i)]);
}

void xy::get_data(std::back_insert_iterator<std::vector<QPointF>> out) const
{
    for (const QPointF& p : _points)
        *out++ = QPointF(p.x(), load_y(p));
}

void xy::get_values_arrays(int first, int last, std::back_insert_iterator<std::vector<double>> xs,
                           std::back_insert_iterator<std::vector<double>> ys) const
{
    // Indices are clamped to the curve; an empty curve gives last = -1, and any first above last
    // writes nothing.
    first = std::max(first, 0);
    last = std::min(last, size() - 1);
    for (int i = first; i <= last; ++i) {
        *xs++ = at_x(i);
        *ys++ = at_y(i);
    }
}

void xy::set_y(int i, double value, bool update)
{
    if (i < 0 || size_t(i) >= _points.size())
        return;
    store_y(_points[size_t(i)], value);
    axis_vert* y = axis_y();
    // On a logarithmic vertical axis painting reads the paint points, so the paint y is refreshed
    // too; otherwise only the point is stored.
    if (y && y->get_scale() == axis::logarithmic)
        store_y(_paint_points[size_t(i)], y->get_paint_value(value));
    if (update)
        request_paint();
}

void xy::set_y(int first, const double* values, int count, bool update)
{
    // 64-bit bounds, so first + count never overflows.
    const qint64 begin = std::max<qint64>(first, 0);
    const qint64 end = std::min<qint64>(qint64(first) + std::max(count, 0), qint64(_points.size()));
    if (values && begin < end) {
        // Skips the values meant for indices below zero: first = -2, count = 5 on 10 points gives
        // begin 0 and end 3, so points 0..2 take values[2..4].
        values += begin - first;
        QPointF* points = _points.data() + begin;
        QPointF* paint = _paint_points.data() + begin;
        const qint64 n = end - begin;
        axis_vert* y = axis_y();
        // On a linear axis or none only the points are written; any other scale also gets its
        // paint y per value.
        if (!y || y->get_scale() == axis::linear) {
            for (qint64 i = 0; i < n; ++i)
                store_y(points[i], values[i]);
        } else {
            for (qint64 i = 0; i < n; ++i) {
                store_y(points[i], values[i]);
                store_y(paint[i], y->get_paint_value(values[i]));
            }
        }
    }
    if (update)
        request_paint();
}

void xy::set_y(const double* y, int count, double dx)
{
    if (!y || count < 0)
        count = 0;
    // Replaces every point: count 3 with dx 0.5 gives x 0, 0.5 and 1; a null array or negative
    // count empties the curve.
    _points.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        _points[size_t(i)] = QPointF(i * dx, y[i]);
    rebuild_paint_points();
    changed(true);
}

void xy::add(const QPointF& point, bool update)
{
    // upper_bound finds the first point with a larger x, so a point whose x is already present
    // lands after those equals; its paint point goes to the same index.
    const auto at = std::upper_bound(_points.begin(), _points.end(), point.x(), x_before);
    const auto index = at - _points.begin();
    _points.insert(at, point);
    axis_vert* y = axis_y();
    _paint_points.insert(_paint_points.begin() + index,
                         QPointF(axis_x() ? axis_x()->get_paint_value(point.x()) : point.x(),
                                 y ? y->get_paint_value(point.y()) : point.y()));
    changed(update);
}

void xy::clear(bool update)
{
    _points.clear();
    _paint_points.clear();
    changed(update);
}

bool xy::get_ranges(double& min_x, double& max_x, double& min_y, double& max_y)
{
    if (_points.empty())
        return false;
    // The points are x-sorted, so front and back give the x extent; limits are only widened, so
    // the caller seeds them.
    min_x = std::min(min_x, _points.front().x());
    max_x = std::max(max_x, _points.back().x());
    for (const QPointF& p : _points) {
        const double y = load_y(p);
        // NaN y values are gaps; the result is still true for a non-empty curve whose y values are
        // all NaN.
        if (std::isnan(y))
            continue;
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
    return true;
}

bool xy::get_range_y(double x0, double x1, double& min_y, double& max_y)
{
    // Both ends are included in either order: x0 = 2.5, x1 = 0.5 on points at x 0, 1, 2, 3 selects
    // the points at 1 and 2.
    if (x0 > x1)
        std::swap(x0, x1);
    const auto first = std::lower_bound(_points.begin(), _points.end(), x0, before_x);
    const auto last = std::upper_bound(first, _points.end(), x1, x_before);
    bool counted = false;
    for (auto p = first; p != last; ++p) {
        const double y = load_y(*p);
        if (std::isnan(y))
            continue;
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
        counted = true;
    }
    // False when the window holds no point with a non-NaN y; the caller's limits are then
    // untouched.
    return counted;
}

void xy::set_axis_y(axis_vert* axis)
{
    series::set_axis_y(axis);
    // The paint y values depend on the new axis' scale.
    rebuild_paint_points();
}

void xy::rebuild_paint_points()
{
    axis_horz* ax = axis_x();
    axis_vert* ay = axis_y();
    // A missing axis records 0 and leaves values unmapped; follow_scales compares against these.
    _scale_x = ax ? ax->get_scale() : 0;
    _scale_y = ay ? ay->get_scale() : 0;
    _paint_points.resize(_points.size());
    for (size_t i = 0; i < _points.size(); ++i) {
        const QPointF& p = _points[i];
        _paint_points[i].rx() = ax ? ax->get_paint_value(p.x()) : p.x();
        const double y = load_y(p);
        store_y(_paint_points[i], ay ? ay->get_paint_value(y) : y);
    }
}

const QPointF* xy::paint_y_points() const
{
    axis_vert* y = axis_y();
    return y && y->get_scale() == axis::logarithmic ? _paint_points.data() : _points.data();
}

void xy::follow_scales()
{
    axis_horz* ax = axis_x();
    axis_vert* ay = axis_y();
    // Only an existing axis whose scale differs from the recorded one triggers the full rebuild.
    if ((ax && ax->get_scale() != _scale_x) || (ay && ay->get_scale() != _scale_y))
        rebuild_paint_points();
}

void xy::changed(bool update)
{
    if (update)
        request_paint();
}

} // namespace chart::series::xy
