// The orbit as painted, and the orbit chart: one curve, one menu entry,
// autoscale on a left double click, markers that stand where they are put,
// and the nearest-y lookup.
#include "orbit_fixtures.h"
#include "support/time_limit.h"

#include "gui/chart/marker/model/single.h"
#include "gui/chart/marker/model/values.h"
#include "gui/chart/marker/single.h"

#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using varn::test::circle;
using varn::test::pixels_of;
using varn::test::shown_orbit;

constexpr QRgb blue = 0x0000ff;

// Two channels of one 1 kHz device tracing a 10 Hz circle of radius 1, in
// blue, on a shown orbit chart: one revolution is 100 pairs.
struct circle_orbit
{
    circle_orbit()
        : rig(1000.0, 2)
    {
        rig.input(0)->set_color(int(blue));
        o.curve->set_x(rig.input(0));
        o.curve->set_y(rig.input(1));
    }
    // Whole revolutions, so the oldest pair kept sits at angle 0.
    void feed(size_t frames = 300)
    {
        rig.feed(frames, circle(10, 1000), 100);
        varn::test::settle_events();
    }
    // Pixel position relative to the orbit's centre, in radii, y upward.
    QPointF relative(QPoint p) const
    {
        const QPointF c = o.at(0, 0);
        const QPointF r = o.at(1, 1) - c;
        return {(p.x() - c.x()) / r.x(), (p.y() - c.y()) / r.y()};
    }

    varn::test::device_rig rig;
    shown_orbit o;
};

// X = cos, Y = sin: a closed circle about the centre of the plot, every
// pixel of it on the unit radius, within the plot.
TEST(orbit_paint, cosine_against_sine_is_a_circle_centred_in_the_plot)
{
    circle_orbit c;
    c.feed();
    const QImage image = c.o.picture();
    const QRectF plot = c.o.curve->boundingRect();
    EXPECT_NEAR(c.o.at(0, 0).x(), plot.center().x(), 1.0);
    EXPECT_NEAR(c.o.at(0, 0).y(), plot.center().y(), 1.0);
    const auto drawn = pixels_of(image, blue);
    const double radius_px = c.o.at(1, 0).x() - c.o.at(0, 0).x();
    ASSERT_GT(drawn.size(), size_t(2 * std::numbers::pi * radius_px * 0.9)) << "a whole circle";
    int quadrants[4] = {};
    for (QPoint p : drawn) {
        const QPointF r = c.relative(p);
        ASSERT_NEAR(std::hypot(r.x(), r.y()), 1.0, 2.0 / radius_px) << p.x() << "," << p.y();
        ++quadrants[(r.x() < 0) + 2 * (r.y() < 0)];
    }
    for (int q : quadrants)
        EXPECT_GT(q, radius_px) << "every quadrant drawn";
}

// start … stop picks a stretch of the window: the first half revolution
// (angles 0 … π, the upper half) or the second; a stretch reaching past the
// pairs held, or reversed while fewer pairs are held, shows them all.
TEST(orbit_paint, start_and_stop_pick_the_drawn_stretch)
{
    struct
    {
        const char* what;
        double start, stop;
        size_t frames;  // in one block when fewer than 100
        bool upper, lower;
    } cases[] = {
        {"first half", 0.0, 0.05, 300, true, false},
        {"second half", 0.05, 0.1, 300, false, true},
        {"reversed, window full", 0.08, 0.02, 300, false, false},
        // 70 pairs: angles 0 … 1.4π, above and below the centre.
        {"reversed, fewer pairs held", 0.08, 0.02, 70, true, true},
        {"reaching past the pairs held", 0.0, 0.09, 70, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        circle_orbit c;
        c.o.curve->set_stop(k.stop);
        c.o.curve->set_start(k.start);
        c.rig.feed(k.frames, circle(10, 1000), std::min<size_t>(k.frames, 100));
        varn::test::settle_events();
        int upper = 0, lower = 0;
        for (QPoint p : pixels_of(c.o.picture(), blue)) {
            const double y = c.relative(p).y();
            upper += y > 0.1;
            lower += y < -0.1;
        }
        EXPECT_EQ(upper > 20, k.upper) << upper;
        EXPECT_EQ(lower > 20, k.lower) << lower;
    }
}

// With one channel missing, or counts apart, nothing is drawn.
TEST(orbit_paint, nothing_without_both_channels)
{
    circle_orbit c;
    c.feed();
    ASSERT_FALSE(pixels_of(c.o.picture(), blue).empty());
    c.o.curve->set_y(nullptr);
    EXPECT_TRUE(pixels_of(c.o.picture(), blue).empty());
}

TEST(orbit_chart, context_menu_holds_only_the_theme_switch)
{
    shown_orbit o;
    const QList<QAction*> actions = o.chart->context_menu()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Set dark theme"));
    const QPoint at = o.chart->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, o.chart->mapToGlobal(at));
    QApplication::sendEvent(o.chart->viewport(), &event);
    EXPECT_TRUE(o.chart->context_menu()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), o.chart->context_menu()) << "the framework's menu stays closed";
    o.chart->context_menu()->close();
    actions[0]->trigger();
    EXPECT_TRUE(o.chart->is_dark_theme());
    EXPECT_EQ(o.chart->backgroundBrush().color(), QColor(Qt::black));
}

