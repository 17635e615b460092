/*
 * Checks user_chart, which keeps one curve per channel id beside a fixed "User data" curve.
 * set_channels takes frames and an x step. It reuses a curve while its id keeps coming, drops ids
 * below 0 and empty frames, and removes curves whose id no longer comes. It names curves from
 * name, unit or id and sets the x boundaries from sample count times step. Further tests cover how
 * the view is kept or refitted, set_data on the data curve, and the message label that overlays
 * the chart.
 */
#include "gui/chart/axis_y.h"
#include "gui/chart/series.h"
#include "gui/revscope/channel_frame.h"
#include "gui/revscope/user_chart.h"

#include "chart/axis_horz.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <vector>

using varn::gui::revscope::channel_frame;
using varn::gui::revscope::user_chart;

namespace {

// Builds a channel frame whose name and unit are empty unless given; the default colour is used
// when none is passed.
channel_frame frame(int id, QList<double> samples, const QString& name = {}, const QString& unit = {},
                    int color = 0x3070d0)
{
    channel_frame f;
    f.id = id;
    f.name = name;
    f.unit = unit;
    f.color = color;
    f.samples = std::move(samples);
    return f;
}

// The channel curves of the chart (every curve but the data curve), in curve order.
QList<varn::gui::chart::series*> channel_curves(const user_chart& c)
{
    QList<varn::gui::chart::series*> l;
    for (int i = 0; i < c.series_count(); ++i)
        if (c.series_at(i) != c.data_series())
            l << c.series_at(i);
    return l;
}

QLabel* message(const user_chart& c)
{
    // The message label is found among direct children by the colour in its style sheet.
    for (QLabel* l : c.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->styleSheet().contains(QStringLiteral("#d08020")))
            return l;
    return nullptr;
}

TEST(user_chart, one_curve_per_id_kept_while_the_id_comes)
{
    user_chart c;
    c.resize(600, 400);
    EXPECT_EQ(c.data_series()->name(), QStringLiteral("User data"));
    // The frames show the naming rules: a name alone when there is no unit, "Channel id" when
    // there is no name, and " [unit]" appended. With step 0.5 the third sample sits at x = 2 × 0.5
    // = 1.0, which is also the upper boundary.
    c.set_channels({frame(0, {1, 2, 3}, QStringLiteral("X")), frame(1, {4, 5, 6}, {}, QStringLiteral("mm")),
                    frame(2, {7, 8, 9}, QStringLiteral("Z"), QStringLiteral("um"), 0xff0000)},
                   0.5);
    const auto first = channel_curves(c);
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[0]->name(), QStringLiteral("X"));
    EXPECT_EQ(first[1]->name(), QStringLiteral("Channel 1 [mm]"));
    EXPECT_EQ(first[2]->name(), QStringLiteral("Z [um]"));
    EXPECT_EQ(first[2]->color(), QColor(255, 0, 0));
    EXPECT_EQ(first[1]->at(2), QPointF(1.0, 6.0));
    EXPECT_EQ(c.axis_x()->upper_boundary(), 1.0);

    // The spy counts data changes on the reused Z curve across the next call.
    QSignalSpy z_changed(first[2], &varn::gui::chart::series::data_changed);
    // id 1 goes; an id below 0 or without samples is not shown.
    c.set_channels({frame(0, {1, 1}), frame(2, {2, 2, 2, 2}), frame(-1, {5}), frame(3, {})}, 1.0);
    const auto second = channel_curves(c);
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(second[1], first[2]);
    EXPECT_EQ(second[0]->name(), QStringLiteral("Channel 0")) << "the name follows every call";
    EXPECT_EQ(z_changed.count(), 1);
    EXPECT_EQ(c.axis_x()->upper_boundary(), 3.0);

