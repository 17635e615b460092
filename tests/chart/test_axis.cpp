/*
 * Exercises the axis classes without a chart widget: value-to-pixel mapping on linear and
 * logarithmic scales in both orientations, range setting and its signal, keeping ranges inside
 * boundaries, and scaling about a point. Each test builds its own axis, gives it a widget
 * rectangle where pixels matter, and sets the range with as_given before asserting.
 */
#include "chart/axis_horz.h"
#include "chart/axis_vert.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using chart::axis;

// Describes one mapping test. direction is read only for vertical axes: 0 puts min at the plot's
// bottom and 1 puts it at the top.
struct mapping_case
{
    const char* name;
    int orient;
    int direction;
    int scale;
    double min;
    double max;
};

std::unique_ptr<axis> make_axis(const mapping_case& c)
{
    std::unique_ptr<axis> a;
    if (c.orient == axis::horizontal)
        a = std::make_unique<chart::axis_horz>();
    else
        a = std::make_unique<chart::axis_vert>(c.direction, false);
    a->set_widget_pos(nullptr, QRectF(0, 0, 1237, 713));
    a->set_scale(c.scale);
    a->set_range(c.min, c.max, axis::as_given, true);
    return a;
}

// Between the end points, values step in 1000 equal parts, or in equal ratios on a log scale. For
// 1e-100..1e3 at t = 0.5 that is about 3.2e-49, so the log tolerance is relative to the value, not
// to the span.
TEST(chart_axis, maps_values_to_pixels_exactly_and_monotonically)
{
    const mapping_case cases[] = {
        {"linear horizontal", axis::horizontal, 0, axis::linear, -3.5, 1e4},
        {"log horizontal", axis::horizontal, 0, axis::logarithmic, 1.0, 24000.0},
        {"linear upward", axis::vertical, 0, axis::linear, -120.0, 3.0},
        {"linear downward", axis::vertical, 1, axis::linear, 0.001, 0.002},
        {"log upward", axis::vertical, 0, axis::logarithmic, 1e-100, 1e3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = make_axis(c);
        const QRectF plot = a->plot_rect();
        const double low = c.orient == axis::horizontal ? plot.left() : c.direction == 0 ? plot.bottom() : plot.top();
        const double high = c.orient == axis::horizontal ? plot.right() : c.direction == 0 ? plot.top() : plot.bottom();
        EXPECT_DOUBLE_EQ(a->map_to_widget(c.min), low);
        EXPECT_DOUBLE_EQ(a->map_to_widget(c.max), high);
        double previous = a->map_to_widget(c.min);
        // On an upward axis the high value sits at a smaller pixel row than the low one, so sign
        // is -1 and each step must lower the pixel.
        const double sign = high > low ? 1.0 : -1.0;
        for (int i = 1; i <= 1000; ++i) {
            const double t = i / 1000.0;
            const double v = c.scale == axis::linear ? c.min + t * (c.max - c.min)
                                                     : c.min * std::pow(c.max / c.min, t);
            const double p = a->map_to_widget(v);
            EXPECT_GT(sign * (p - previous), 0.0) << "at " << v;
            const double tolerance = c.scale == axis::linear ? 1e-12 * (c.max - c.min) : std::abs(v) * 1e-11;
            EXPECT_NEAR(a->map_from_widget(p), v, tolerance);
            previous = p;
        }
    }
}

// The swapped 5..1 is stored as 1..5. The call with true moves the range to 2..3 yet leaves the
// count at one. The NaN and infinite calls change neither the range nor the count.
TEST(chart_axis, set_range_signals_once_and_rejects_values_that_are_not_finite)
{
    chart::axis_horz a;
    QSignalSpy spy(&a, &axis::signal_range_changed);
    a.set_range(5, 1, axis::as_given, false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(a.min(), 1);
    EXPECT_EQ(a.max(), 5);

    a.set_range(2, 3, axis::as_given, true);
    a.set_range(NAN, 3, axis::as_given, false);
    a.set_range(2, INFINITY, axis::as_given, false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(a.min(), 2);
    EXPECT_EQ(a.max(), 3);
}

// With boundaries 0..10, a range outside them is shifted and keeps its width, so -4..2 becomes
// 0..6. A range wider than the boundaries is cut to 0..10. On the log scale, 5..50 keeps its ratio
// of ten and moves to 1..10.
TEST(chart_axis, keeps_ranges_within_the_boundaries_when_asked)
{
    struct
    {
        const char* name;
        int scale;
        double min, max;
        double want_min, want_max;
    } cases[] = {
        {"moved right", axis::linear, -4, 2, 0, 6},
        {"moved left", axis::linear, 8, 14, 4, 10},
        {"cut", axis::linear, -5, 30, 0, 10},
        {"inside", axis::linear, 2, 3, 2, 3},
        {"log moved", axis::logarithmic, 5, 50, 1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chart::axis_horz a;
        a.set_scale(c.scale);
        a.set_boundaries(c.scale == axis::linear ? 0 : 0.1, 10, axis::as_given);
        a.set_range(c.min, c.max, axis::within_boundaries, false);
        EXPECT_NEAR(a.min(), c.want_min, 1e-9);
        EXPECT_NEAR(a.max(), c.want_max, 1e-9);
    }
}

// The value 4 lies 40% of the way up 0..10. Halving the range gives a span of 5 starting at 4 -
// 0.4 * 5, so the new range is 2..7.
TEST(chart_axis, scale_keeps_the_value_under_the_point)
{
    chart::axis_vert a(0, false);
    a.set_widget_pos(nullptr, QRectF(0, 0, 400, 300));
    a.set_range(0, 10, axis::as_given, true);
    const QPointF at(200, a.map_to_widget(4));
    a.scale(at, 0.5);
    EXPECT_NEAR(a.map_from_widget(at.y()), 4, 1e-12);
    EXPECT_NEAR(a.range(), 5, 1e-12);
}

} // namespace
