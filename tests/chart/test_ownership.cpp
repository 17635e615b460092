/*
 * Checks who deletes what. The widget deletes every axis, curve, instrument and primitive it still
 * lists when it is destroyed. A curve deleted or removed beforehand leaves its lists, and deleting
 * a curve detaches the primitives of its instruments. The last test types into the axis value
 * editor.
 */
#include "fixtures.h"

#include "chart/editor/label.h"
#include "chart/instrument/instrument.h"
#include "chart/instrument/line.h"
#include "chart/zooming_tool.h"

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace {

using chart::axis;
using chart_test::shown_chart;

// Each QPointer turns null when its object is deleted, which shows what the widget's destruction
// took with it.
TEST(chart_ownership, widget_deletes_what_it_still_lists)
{
    auto view = std::make_unique<chart::widget>(nullptr, new chart::axis_horz, new chart::axis_vert);
    QPointer<axis> own_x = view->axis_x();
    auto* vertical = new chart::axis_vert;
    QPointer<axis> further = vertical;
    view->add(vertical);
    QPointer<chart::series::xy::line> curve = new chart::series::xy::line(view->axis_x(), vertical, Qt::red);
    view->add(curve.data());
    QPointer<chart::instrument::instrument> tool = new chart::instrument::instrument(curve);
    QPointer<chart::instrument::primitive::line> cursor = new chart::instrument::primitive::line(curve);
    tool->add(cursor, true);
    view->add(tool.data());

    auto* elsewhere = new chart::series::xy::line(view->axis_x(), view->axis_y(), Qt::blue);
    view->add(elsewhere);
    // Deleting a listed curve directly drops it from the widget, leaving only the first curve.
    delete elsewhere;
    EXPECT_EQ(view->curves().size(), 1);

    auto* handed_back = new chart::series::xy::line(view->axis_x(), view->axis_y(), Qt::blue);
    view->add(handed_back);
    // A removed curve leaves the scene and is not deleted by the widget, so it is deleted here
    // after the widget is gone.
    view->remove(handed_back);
    EXPECT_EQ(handed_back->scene(), nullptr);

    view.reset();
    EXPECT_TRUE(own_x.isNull());
    EXPECT_TRUE(further.isNull());
    EXPECT_TRUE(curve.isNull());
    EXPECT_TRUE(tool.isNull());
    EXPECT_TRUE(cursor.isNull());
    delete handed_back;
}

// After the curve is deleted, the primitive stays listed by its instrument but loses its series
// and its scene. The chart no longer lists the curve.
TEST(chart_ownership, a_deleted_curve_lets_the_primitives_of_its_instruments_go)
{
    shown_chart chart;
    auto* curve = chart.add_line();
    chart::instrument::instrument tool(curve);
    auto* cursor = new chart::instrument::primitive::line(curve);
    tool.add(cursor, true);
    delete curve;
    ASSERT_EQ(tool.primitives().size(), 1);
    EXPECT_EQ(cursor->parent_series(), nullptr);
    EXPECT_EQ(cursor->scene(), nullptr);
    EXPECT_TRUE(chart.view.curves().isEmpty());
}

// Escape discards the typed 250 and sends no signal. Return applies it as the new maximum with
// exactly one signal and leaves min at 0. The clicks that open the editor must not start a zoom.
TEST(chart_ownership, value_editor_sets_the_range_on_enter)
{
    shown_chart chart;
    chart.view.activateWindow();
    chart.view.setFocus();
    chart::axis_horz* x = chart.view.axis_x();
    QSignalSpy changed(x, &axis::signal_range_changed);
    // The maximum editor sits at the right end of the strip below the plot.
    const QPoint at(int(x->plot_rect().right()) - 4, int(x->plot_rect().bottom()) + 10);
    auto* viewport = chart.view.viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::keyClicks(&chart.view, "250");
    QTest::keyClick(&chart.view, Qt::Key_Escape);
    EXPECT_EQ(x->max(), 100) << "Escape keeps the range";
    EXPECT_EQ(changed.count(), 0);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::keyClicks(&chart.view, "250");
    QTest::keyClick(&chart.view, Qt::Key_Return);
    EXPECT_EQ(x->min(), 0);
    EXPECT_EQ(x->max(), 250);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(chart.view.zoom_tool()->is_undo_possible()) << "clicks on an editor do not zoom";
}

} // namespace
