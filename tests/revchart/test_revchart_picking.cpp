/*
 * Exercises level picking on the revolution chart. begin_level_picking takes a setting name and a
 * curve index. While a pick runs, the cursor is a cross and a preview line sits in the scene,
 * shown only over that curve's y axis. A click there emits level_picked with the name and value
 * and ends the pick. Escape, a right click, cancel_level_picking and a vanished axis end it with
 * level_picking_cancelled. The chart sits in a key_sink window so Escapes passed on can be
 * counted, and probed_chart exposes the release position the chart framework records. A last test
 * checks the drawn line in a screenshot.
 */
#include "revchart_fixtures.h"

#include "support/screenshot.h"
#include "support/signals.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/series.h"

#include <QtCore/QDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsLineItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace varn;
using namespace varn::test;

namespace {

// The chart as its panel holds it, with a look at what reaches the chart
// framework: the release position it records, and keys that pass through
// it to the parent.
struct probed_chart : gui::revscope::chart
{
    using chart::chart;
    // Reads the base's _release_pos, which stays unchanged while picking swallows releases.
    QPoint framework_release() const { return _release_pos; }
};

struct key_sink : QWidget
{
    // Counts each Escape that reaches the window, then lets QWidget handle it as usual.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QWidget::keyPressEvent(event);
    }
    int escapes = 0;
};

// A shown chart with two curves of one device on one y axis over -2 … 2.
struct picking : ::testing::Test
{
    void SetUp() override
    {
        // The chart is laid out inside the key_sink, so keys the chart does not take travel up to
        // it.
        window.resize(800, 500);
        (new QVBoxLayout(&window))->addWidget(&c);
        c.set_time(0.1);
        c.add_ad(rig->input(0));
        c.add_ad(rig->input(1));
        rig->feed({sine(100, 1000.0, 10.0, 1.5), sine(100, 1000.0, 30.0, 0.5)});
        c.axis_y_at(0)->set_range(-2.0, 2.0, 0, false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    gui::chart::axis_y* axis() const { return c.axis_y_at(0); }
    // Viewport points: on the plot, and below every vertical axis (in the
    // time axis's label strip).
    QPoint inside(double fraction = 0.25) const
    {
        const QRectF r = axis()->plot_rect();
        // A fraction of 0.25 is a quarter of the plot height down from its top, which on -2 … 2 is
        // 2 − 0.25 × 4 = 1.
        return QPointF(r.center().x(), r.top() + fraction * r.height()).toPoint();
    }
    QPoint outside() const { return QPoint(inside().x(), int(axis()->boundingRect().bottom()) + 6); }

    void move(QPoint p)
    {
        // A move with no button held, sent synchronously, so the preview and tooltip have updated
        // by the time this returns.
        QMouseEvent e(QEvent::MouseMove, p, c.viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(c.viewport(), &e);
    }
    void click(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(c.viewport(), b, {}, p);
        QTest::mouseRelease(c.viewport(), b, {}, p);
    }
    QGraphicsLineItem* preview() const
    {
        // The preview is told apart from other line items by its z value of 1,000,000.
        for (QGraphicsItem* item : c.scene()->items())
            if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item); line && line->zValue() == 1'000'000)
                return line;
        return nullptr;
    }
    // Picking is detected by the chart's own cross cursor.
    bool is_picking() const { return c.testAttribute(Qt::WA_SetCursor) && c.cursor().shape() == Qt::CrossCursor; }

    std::unique_ptr<device_rig> rig = named_rig(QStringLiteral("pick"), 2, 1000.0);
    key_sink window;
    probed_chart c;
};

TEST_F(picking, begins_only_on_a_curve_with_an_axis)
{
    // Index 2 is past the two curves and -1 names none, so both requests are refused and nothing
    // is set up.
    EXPECT_FALSE(c.begin_level_picking(QStringLiteral("triggering_threshold"), 2));
    EXPECT_FALSE(c.begin_level_picking(QStringLiteral("triggering_threshold"), -1));
    EXPECT_FALSE(is_picking());
    EXPECT_EQ(preview(), nullptr);

    ASSERT_TRUE(c.begin_level_picking(QStringLiteral("triggering_threshold"), 1));
    EXPECT_TRUE(is_picking());
    ASSERT_NE(preview(), nullptr);
    // The preview exists as soon as picking starts but stays hidden until the mouse is over the
    // axis.
    EXPECT_FALSE(preview()->isVisible());
    const QPen pen = preview()->pen();
    EXPECT_EQ(pen.color(), QColor(255, 215, 0));
    EXPECT_EQ(pen.widthF(), 1.5);
    EXPECT_EQ(pen.style(), Qt::DashLine);

    // A refused request leaves the pick in progress alone.
    QSignalSpy cancelled(&c, &gui::revscope::chart::level_picking_cancelled);
    QSignalSpy picked(&c, &gui::revscope::chart::level_picked);
    // Index 9 is refused, and the click below still picks for triggering_threshold, the request
    // already running.
    EXPECT_FALSE(c.begin_level_picking(QStringLiteral("angular_threshold_maximum"), 9));
    EXPECT_TRUE(is_picking());
    click(inside());
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), QStringLiteral("triggering_threshold"));
    EXPECT_EQ(cancelled.count(), 0);
}

