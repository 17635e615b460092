/*
 * Tests the xy series: `set_y` from an array with a constant x step, range queries that skip NaN,
 * index-checked writes of one value or a block, value extraction limited to existing indices,
 * ordered insertion by `add`, and the paint points, which hold each point mapped through its axes'
 * scales (log10 on a logarithmic axis). The `curve` helper only exposes the protected paint points
 * and `follow_scales`.
 */
#include "chart/axis_horz.h"
#include "chart/axis_vert.h"
#include "chart/series/xy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using chart::axis;

// Shows the paint points, which painting maps to pixels.
struct curve : chart::series::xy::xy
{
    using xy::xy;
    using xy::follow_scales;
    const std::vector<QPointF>& paint_points() const { return _paint_points; }
};

// Range queries start from lower bounds of +inf and upper bounds of -inf, so whatever the series
// reports replaces them.
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(chart_series, set_y_spaces_points_and_ranges_read_them)
{
    chart::axis_horz x;
    chart::axis_vert y;
    curve c(&x, &y, Qt::red);
    const std::vector<double> values{3, -1, 4, 1, NAN, 9, 2};
    // With step 0.5, point i sits at x = 0.5 i: point 3 is (1.5, 1) and the last, point 6, is at x
    // 3.
    c.set_y(values.data(), int(values.size()), 0.5);

    ASSERT_EQ(c.size(), 7);
    EXPECT_EQ(c.at(3), QPointF(1.5, 1));
    EXPECT_EQ(c.back_x(), 3.0);

    double x0 = inf, x1 = -inf, y0 = inf, y1 = -inf;
    EXPECT_TRUE(c.get_ranges(x0, x1, y0, y1));
    // The NaN at index 4 does not reach the y range: the minimum is -1 and the maximum 9.
    EXPECT_EQ(QRectF(QPointF(x0, y0), QPointF(x1, y1)), QRectF(QPointF(0, -1), QPointF(3, 9)));

    y0 = inf, y1 = -inf;
    // x 1 to 2 covers indices 2, 3 and 4 (x 1, 1.5 and 2), holding 4, 1 and NaN, so the range is 1
    // to 4.
    EXPECT_TRUE(c.get_range_y(1.0, 2.0, y0, y1)); // points 2, 3, 4 (NaN skipped)
    EXPECT_EQ(y0, 1);
    EXPECT_EQ(y1, 4);
    // The last point is at x 3, so no point lies in 3.2 to 9 and the call returns false.
    EXPECT_FALSE(c.get_range_y(3.2, 9.0, y0, y1));

    // Indices -1 and 7 lie outside 0..6; these writes change neither the values nor the size.
    c.set_y(-1, 100.0, false);
    c.set_y(7, 100.0, false);
    c.set_y(1, 8.0, false);
    EXPECT_EQ(c.size(), 7);
    EXPECT_EQ(c.at_y(1), 8.0);
}

// The index range is inclusive and cut to the points that exist: -5..1 yields indices 0 and 1,
// 2..1000 yields 2 and 3, and a range with first above last yields nothing.
TEST(chart_series, values_arrays_give_only_points_that_exist)
{
    chart::axis_horz x;
    chart::axis_vert y;
    curve c(&x, &y, Qt::red);
    const std::vector<double> values{10, 11, 12, 13};
    c.set_y(values.data(), 4, 1.0);
    struct
    {
        int first, last;
        std::vector<double> ys;
    } cases[] = {{1, 2, {11, 12}}, {-5, 1, {10, 11}}, {2, 1000, {12, 13}}, {3, 1, {}}};
    for (const auto& k : cases) {
        std::vector<double> xs, ys;
        c.get_values_arrays(k.first, k.last, std::back_inserter(xs), std::back_inserter(ys));
        EXPECT_EQ(ys, k.ys) << k.first << ".." << k.last;
        EXPECT_EQ(xs.size(), ys.size());
    }
}