// Left double click: the curve's autoscale. Right, or on a chart without a
// curve: nothing.
TEST(orbit_chart, left_double_click_autoscales_the_curve)
{
    struct
    {
        const char* what;
        Qt::MouseButton button;
        bool with_curve;
        double range;
    } cases[] = {
        {"left", Qt::LeftButton, true, 3.0},
        {"right", Qt::RightButton, true, 1.5},
        {"no curve", Qt::LeftButton, false, 1.5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        circle_orbit c;
        c.rig.feed(100, circle(10, 1000, 2.0), 100);
        varn::test::settle_events();
        if (!k.with_curve)
            c.o.chart->remove(c.o.curve.get());
        QTest::mouseDClick(c.o.chart->viewport(), k.button, {}, c.o.chart->rect().center());
        EXPECT_DOUBLE_EQ(c.o.chart->axis_x()->max(), k.range);
        EXPECT_DOUBLE_EQ(c.o.curve->axis_y()->max(), k.range);
        EXPECT_DOUBLE_EQ(c.o.curve->axis_y()->min(), -k.range);
    }
}

// Adding a curve replaces the chart's curve and hands the old one back.
TEST(orbit_chart, adding_a_curve_replaces_the_one_there)
{
    shown_orbit o;
    varn::gui::orbit::series second(nullptr, o.chart->axis_x(), o.curve->axis_y());
    o.chart->add(&second);
    ASSERT_EQ(o.chart->curves().size(), 1);
    EXPECT_EQ(o.chart->curves().first(), &second);
    EXPECT_EQ(o.curve->scene(), nullptr);
    o.chart->add(o.curve.get());
    EXPECT_EQ(o.chart->curves().size(), 1);
    EXPECT_EQ(second.scene(), nullptr);
}

// The y at x, interpolated between the neighbouring pairs as though the
// list were sorted by x, in widget pixels with the curve's colour; NaN and
// black for a short list or an x without two pairs on either side.
TEST(orbit_chart, nearest_y_reads_the_point_list)
{
    varn::test::device_rig rig(1000.0, 2);
    rig.input(0)->set_color(int(blue));
    shown_orbit o;
    QVariantList none;
    o.chart->get_neares_series_y(0.5, false, none);
    EXPECT_EQ(none.size(), 2) << "a curve without pairs";

    o.curve->set_time(1.0);
    o.curve->set_x(rig.input(0));
    o.curve->set_y(rig.input(1));
    auto feed = [&](std::vector<double> xs, std::vector<double> ys) {
        rig.feed(std::vector<std::vector<double>>{xs, ys});
        varn::test::settle_events();
    };
    auto lookup = [&](double x) {
        QVariantList data;
        o.chart->get_neares_series_y(x, false, data);
        return data;
    };
    feed({0.0, 0.1, 0.2}, {0.0, 1.0, 0.5});
    QVariantList three = lookup(0.15);
    ASSERT_EQ(three.size(), 2);
    EXPECT_TRUE(std::isnan(three[0].toDouble()));
    EXPECT_EQ(three[1].value<QColor>(), QColor(Qt::black));

    feed({0.3, 0.4, 0.5}, {0.0, -0.2, -0.4});
    QVariantList inside = lookup(0.25);
    ASSERT_EQ(inside.size(), 2);
    EXPECT_NEAR(inside[0].toDouble(), o.at(0.25, 0.25).y(), 1e-9);
    EXPECT_EQ(inside[1].value<QColor>(), QColor(blue));
    for (double x : {0.05, 0.5, 0.9}) {
        QVariantList edge = lookup(x);
        ASSERT_EQ(edge.size(), 2);
        EXPECT_TRUE(std::isnan(edge[0].toDouble())) << x;
    }
    o.chart->remove(o.curve.get());
    EXPECT_TRUE(lookup(0.25).isEmpty()) << "no curve";
}

// "Add marker" puts a marker where the mouse was last released, unsnapped,
// into both marker tables; on a chart without a curve it adds none.
TEST(orbit_chart, add_marker_stands_where_the_mouse_was_released)
{
    shown_orbit o;
    QAction* add = nullptr;
    for (QAction* a : o.chart->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Add marker"))
            add = a;
    ASSERT_NE(add, nullptr);
    const QPoint at(int(o.at(0.37, 0).x()), int(o.at(0, 0).y()));
    QTest::mouseClick(o.chart->viewport(), Qt::LeftButton, {}, at);
    add->trigger();
    ASSERT_EQ(o.chart->chart_markers_model()->count_markers(), 1);
    EXPECT_EQ(o.chart->single_markers()->rowCount(), 1);
    varn::gui::chart::marker::single* m = o.chart->chart_markers_model()->marker(0);
    EXPECT_NEAR(m->pos(), o.chart->axis_x()->map_from_widget(at.x()), 1e-9) << "never snapped";

    o.chart->remove(o.curve.get());
    add->trigger();
    EXPECT_EQ(o.chart->chart_markers_model()->count_markers(), 1);
}

} // namespace