TEST_F(picking, the_preview_follows_the_mouse_on_the_axis_and_a_click_there_picks)
{
    QSignalSpy picked(&c, &gui::revscope::chart::level_picked);
    QSignalSpy cancelled(&c, &gui::revscope::chart::level_picking_cancelled);
    ASSERT_TRUE(c.begin_level_picking(QStringLiteral("angular_threshold_minimum"), 0));

    const QPoint p = inside(0.25);
    move(p);
    ASSERT_NE(preview(), nullptr);
    EXPECT_TRUE(preview()->isVisible());
    const QPointF scene = c.mapToScene(p);
    const double value = axis()->map_from_widget(scene.y());
    EXPECT_NEAR(value, 1.0, 0.05) << "a quarter down from the top of -2 … 2";
    // The tooltip shows the value with ten significant digits.
    EXPECT_EQ(c.toolTip(), QString::number(value, 'g', 10));
    // The line sits at the mouse's scene height and spans the axis's bounding rect from left to
    // right.
    EXPECT_EQ(preview()->line().y1(), scene.y());
    EXPECT_EQ(preview()->line().x1(), axis()->boundingRect().left());
    EXPECT_EQ(preview()->line().x2(), axis()->boundingRect().right());

    move(outside());
    EXPECT_FALSE(preview()->isVisible());
    EXPECT_TRUE(c.toolTip().isEmpty());

    // Outside the axis a click keeps picking, and its release is swallowed.
    const QPoint before = c.framework_release();
    click(outside());
    EXPECT_TRUE(is_picking());
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(c.framework_release(), before);

    click(p);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), QStringLiteral("angular_threshold_minimum"));
    // The picked value equals exactly the one the preview showed at this point.
    EXPECT_EQ(picked.at(0).at(1).toDouble(), value);
    EXPECT_EQ(c.framework_release(), before) << "the release of the picking click never reaches the framework";
    EXPECT_FALSE(is_picking());
    EXPECT_EQ(preview(), nullptr);
    EXPECT_TRUE(c.toolTip().isEmpty());
    EXPECT_EQ(cancelled.count(), 0);

    // Picking over, clicks are the framework's again.
    click(p + QPoint(3, 0));
    // Three pixels off the picking point, this release is recorded by the framework again.
    EXPECT_EQ(c.framework_release(), p + QPoint(3, 0));
}

TEST_F(picking, escape_right_click_and_a_vanished_axis_cancel_once)
{
    QSignalSpy cancelled(&c, &gui::revscope::chart::level_picking_cancelled);
    c.setFocus();

    // Not picking: Escape is the framework's, which passes it on.
    QTest::keyClick(&c, Qt::Key_Escape);
    EXPECT_EQ(window.escapes, 1);
    c.cancel_level_picking();
    // Cancelling when no pick is running emits nothing.
    EXPECT_EQ(cancelled.count(), 0);

    ASSERT_TRUE(c.begin_level_picking(QStringLiteral("triggering_threshold"), 0));
    QTest::keyClick(&c, Qt::Key_Escape);
    QTest::keyClick(&c, Qt::Key_Escape);
    // Only the first Escape cancels; the second finds no pick and goes up to the window.
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(window.escapes, 2) << "the second Escape is the framework's again";
    EXPECT_FALSE(is_picking());

    ASSERT_TRUE(c.begin_level_picking(QStringLiteral("triggering_threshold"), 0));
    click(inside(), Qt::RightButton);
    EXPECT_EQ(cancelled.count(), 2);
    EXPECT_FALSE(is_picking());

    // A new pick drops the old one silently; cancelling it signals.
    ASSERT_TRUE(c.begin_level_picking(QStringLiteral("triggering_threshold"), 0));
    ASSERT_TRUE(c.begin_level_picking(QStringLiteral("triggering_threshold_maximum"), 1));
    // The second begin replaced the first without a cancel signal, so the count is still 2.
    EXPECT_EQ(cancelled.count(), 2);
    c.cancel_level_picking();
    EXPECT_EQ(cancelled.count(), 3);

    // The curve goes with its axis (individual axes): the next move cancels.
    c.set_individual_axes_y_mode(true);
    // Individual axes give each of the two curves its own y axis.
    ASSERT_EQ(c.axes_y_count(), 2);
    ASSERT_TRUE(c.begin_level_picking(QStringLiteral("triggering_threshold"), 1));
    c.remove_ad(rig->input(1));
    ASSERT_EQ(c.series_count(), 1);
    QSignalSpy picked(&c, &gui::revscope::chart::level_picked);
    // inside() now falls on axis 0, the remaining curve's axis; the click neither picks nor
    // cancels.
    click(inside());
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(cancelled.count(), 3);
    move(inside());
    EXPECT_EQ(cancelled.count(), 4);
    EXPECT_FALSE(is_picking());
}

