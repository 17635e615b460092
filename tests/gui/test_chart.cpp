/*
 * Exercises the chart as a whole: it saves and reloads settings, axes and curve assignment as XML,
 * and emits signals only on a change. It covers the individual-axes mode that gives each curve its
 * own band, x boundaries taken from the curves, and lines snapping to samples. It also covers
 * deleting the only y axis and keys reaching the zoom undo. bands reduces the y axes to their
 * vertical spans, so the sharing of height can be compared as fractions.
 */
#include "gui_fixtures.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/marker/model/values.h"
#include "gui/chart/marker/series.h"
#include "gui/chart/marker/single.h"
#include "gui/chart/model/series.h"

#include "chart/zooming_tool.h"

#include <QtGui/QAction>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using varn::gui::chart::axis_y;
using varn::gui::chart::chart_line;
using varn::gui::chart::series;
using varn::test::shown_scope;

// Returns pos_from and pos_to of each visible y axis in axis order; hidden axes are skipped, so
// the result shows only how the shown ones share the height.
std::vector<std::pair<double, double>> bands(const varn::gui::chart::chart& c)
{
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < c.axes_y_count(); ++i)
        if (c.axis_y_at(i)->isVisible())
            out.emplace_back(c.axis_y_at(i)->pos_from(), c.axis_y_at(i)->pos_to());
    return out;
}

TEST(gui_chart, xml_keeps_switches_axes_and_curve_assignment)
{
    QDomDocument doc;
    QDomElement saved = doc.createElement(QStringLiteral("chart"));
    std::vector<QDomElement> curves;
    std::vector<std::pair<double, double>> ranges;
    shown_scope first;
    for (int i = 0; i < 3; ++i)
        first.add({double(i), 1, 2, 3, 4, 5, 6, 7});
    // The band heights the axes have when a chart of this size loads them:
    // A alone, B as the second of two.
    const double alone = first.chart.axis_y_at(0)->plot_rect().height();
    first.chart.axis_y_at(0)->set_title(QStringLiteral("A"));
    first.chart.add_new_axis_y();
    const double half = first.chart.axis_y_at(1)->plot_rect().height();
    axis_y* b = first.chart.axis_y_at(1);
    b->set_title(QStringLiteral("B"));
    // Passing -1 appends the third curve at the end of B's list; after the reload that curve must
    // sit on axis 1.
    first.chart.series_model()->move_series(first.chart.series_at(2), b, -1);
    first.chart.axis_y_at(0)->set_range(-3, 9, 0, true);
    b->set_range(0.5, 2.5, 0, true);
    first.chart.set_theme(true);
    // Dark theme and updating off are saved, so the reload can show that it restores both onto a
    // chart that starts light.
    first.chart.set_updating(false);
    // The chart element holds the chart's own settings; each curve is saved into an element of its
    // own and is found again later through its id attribute.
    first.chart.save(saved);
    for (int i = 0; i < 3; ++i) {
        curves.push_back(doc.createElement(QStringLiteral("curve")));
        first.chart.series_at(i)->save(curves.back());
    }
    ranges = {{-3, 9}, {0.5, 2.5}};
    // One axis more than the chart has, listing no curve of it.
    QDomElement extra = doc.createElement(QStringLiteral("axis"));
    extra.setAttribute(QStringLiteral("title"), QStringLiteral("C"));
    // Appended to the saved axes element, so the loaded chart must create a third axis, C, that
    // holds no curve.
    saved.firstChildElement(QStringLiteral("axes")).appendChild(extra);
    // A marker whose axis is out of range.
    QDomElement marker = doc.createElement(QStringLiteral("marker"));
    marker.setAttribute(QStringLiteral("type"), QStringLiteral("varn::gui::chart::marker::single"));
    // Index 7 names none of the three axes; the marker is expected to land on the chart's own y
    // axis instead of being dropped.
    marker.setAttribute(QStringLiteral("axis_idx"), 7);
    marker.setAttribute(QStringLiteral("pos"), 2);
    // Inserting before a null node puts the marker at the end of the markers element.
    saved.firstChildElement(QStringLiteral("markers")).insertBefore(marker, QDomNode());

    // The default theme is light only while the second chart is built and is restored right after.
    // A dark theme after the load can therefore only come from the XML.
    varn::gui::chart::chart::is_default_theme_dark = false;
    shown_scope second;
    varn::gui::chart::chart::is_default_theme_dark = true;
    for (int i = 0; i < 3; ++i) {
        second.add({0, 1, 2, 3, 4, 5, 6, 7});
        // Curves are loaded before the chart, so the chart's load can find them by id and put them
        // on their axes.
        second.chart.series_at(i)->load(curves[size_t(i)]);
    }
    ASSERT_FALSE(second.chart.is_dark_theme());
    second.chart.load(saved);

    EXPECT_TRUE(second.chart.is_dark_theme());
    EXPECT_EQ(second.chart.backgroundBrush().color(), QColor(Qt::black));
    EXPECT_FALSE(second.chart.is_updating());
    EXPECT_FALSE(second.chart.series_at(0)->is_updating());
    ASSERT_EQ(second.chart.axes_y_count(), 3);
    EXPECT_EQ(second.chart.axis_y_at(0)->title(), QStringLiteral("A"));
    EXPECT_EQ(second.chart.axis_y_at(1)->title(), QStringLiteral("B"));
    EXPECT_EQ(second.chart.axis_y_at(2)->title(), QStringLiteral("C"));
    for (int i = 0; i < 3; ++i) {
        const int axis = i == 2 ? 1 : 0;
        series* s = second.chart.series_at(QUuid(curves[size_t(i)].attribute(QStringLiteral("id"))));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->axis_y(), second.chart.axis_y_at(axis)) << i;
    }
    EXPECT_EQ(second.chart.axis_y_at(2)->series_count(), 0);
    for (int i = 0; i < 2; ++i) {
        axis_y* a = second.chart.axis_y_at(i);
        const auto [lo, hi] = ranges[size_t(i)];
        // Each range comes back widened by five pixels' worth of value on each side, at the band
        // height the axis had. For A, over 12 units and a 400-pixel band, d = 5 * 12 / 400 = 0.15,
        // which gives -3.15..9.15.
        const double d = 5 * (hi - lo) / (i == 0 ? alone : half);
        EXPECT_NEAR(a->min(), lo - d, 1e-9) << i;
        EXPECT_NEAR(a->max(), hi + d, 1e-9) << i;
    }
    ASSERT_EQ(second.chart.chart_markers_model()->count_markers(), 1);
    varn::gui::chart::marker::single* m = second.chart.chart_markers_model()->marker(0);
    // The marker with the bad index is kept on own_axis_y, so the count stays 1.
    EXPECT_EQ(m->axis(), second.chart.own_axis_y());
    EXPECT_EQ(m->pos(), 2.0);
}

