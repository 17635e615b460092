/*
 * Checks how the chart's y axis fits its range to the visible curves with a pixel margin, and how
 * it paints a legend of those curves unless the series panel is shown. Also checks the x axis's
 * series panel switch and the button placed on the plot. Each test builds a fresh shown_scope,
 * adds curves through it and reads the axes back from its chart.
 */
#include "gui_fixtures.h"

#include "gui/chart/axis_x.h"
#include "gui/chart/axis_y.h"

#include <QtWidgets/QStyleOptionGraphicsItem>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace {

using varn::test::margin;
using varn::test::shown_scope;
using varn::test::text_recorder;

TEST(gui_axis, fit_takes_the_visible_curves_and_adds_five_pixels_at_each_end)
{
    // Each case gives eight samples, whether the curve is visible, and the extent the fit should
    // find before the margin is added. In the flat case a zero-height extent at 3 becomes
    // 2.5..3.5. In the hidden case the axis falls back to 0..1.
    struct
    {
        const char* what;
        std::vector<double> ys;
        bool visible;
        double lo, hi;
    } cases[] = {
        {"spread", {1, -2, 4, 0, 0, 0, 0, 0}, true, -2, 4},
        {"flat", {3, 3, 3, 3, 3, 3, 3, 3}, true, 2.5, 3.5},
        {"hidden", {3, 3, 3, 3, 3, 3, 3, 3}, false, 0, 1},
    };
    for (const auto& k : cases) {
        shown_scope view;
        // The x range spans exactly the eight sample positions, so fit sees every sample.
        view.chart.axis_x()->set_range(0, 7, ::chart::axis::as_given, true);
        view.add(k.ys)->set_visible(k.visible);
        varn::gui::chart::axis_y* axis = view.chart.axis_y_at(0);
        axis->fit();
        // The fixture gives the value width of the margin for this axis and extent; the test needs
        // it positive and added at both ends.
        const double d = margin(*axis, k.lo, k.hi);
        EXPECT_GT(d, 0.0);
        EXPECT_NEAR(axis->min(), k.lo - d, 1e-12) << k.what;
        EXPECT_NEAR(axis->max(), k.hi + d, 1e-12) << k.what;
    }
}

TEST(gui_axis, legend_lists_the_visible_curves_in_their_colours)
{
    shown_scope view;
    view.add({0}, QStringLiteral("vib"), QStringLiteral("mm/s"))->set_color(Qt::red);
    view.add({0}, QStringLiteral("speed"))->set_color(Qt::green);
    view.add({0}, QStringLiteral("hidden"), QStringLiteral("V"))->set_visible(false);
    varn::gui::chart::axis_y* axis = view.chart.axis_y_at(0);

    // Paints the axis onto a recording device and keeps only the texts drawn in the two curve
    // colours, in draw order. Labels in other colours drop out, and so does the hidden curve's
    // entry.
    auto legend = [&] {
        text_recorder device;
        QPainter painter(&device);
        const QStyleOptionGraphicsItem option;
        axis->paint(&painter, &option, nullptr);
        std::vector<std::pair<QString, QColor>> lines;
        for (const auto& t : device.texts)
            if (t.color == Qt::red || t.color == Qt::green)
                lines.emplace_back(t.text, t.color);
        return lines;
    };
    // A curve with a unit is listed as "name, unit", one without as its bare name, and the hidden
    // curve not at all.
    const std::vector<std::pair<QString, QColor>> expected{{QStringLiteral("vib, mm/s"), Qt::red},
                                                           {QStringLiteral("speed"), Qt::green}};
    EXPECT_EQ(legend(), expected);
    // The series panel shown, the legend goes.
    axis->set_series_visible(true);
    EXPECT_TRUE(legend().empty());
    axis->set_series_visible(false);
    EXPECT_EQ(legend(), expected);
}

TEST(gui_axis, series_panel_button_toggles_the_panel_and_hides_at_the_next_placement)
{
    shown_scope view;
    auto* x = qobject_cast<varn::gui::chart::axis_x*>(view.chart.axis_x());
    ASSERT_NE(x, nullptr);
    QSignalSpy shown(&view.chart, &varn::gui::chart::chart::show_series_panel);
    x->set_series_panel_visible(true);
    // The repeated call with the same value must not emit again, so the spy holds a single signal.
    x->set_series_panel_visible(true);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).at(0).toBool());
    EXPECT_TRUE(x->is_series_panel_visible());

    // Looks the button up anew on each call as the first widget among the axis's child items, or
    // null when there is none.
    auto button = [&] {
        for (QGraphicsItem* child : x->childItems())
            if (child->isWidget())
                return child;
        return static_cast<QGraphicsItem*>(nullptr);
    };
    ASSERT_NE(button(), nullptr);
    EXPECT_TRUE(button()->isVisible());
    // At the top right corner of the plot.
    const QRectF plot = x->plot_rect();
    EXPECT_NEAR(button()->sceneBoundingRect().right(), plot.right() - 1, 1.0);
    EXPECT_NEAR(button()->sceneBoundingRect().top(), plot.top() + 1, 1.0);

    // Hiding the button does not act at once; the resize causes the next placement, and the wait
    // gives the layout time to run.
    x->set_series_panel_button_visible(false);
    EXPECT_TRUE(button()->isVisible());
    view.chart.resize(700, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button()->isVisible(); }, 2000));
}

} // namespace
