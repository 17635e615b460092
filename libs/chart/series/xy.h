#pragma once

#include "chart/series/series.h"

#include <QtCore/QPointF>

#include <atomic>
#include <iterator>
#include <vector>

namespace chart::series::xy {

// A curve of points in ascending x, each also kept as a paint point: the
// point in its axes' scale (log10 on a logarithmic axis), which is what
// painting maps to pixels. On a linear vertical axis the paint y is the
// point's own y: painting reads it from the point, and the writers of y
// values (set_y) store it once, so a live curve costs one store per value.
//
// Threads: set_y(i, value, update) and its block form set_y(first, values,
// count, update) are the operations that may run in another thread while
// the GUI thread paints or reads the points through at, at_y, back, front,
// get_ranges, get_range_y and get_values_arrays: they overwrite y values in
// place (both the point and its paint point) with relaxed atomic stores,
// never reallocate and never touch the scene (update = true only posts a
// folded repaint request). Everything
// that changes the number of points or their x values (set_y over an
// array, set_data, add, clear) runs in the GUI thread while no such writer
// runs; the owner stops its writer first. Iterators and the protected
// vectors give plain access and are for the GUI thread only.
//
// The bool of set_data, add, clear and set_y: true asks for a repaint
// (folded with other requests), false leaves that to the caller.
class CHART_EXPORT xy : public ::chart::series::series
{
    Q_OBJECT

public:
    using const_iterator = std::vector<QPointF>::const_iterator;

    xy(axis_horz* axis_x, axis_vert* axis_y, const QColor& color);

    bool empty() const { return _points.empty(); }
    int size() const { return int(_points.size()); }
    QPointF at(int i) const { return {at_x(i), at_y(i)}; }
    double at_x(int i) const { return _points[size_t(i)].x(); }
    double at_y(int i) const;
    QPointF front() const { return at(0); }
    QPointF back() const { return at(size() - 1); }
    double front_x() const { return _points.front().x(); }
    virtual double back_x() const { return _points.back().x(); }
    const_iterator begin_data() const { return _points.begin(); }
    const_iterator end_data() const { return _points.end(); }
    virtual void get_data(std::back_insert_iterator<std::vector<QPointF>> out) const;
    // The x and y values of points first to last, both included; indices
    // outside the curve are cut to the points that exist.
    void get_values_arrays(int first, int last, std::back_insert_iterator<std::vector<double>> xs,
                           std::back_insert_iterator<std::vector<double>> ys) const;

    // Overwrites the y of point i (any thread, see above); an index outside
    // the curve is ignored.
    void set_y(int i, double value, bool update);
    // Overwrites the y of points first .. first + count - 1 with values[0 ..
    // count - 1] (any thread, like the one-point form, and what a writer
    // thread uses for a whole block: the axis and its scale are read once,
    // not per point). Points outside the curve are skipped.
    void set_y(int first, const double* values, int count, bool update);
    // count points at x = i * dx with the given y values.
    void set_y(const double* y, int count, double dx);
    template <class It>
    void set_data(It first, It last, bool update)
    {
        _points.assign(first, last);
        rebuild_paint_points();
        changed(update);
    }
    // Inserts the point after every point whose x is not above its own, so
    // the points stay ascending (at the end for ascending input).
    void add(const QPointF& point, bool update);
    void clear(bool update);

    bool get_ranges(double& min_x, double& max_x, double& min_y, double& max_y) override;
    bool get_range_y(double x0, double x1, double& min_y, double& max_y) override;
    void set_axis_y(axis_vert* axis) override;

protected:
    // y values are read and written through relaxed atomic references: a
    // writer thread may overwrite them while the GUI thread paints.
    static double load_y(const QPointF& p)
    {
        return std::atomic_ref<double>(const_cast<QPointF&>(p).ry()).load(std::memory_order_relaxed);
    }
    static void store_y(QPointF& p, double y) { std::atomic_ref<double>(p.ry()).store(y, std::memory_order_relaxed); }

    // Recomputes every paint point from the points and the axes' scales.
    void rebuild_paint_points();
    // Where painting reads the paint y of point i: the paint points on a
    // logarithmic vertical axis, else the points themselves.
    const QPointF* paint_y_points() const;
    // Rebuilds the paint points when an axis changed its scale since.
    void follow_scales();
    void changed(bool update);

    std::vector<QPointF> _points;
    std::vector<QPointF> _paint_points;

private:
    int _scale_x = 0;
    int _scale_y = 0;
};

} // namespace chart::series::xy