// Only the part of the block that falls on existing indices is written: at first -2 only block[2]
// lands on index 0, at first 3 the -3 falls past the end, and a block wholly outside or a count of
// 0 or less changes nothing.
TEST(chart_series, set_y_of_a_block_overwrites_the_points_it_covers)
{
    const std::vector<double> block{-1, -2, -3};
    struct
    {
        int first, count;
        std::vector<double> ys;
    } cases[] = {
        {1, 3, {0, -1, -2, -3, 0}},
        {-2, 3, {-3, 0, 0, 0, 0}},
        {3, 3, {0, 0, 0, -1, -2}},
        {5, 3, {0, 0, 0, 0, 0}},
        {-3, 3, {0, 0, 0, 0, 0}},
        {0, 0, {0, 0, 0, 0, 0}},
        {0, -4, {0, 0, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        chart::axis_horz x;
        chart::axis_vert y;
        curve c(&x, &y, Qt::red);
        const std::vector<double> zeros(5, 0.0);
        c.set_y(zeros.data(), 5, 1.0);
        c.set_y(k.first, block.data(), k.count, false);
        std::vector<double> ys;
        for (int i = 0; i < c.size(); ++i)
            ys.push_back(c.at_y(i));
        EXPECT_EQ(ys, k.ys) << k.first << ", " << k.count;
    }

    // The paint points take the axis' scale, as one point at a time does.
    chart::axis_horz x;
    chart::axis_vert y;
    // On a logarithmic y axis each paint point's y is log10 of its value: 1000 gives 3 and 1 gives
    // 0.
    y.set_scale(axis::logarithmic);
    curve c(&x, &y, Qt::red);
    const std::vector<double> ones(4, 1.0);
    c.set_y(ones.data(), 4, 1.0);
    const std::vector<double> values{10, 1000};
    c.set_y(2, values.data(), 2, false);
    EXPECT_EQ(c.at_y(3), 1000.0);
    EXPECT_EQ(c.paint_points()[3].y(), 3.0);
    EXPECT_EQ(c.paint_points()[1].y(), 0.0);
    // A null block leaves every value as it was.
    c.set_y(0, nullptr, 4, false);
    EXPECT_EQ(c.at_y(0), 1.0);
}

// `add` places each point by x, so values added out of order read back ascending, and the paint
// points follow the same order.
TEST(chart_series, add_keeps_points_ascending)
{
    chart::axis_horz x;
    chart::axis_vert y;
    curve c(&x, &y, Qt::red);
    for (double v : {1.0, 5.0, 3.0, 0.0, 5.0})
        c.add(QPointF(v, v * 10), false);
    std::vector<double> xs;
    for (auto p = c.begin_data(); p != c.end_data(); ++p)
        xs.push_back(p->x());
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 3, 5, 5}));
    EXPECT_EQ(c.paint_points()[2], QPointF(3, 30));
}

TEST(chart_series, paint_points_follow_the_axis_scales)
{
    chart::axis_horz x;
    chart::axis_vert y;
    curve c(&x, &y, Qt::red);
    const std::vector<double> values{1, 10, 1000};
    c.set_y(values.data(), 3, 100.0);
    x.set_scale(axis::logarithmic);
    y.set_scale(axis::logarithmic);
    // The scales change after the points were set, so `follow_scales` remaps them; point 2 is at x
    // 200 with value 1000, giving (log10 200, 3).
    c.follow_scales();
    EXPECT_EQ(c.paint_points()[2], QPointF(std::log10(200.0), 3.0));
    // A single write is mapped with the current scale at once: 100 gives 2.
    c.set_y(1, 100.0, false);
    EXPECT_EQ(c.paint_points()[1].y(), 2.0);

    chart::axis_vert linear;
    // Switching to a linear y axis remaps the stored points, so value 100 is painted at 100.
    c.set_axis_y(&linear);
    EXPECT_EQ(c.paint_points()[1].y(), 100.0);
}

} // namespace