    // A new id gets a new curve, and the ids no longer sent lose theirs.
    c.set_channels({frame(3, {1, 2}, {}, QStringLiteral("mm"))}, 1.0);
    ASSERT_EQ(channel_curves(c).size(), 1);
    EXPECT_EQ(channel_curves(c)[0]->name(), QStringLiteral("Channel 3 [mm]"));

    // None shown: every channel curve goes, the x boundaries return to 0 … 1
    // and a message stays.
    c.set_message(QStringLiteral("waiting for the tacho"));
    // With no channels, the curves go and x returns to 0 … 1, but an earlier message stays.
    c.set_channels({}, 1.0);
    EXPECT_TRUE(channel_curves(c).isEmpty());
    EXPECT_EQ(c.axis_x()->lower_boundary(), 0.0);
    EXPECT_EQ(c.axis_x()->upper_boundary(), 1.0);
    EXPECT_EQ(message(c)->text(), QStringLiteral("waiting for the tacho"));
    // Showing any channel hides the message.
    c.set_channels({frame(0, {1, 2})}, 1.0);
    EXPECT_TRUE(message(c)->isHidden());
}

TEST(user_chart, preserve_view_keeps_zoom_and_hidden_curves)
{
    user_chart c;
    c.resize(600, 400);
    c.set_preserve_view(true);
    // Five samples at step 1 fit x to 0 … 4.
    c.set_channels({frame(0, {0, 10, 0, 10, 0}), frame(1, {1, 2, 3, 4, 5})}, 1.0);
    // The first update fits.
    EXPECT_DOUBLE_EQ(c.axis_x()->min(), 0.0);
    EXPECT_DOUBLE_EQ(c.axis_x()->max(), 4.0);

    // The user zooms (the framework pads a y range by a few pixels).
    c.axis_x()->set_range(1.0, 2.5, 0, false);
    c.axis_y_at(0)->set_range(-3.0, 3.0, 0, false);
    // The y range is read back after the framework has padded it.
    const double y0 = c.axis_y_at(0)->min(), y1 = c.axis_y_at(0)->max();
    channel_curves(c)[1]->set_visible(false);
    // Many updates: the view neither creeps nor refits.
    for (int i = 0; i < 5; ++i)
        c.set_channels({frame(0, {5, 6, 7, 8, 9, 10, 11}), frame(1, {1})}, 1.0);
    EXPECT_EQ(c.axis_x()->min(), 1.0);
    EXPECT_EQ(c.axis_x()->max(), 2.5);
    EXPECT_EQ(c.axis_y_at(0)->min(), y0);
    EXPECT_EQ(c.axis_y_at(0)->max(), y1);

    // Channel 1 goes away and comes back hidden, as the user left it.
    c.set_channels({frame(0, {1, 2})}, 1.0);
    // Clearing the data keeps the preserved view too.
    c.clear_data();
    EXPECT_EQ(c.axis_x()->min(), 1.0);
    EXPECT_EQ(c.axis_y_at(0)->max(), y1);
    // Id 1 returns hidden: the visibility is remembered by id while the curve is gone.
    c.set_channels({frame(0, {1, 2, 3}), frame(1, {1, 2, 3})}, 1.0);
    ASSERT_EQ(channel_curves(c).size(), 2);
    EXPECT_TRUE(channel_curves(c)[0]->isVisible());
    EXPECT_FALSE(channel_curves(c)[1]->isVisible());
    EXPECT_EQ(c.axis_y_at(0)->min(), y0);

    // Fitting with a preserved view adds a margin, and widens a flat curve.
    c.set_channels({frame(0, {2.0, 2.0, 2.0})}, 1.0);
    c.fit_all();
    EXPECT_EQ(c.axis_y_at(0)->min(), 1.5 - 1e-9);
    EXPECT_EQ(c.axis_y_at(0)->max(), 2.5 + 1e-9);
    EXPECT_EQ(c.axis_x()->min(), 0.0);
    EXPECT_EQ(c.axis_x()->max(), 2.0);
}