TEST(gui_chart, updating_and_cyclic_announce_only_a_change)
{
    shown_scope view;
    QSignalSpy updating(&view.chart, &varn::gui::chart::chart::updating_changed);
    QSignalSpy cyclic(&view.chart, &varn::gui::chart::chart::cyclic_changed);
    // Two emissions from four calls: 3 would follow from starting false. So both values start
    // true, and only the switch to false and the switch back count; the repeated false emits
    // nothing.
    for (bool v : {true, false, false, true}) {
        view.chart.set_updating(v);
        view.chart.set_cyclic(v);
    }
    EXPECT_EQ(updating.size(), 2);
    EXPECT_EQ(cyclic.size(), 2);
}

TEST(gui_chart, individual_axes_share_the_height_among_the_shown_curves)
{
    shown_scope view;
    for (int i = 0; i < 3; ++i)
        view.add({0, 1, 2, 3, 4, 5, 6, 7});
    view.chart.set_individual_axes_y_mode(true);
    ASSERT_EQ(view.chart.axes_y_count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view.chart.series_at(i)->axis_y(), view.chart.axis_y_at(i));
    using bands_t = std::vector<std::pair<double, double>>;
    // Three curves, each on its own axis, split the height into equal thirds in axis order.
    EXPECT_EQ(bands(view.chart), (bands_t{{0, 1 / 3.0}, {1 / 3.0, 2 / 3.0}, {2 / 3.0, 1}}));

    // Hiding a curve hides its axis, and the two left share the height in halves.
    view.chart.series_at(1)->set_visible(false);
    EXPECT_FALSE(view.chart.axis_y_at(1)->isVisible());
    EXPECT_EQ(bands(view.chart), (bands_t{{0, 0.5}, {0.5, 1}}));

    // A new curve gets an axis of its own; a removed one takes its axis along.
    view.add({0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(view.chart.axes_y_count(), 4);
    // Removing the last channel removes its curve and, in this mode, the axis made for it.
    view.chart.remove_ad(view.channels.back().get());
    EXPECT_EQ(view.chart.axes_y_count(), 3);

    // Leaving with "keep": every axis stays, the one of the hidden curve hidden.
    view.chart.set_individual_axes_y_mode(false);
    EXPECT_EQ(view.chart.axes_y_count(), 3);
    EXPECT_FALSE(view.chart.axis_y_at(1)->isVisible());
    EXPECT_TRUE(view.chart.log_x_action() != nullptr);

    // Under reset, leaving the mode collapses everything onto one axis. The mode is entered again
    // first, so that leaving it runs under the new behaviour.
    view.chart.set_individual_axis_off_behaviour(varn::gui::chart::chart::individual_axis_off_behaviour::reset);
    view.chart.set_individual_axes_y_mode(true);
    view.chart.set_individual_axes_y_mode(false);
    EXPECT_EQ(view.chart.axes_y_count(), 1);
}

TEST(gui_chart, x_boundaries_span_the_curves)
{
    struct
    {
        const char* what;
        std::vector<std::vector<QPointF>> curves;
        bool log;
        double lo, hi;
    } cases[] = {
        {"no curve", {}, false, 0, 100},
        {"no curve, logarithmic", {}, true, 1, 100},
        {"two curves", {{{2, 0}, {8, 0}}, {{5, 0}, {20, 0}}}, false, 2, 20},
        // The first x of a logarithmic axis is usually 0: the second counts.
        {"logarithmic from the second x", {{{0, 0}, {3, 0}, {40, 0}}}, true, 3, 40},
        {"narrower than 1e-9", {{{4, 0}, {4 + 1e-10, 0}}}, false, 0, 100},
    };
    for (const auto& k : cases) {
        shown_scope view;
        for (const auto& points : k.curves) {
            series* s = view.add({});
            s->set_data(points.begin(), points.end(), false);
        }
        view.chart.log_x_action()->setChecked(k.log);
        // Recomputed after the log switch is set, so each case's boundaries follow its axis type.
        view.chart.set_bounds_x();
        EXPECT_DOUBLE_EQ(view.chart.axis_x()->lower_boundary(), k.lo) << k.what;
        EXPECT_DOUBLE_EQ(view.chart.axis_x()->upper_boundary(), k.hi) << k.what;
    }
}

TEST(gui_chart, lines_snap_to_the_nearest_sample_or_stay_within_the_curves)
{
    // The expected snaps 0, 1 and 2 are the x values of the three samples.
    shown_scope view(3);
    view.add({0, 0, 0});
    chart_line line(view.chart.marker_series(), Qt::Vertical);
    // The line gets the nearest sample x from the chart through this connection; snap_to_sample
    // depends on it.
    QObject::connect(&line, &chart_line::get_nearest_x, &view.chart, &varn::test::scope_chart::get_neares_series_x);
    struct
    {
        chart_line::pos_behaviors mode;
        double x, expected;
    } cases[] = {
        {chart_line::snap_to_sample, 0.5, 1},   // halfway: the later sample
        {chart_line::snap_to_sample, 1.4, 1},
        {chart_line::snap_to_sample, -7, 0},
        {chart_line::snap_to_sample, 9, 2},
        {chart_line::clamp_to_range, 25, 2},
        {chart_line::clamp_to_range, -3, 0},
        {chart_line::clamp_to_range, 1.3, 1.3},
    };
    for (const auto& k : cases) {
        line.set_pos_behavior(k.mode);
        line.set_pos(k.x);
        EXPECT_DOUBLE_EQ(line.pos(), k.expected) << k.x;
    }
    // A hidden curve gives nothing to snap to.
    view.chart.series_at(0)->set_visible(false);
    line.set_pos_behavior(chart_line::snap_to_sample);
    line.set_pos(0.3);
    // With the curve hidden the asked position stands unchanged.
    EXPECT_DOUBLE_EQ(line.pos(), 0.3);
}

TEST(gui_chart, deleting_the_only_axis_leaves_its_curves_on_a_new_one)
{
    shown_scope view;
    view.add({0, 1, 2, 3, 4, 5, 6, 7});
    axis_y* only = view.chart.axis_y_at(0);
    // The axis object is deleted directly. The chart must replace it with a new axis holding the
    // curve, and the model keeps its one row. The repaint checks that painting does not touch the
    // deleted axis.
    delete only;
    ASSERT_EQ(view.chart.axes_y_count(), 1);
    EXPECT_NE(view.chart.axis_y_at(0), only);
    EXPECT_EQ(view.chart.series_at(0)->axis_y(), view.chart.axis_y_at(0));
    EXPECT_EQ(view.chart.series_model()->rowCount(), 1);
    view.chart.viewport()->repaint();
}

TEST(gui_chart, keys_the_chart_does_not_take_reach_the_zoom_undo)
{
    shown_scope view;
    view.add({0, 1, 2, 3, 4, 5, 6, 7});
    view.chart.axis_x()->set_range(1, 5, ::chart::axis::as_given, false);
    // push_axes records the 1..5 range. The chart does not take Backspace, so the key must reach
    // the zoom tool, which restores that range.
    view.chart.zoom_tool()->push_axes();
    view.chart.axis_x()->set_range(2, 3, ::chart::axis::as_given, false);
    QTest::keyClick(&view.chart, Qt::Key_Backspace);
    EXPECT_EQ(view.chart.axis_x()->min(), 1.0);
    EXPECT_EQ(view.chart.axis_x()->max(), 5.0);
}

} // namespace
