/*
 * Drives a shown chart with synthesized mouse, wheel and key events, then checks the axes and
 * items. It covers dragging an instrument's line, rubber-band zoom and its undo, the click
 * threshold, and wheel and middle-button gestures against boundaries. It also covers fit_all and
 * placing mode. Events are delivered synchronously, so each gesture has finished when its helper
 * returns.
 */
#include "fixtures.h"

#include "chart/instrument/instrument.h"
#include "chart/instrument/line.h"
#include "chart/zooming_tool.h"

#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace {

using chart::axis;
using chart_test::shown_chart;

// Sends a press, a move to the midpoint, a move to the end and a release, so the widget sees
// motion between press and release.
void drag(QWidget* target, Qt::MouseButton button, QPoint from, QPoint to)
{
    QTest::mousePress(target, button, {}, from);
    QTest::mouseMove(target, (from + to) / 2);
    QTest::mouseMove(target, to);
    QTest::mouseRelease(target, button, {}, to);
}

// One wheel notch is an angle delta of 120. Negative counts scroll the other way, which in these
// tests widens the range.
void wheel(QWidget* target, QPoint at, int notches)
{
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

// Packs the x axis min and max into one point, so a whole range can be checked in one expectation.
QPointF x_range(const chart::widget& view)
{
    return {view.axis_x()->min(), view.axis_x()->max()};
}

// A move of 2 by 1 pixels stays a click and leaves the line at x 50. A 100-pixel drag shifts the
// value line by 100 pixels' worth of x. The item itself keeps position 0,0 and the line stays
// vertical.
TEST(chart_interaction, dragged_line_moves_in_axis_units_and_stays_put_as_an_item)
{
    shown_chart chart;
    auto* curve = chart.add_line();
    auto* tool = new chart::instrument::instrument(curve);
    auto* line = new chart::instrument::primitive::line(curve);
    line->set_line(50, 0, 50, 1);
    tool->add(line, true);
    chart.view.add(tool);
    QSignalSpy moved(line, &chart::instrument::primitive::primitive::signal_moved);

    const QPoint from = chart.pixel(50, 0.2);
    drag(chart.view.viewport(), Qt::LeftButton, from, from + QPoint(2, 1));
    EXPECT_EQ(moved.count(), 0) << "a click is no drag";
    EXPECT_EQ(line->value_line().x1(), 50);

    drag(chart.view.viewport(), Qt::LeftButton, from, from + QPoint(100, 40));

    EXPECT_GE(moved.count(), 1);
    EXPECT_EQ(line->pos(), QPointF(0, 0));
    const double want = chart.view.axis_x()->map_from_widget(chart.view.axis_x()->map_to_widget(50) + 100);
    EXPECT_NEAR(line->value_line().x1(), want, 1e-9);
    EXPECT_EQ(line->value_line().x2(), line->value_line().x1());
    EXPECT_EQ(x_range(chart.view), QPointF(0, 100)) << "the drag must not zoom";
}

TEST(chart_interaction, rubber_band_zooms_and_undo_restores)
{
    shown_chart chart;
    chart.add_line();
    auto* zoom = chart.view.zoom_tool();
    const double pixel = 100.0 / chart.view.axis_x()->plot_rect().width();

    for (auto undo : {QKeyCombination(Qt::Key_Backspace), QKeyCombination(Qt::ControlModifier, Qt::Key_Z)}) {
        drag(chart.view.viewport(), Qt::LeftButton, chart.pixel(20, 0.5), chart.pixel(60, -0.5));
        EXPECT_NEAR(chart.view.axis_x()->min(), 20, pixel);
        EXPECT_NEAR(chart.view.axis_x()->max(), 60, pixel);
        EXPECT_NEAR(chart.view.axis_y()->min(), -0.5, 0.01);
        EXPECT_NEAR(chart.view.axis_y()->max(), 0.5, 0.01);
        ASSERT_TRUE(zoom->is_undo_possible());

        QTest::keyClick(&chart.view, undo.key(), undo.keyboardModifiers());
        EXPECT_EQ(x_range(chart.view), QPointF(0, 100));
        EXPECT_EQ(chart.view.axis_y()->min(), -1);
        EXPECT_EQ(chart.view.axis_y()->max(), 1);
        EXPECT_FALSE(zoom->is_undo_possible());
    }
}

TEST(chart_interaction, press_and_release_at_one_spot_is_a_click)
{
    shown_chart chart;
    const QPoint at = chart.pixel(40, 0);
    drag(chart.view.viewport(), Qt::LeftButton, at, at + QPoint(1, -1));
    EXPECT_EQ(x_range(chart.view), QPointF(0, 100));
    EXPECT_FALSE(chart.view.zoom_tool()->is_undo_possible());
}

// From 40..60 inside 0..100, thirty notches back stop at the boundaries. After zooming in, a
// middle-button drag far past either edge pins min to 0 or max to 100 without changing the width.
// A non-interactive chart ignores the wheel.
TEST(chart_interaction, gestures_never_leave_the_boundaries)
{
    shown_chart chart;
    chart.view.axis_x()->set_boundaries(0, 100, axis::as_given);
    chart.view.axis_x()->set_range(40, 60, axis::as_given, true);
    auto* viewport = chart.view.viewport();

    wheel(viewport, chart.pixel(45, 0), -30);
    EXPECT_EQ(x_range(chart.view), QPointF(0, 100));

    wheel(viewport, chart.pixel(90, 0), 8);
    const double width = chart.view.axis_x()->range();
    EXPECT_LT(width, 60);
    drag(viewport, Qt::MiddleButton, chart.pixel(10, 0), chart.pixel(100, 0) + QPoint(300, 0));
    EXPECT_EQ(chart.view.axis_x()->min(), 0);
    EXPECT_NEAR(chart.view.axis_x()->range(), width, 1e-9);
    drag(viewport, Qt::MiddleButton, chart.pixel(60, 0), chart.pixel(0, 0) - QPoint(300, 0));
    EXPECT_EQ(chart.view.axis_x()->max(), 100);
    EXPECT_NEAR(chart.view.axis_x()->range(), width, 1e-9);

    chart.view.set_interactive(false);
    wheel(viewport, chart.pixel(50, 0), 5);
    EXPECT_NEAR(chart.view.axis_x()->range(), width, 1e-9);
}

// Records the order in which fit_all asks for each axis to be fitted.
struct recording_widget : chart::widget
{
    using widget::widget;
    void fit_axis(axis* a) override
    {
        fitted.push_back(a);
        widget::fit_axis(a);
    }
    std::vector<axis*> fitted;
};

// The fixed axis, built with true as its second argument, is skipped even though a curve lies on
// it. The further axis, which has no curve, is still fitted. With x bounded to 0..7, only the
// points at x 0, 2, 4 and 6 (5, -2, 7, 1) count for y, hence -2..7.
TEST(chart_interaction, fit_all_fits_every_axis_to_its_curves)
{
    recording_widget view(nullptr, new chart::axis_horz, new chart::axis_vert);
    view.resize(600, 400);
    auto* further = new chart::axis_vert;
    view.add(further);
    struct fixed_axis : chart::axis_vert
    {
        fixed_axis() : axis_vert(0, true) {}
    };
    auto* fixed = new fixed_axis;
    fixed->set_range(-60, 0, axis::as_given, true);
    view.add(fixed);

    const std::vector<double> ys{5, -2, 7, 1, 30, -40};
    auto* curve = new chart::series::xy::line(view.axis_x(), view.axis_y(), Qt::red);
    curve->set_y(ys.data(), int(ys.size()), 2.0); // x 0 .. 10
    view.add(curve);
    auto* on_fixed = new chart::series::xy::line(view.axis_x(), fixed, Qt::blue);
    on_fixed->set_y(ys.data(), int(ys.size()), 2.0);
    view.add(on_fixed);
    view.axis_x()->set_boundaries(0, 7, axis::as_given);

    view.fit_all();
    EXPECT_EQ(view.fitted, (std::vector<axis*>{view.axis_x(), view.axis_y(), further}));
    EXPECT_EQ(x_range(view), QPointF(0, 7));
    EXPECT_EQ(view.axis_y()->min(), -2);
    EXPECT_EQ(view.axis_y()->max(), 7);
    EXPECT_EQ(fixed->min(), -60);
    EXPECT_EQ(fixed->max(), 0);
}

// Records the positions given to draw and add_point, and completes after the second point.
struct placed_tool : chart::instrument::instrument
{
    using instrument::instrument;
    void draw(const QPointF& p) override { draws.push_back(p); }
    void add_point(const QPointF& p) override
    {
        clicks.push_back(p);
        if (clicks.size() == 2)
            complete();
    }
    std::vector<QPointF> draws, clicks;
};

// Placing mode feeds hover positions to draw and clicks to add_point, both in axis units; a drag
// is neither a click nor a zoom. The second click completes the instrument and returns to normal
// mode. Placing again with nothing incomplete falls back to normal, so the same drag then zooms.
TEST(chart_interaction, placing_feeds_the_newest_instrument_until_it_is_complete)
{
    shown_chart chart;
    auto* tool = new placed_tool(chart.add_line());
    chart.view.add(tool);
    chart.view.set_tool_mode(chart::widget::tool_placing);
    auto* viewport = chart.view.viewport();
    const double pixel = 100.0 / chart.view.axis_x()->plot_rect().width();

    QTest::mouseMove(viewport, chart.pixel(30, 0.5));
    ASSERT_FALSE(tool->draws.empty());
    EXPECT_NEAR(tool->draws.back().x(), 30, pixel);
    EXPECT_NEAR(tool->draws.back().y(), 0.5, 0.01);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, chart.pixel(30, 0));
    drag(viewport, Qt::LeftButton, chart.pixel(40, 0), chart.pixel(50, 0));
    EXPECT_EQ(tool->clicks.size(), 1u) << "a drag is no click";
    EXPECT_EQ(chart.view.tool_mode(), chart::widget::tool_placing);
    EXPECT_EQ(x_range(chart.view), QPointF(0, 100)) << "placing never zooms";

    QTest::mouseClick(viewport, Qt::LeftButton, {}, chart.pixel(70, 0));
    ASSERT_EQ(tool->clicks.size(), 2u);
    EXPECT_NEAR(tool->clicks.back().x(), 70, pixel);
    EXPECT_EQ(chart.view.tool_mode(), chart::widget::tool_normal);

    chart.view.set_tool_mode(chart::widget::tool_placing);
    drag(viewport, Qt::LeftButton, chart.pixel(20, 0.5), chart.pixel(60, -0.5));
    EXPECT_EQ(chart.view.tool_mode(), chart::widget::tool_normal) << "nothing left to place";
    EXPECT_NEAR(chart.view.axis_x()->max(), 60, pixel);
}

} // namespace