TEST(user_chart, without_preserve_view_every_update_refits)
{
    user_chart c;
    c.resize(600, 400);
    c.set_channels({frame(0, {0, 1, 2})}, 1.0);
    // This zoom is discarded by the next update.
    c.axis_x()->set_range(0.5, 1.0, 0, false);
    // Four samples at step 2 refit x to 0 … 6; y must come out just beyond -4 … 8.
    c.set_channels({frame(0, {-4, 8, 1, 1})}, 2.0);
    EXPECT_EQ(c.axis_x()->min(), 0.0);
    EXPECT_EQ(c.axis_x()->max(), 6.0);
    // The framework's fit, with its few pixels of padding.
    EXPECT_LT(c.axis_y_at(0)->min(), -4.0);
    EXPECT_GT(c.axis_y_at(0)->min(), -4.5);
    EXPECT_GT(c.axis_y_at(0)->max(), 8.0);
    EXPECT_LT(c.axis_y_at(0)->max(), 8.5);
}

TEST(user_chart, set_data_on_the_data_curve)
{
    user_chart c;
    c.resize(600, 400);
    c.set_channels({frame(4, {1, 2})}, 1.0);
    c.set_message(QStringLiteral("note"));
    const std::vector<double> values{3, 1, 4, 1, 5};
    // Even with 0.0 passed as the step, the points land at x = index: the fifth value, 5, sits at
    // (4, 5).
    c.set_data(values, 0.0);
    EXPECT_TRUE(message(c)->isHidden());
    ASSERT_EQ(c.data_series()->size(), 5);
    EXPECT_EQ(c.data_series()->at(4), QPointF(4.0, 5.0));
    EXPECT_EQ(c.axis_x()->lower_boundary(), 0.0);
    EXPECT_EQ(c.axis_x()->upper_boundary(), 4.0);
    // set_data leaves the channel curves in place and hides the message.
    EXPECT_EQ(channel_curves(c).size(), 1) << "channel curves stay";

    // One value spans one step.
    c.set_data(values.data(), 1, 0.25);
    EXPECT_EQ(c.axis_x()->upper_boundary(), 0.25);

    c.set_message(QStringLiteral("note"));
    // A null pointer with a count of 5 empties the data curve, removes the channel curves, hides
    // the message and resets the boundary to 1.
    c.set_data(nullptr, 5, 1.0);
    EXPECT_TRUE(c.data_series()->empty());
    EXPECT_TRUE(channel_curves(c).isEmpty());
    EXPECT_TRUE(message(c)->isHidden());
    EXPECT_EQ(c.axis_x()->upper_boundary(), 1.0);
}

TEST(user_chart, the_message_overlay_keeps_its_place)
{
    user_chart c;
    // The chart is 150 wide, so the 200-px label sits at x = (150 − 200) / 2 = −25 and y = (300 −
    // 90) / 2 = 105.
    c.resize(150, 300);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    c.set_message(QStringLiteral("No tachometer pulses found"));
    QLabel* label = message(c);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(label->geometry(), QRect(-25, 105, 200, 90)) << "narrow: 200 px, centred, partly outside";
    // At 1000 × 100 the label widens to 520 and sits at x = (1000 − 520) / 2 = 240 and y = 20. The
    // check waits up to 10 s for the new layout.
    c.resize(1000, 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->geometry() == QRect(240, 20, 520, 90); }, 10000))
        << label->geometry().x() << "," << label->geometry().y() << " " << label->width();
    // An empty message hides the label.
    c.set_message(QString());
    EXPECT_FALSE(label->isVisible());
}

TEST(user_chart, dropped_channels_make_no_curve)
{
    user_chart c;
    // A null channel makes no curve, so only the data curve stays.
    EXPECT_EQ(c.create_series(nullptr), nullptr);
    EXPECT_EQ(c.series_count(), 1);
}

} // namespace