// Level picking on the tacho curve in a real window: the dashed preview line
// spans the axis at the mouse height.
TEST(revchart_screenshot, a_picked_level_shows_as_a_dashed_line_across_the_axis)
{
    auto rig = named_rig(QStringLiteral("tacho"), 1, 1000.0);
    probed_chart c;
    c.resize(800, 500);
    c.set_time(0.1);
    c.add_ad(rig->input(0));
    rig->input(0)->set_color(0x00c8ff);
    // A 0.2 baseline with three-sample pulses of 4.5 starting at samples 0, 25, 50 and 75.
    std::vector<double> pulses(100, 0.2);
    for (size_t i = 0; i < 100; i += 25)
        pulses[i] = pulses[i + 1] = pulses[i + 2] = 4.5;
    rig->feed(pulses);
    // On -1 … 5 the picked level of 2.5 lies between the baseline and the pulse tops.
    c.axis_y_at(0)->set_range(-1.0, 5.0, 0, false);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));

    ASSERT_TRUE(c.begin_level_picking(QStringLiteral("triggering_threshold"), 0));
    const QRectF plot = c.axis_y_at(0)->plot_rect();
    const double level_y = c.axis_y_at(0)->map_to_widget(2.5);
    const QPoint p(int(plot.center().x()), int(std::lround(level_y)));
    QMouseEvent e(QEvent::MouseMove, p, c.viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(c.viewport(), &e);
    EXPECT_NEAR(c.toolTip().toDouble(), 2.5, 0.05);

    const QColor gold(255, 215, 0);
    QImage image;
    const QPoint origin = c.viewport()->mapTo(&c, QPoint(0, 0));
    const int row = origin.y() + p.y();
    // The share of plot columns, 5 px in from each edge, where any of the three rows around the
    // line matches gold by like.
    auto gold_share = [&] {
        int gold_pixels = 0, count = 0;
        for (int x = origin.x() + int(plot.left()) + 5; x < origin.x() + int(plot.right()) - 5; ++x, ++count)
            for (int dy = -1; dy <= 1; ++dy)
                if (like(image.pixel(x, row + dy), gold)) {
                    ++gold_pixels;
                    break;
                }
        return double(gold_pixels) / count;
    };
    // Screenshots are retaken for up to 20 s until the share lies between 0.4 and 0.9. A solid
    // line would exceed that range.
    const bool drawn = QTest::qWaitFor(
        [&] {
            image = screenshot(c);
            // Dashed: about two thirds of the row are gold, not all of it.
            const double share = gold_share();
            return share > 0.4 && share < 0.9;
        },
        20000);
    // The last screenshot is saved beside the test binary, named by platform, whether or not the
    // line was found.
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("revchart_picking_%1.png").arg(QGuiApplication::platformName()));
    image.save(file);
    ASSERT_TRUE(drawn) << "gold share " << gold_share() << ", see " << file.toStdString();
    // Nothing gold away from the line.
    const int away = origin.y() + int(c.axis_y_at(0)->map_to_widget(1.0));
    int stray = 0;
    for (int x = origin.x() + int(plot.left()); x < origin.x() + int(plot.right()); ++x)
        stray += like(image.pixel(x, away), gold) ? 1 : 0;
    EXPECT_EQ(stray, 0);
}

} // namespace
