/*
 * Checks the link between a chart and the devices behind its curves. Blocks arrive off the GUI
 * thread while a curve of their device is on the chart and stop once the last one goes. The device
 * lock holds deliveries back, the last block before a stop reaches the curve, and every removal
 * road updates the chart's per-device list. delivery_log counts deliveries per device through the
 * chart's on_block hook, under a mutex because the hook and the test's reads run on different
 * threads.
 */
#include "gui_fixtures.h"

#include "support/device_rig.h"

#include "gui/chart/model/series.h"

#include "hw/generator.h"

#include "core/device_lock.h"

#include <QtCore/QJsonObject>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace {

using varn::test::scope_chart;

// Counts each device's deliveries to a chart, and whether one ever ran on
// the GUI thread.
struct delivery_log
{
    // Replaces the chart's hook with one that points at this log, so the log must outlive the
    // chart.
    void attach(scope_chart& chart)
    {
        chart.on_block = [this](varn::device* d) {
            std::lock_guard lock(mutex);
            ++blocks[d];
            // Once any delivery has run on the GUI thread, the flag stays true.
            on_gui_thread = on_gui_thread || QThread::currentThread() == qApp->thread();
        };
    }
    int count(varn::device* d)
    {
        std::lock_guard lock(mutex);
        // operator[] inserts a zero for a device that has not delivered yet, so asking early reads
        // 0.
        return blocks[d];
    }

    std::mutex mutex;
    std::map<varn::device*, int> blocks;
    bool on_gui_thread = false;
};

void start(varn::hw::generator& gen, int channels)
{
    gen.set_config(QJsonObject{{QStringLiteral("channels"), channels}});
    // Blocks of 0.01 s at 1000 Hz are ten samples each.
    gen.set_data_block(0.01);
    ASSERT_TRUE(gen.start(QStringLiteral("g"), 1000.0));
}

TEST(gui_chart_devices, blocks_reach_the_chart_while_a_curve_of_their_device_is_on_it)
{
    varn::hw::generator first, second;
    start(first, 2);
    start(second, 1);
    varn::device* a = first.varn_device();
    varn::device* b = second.varn_device();
    // The log outlives the chart that writes to it.
    delivery_log log;
    scope_chart chart;
    log.attach(chart);
    chart.add_ad(a->ai(0));
    chart.add_ad(a->ai(1));
    chart.add_ad(b->ai(0));
    // Curves sized to the block: 0.01 s at 1000 Hz.
    EXPECT_EQ(chart.series_at(0)->size(), 10);
    EXPECT_EQ(chart.device_series(a).size(), 2);
    // More than two blocks from each device show that both are connected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(a) > 2 && log.count(b) > 2; }, 10000));
    EXPECT_FALSE(log.on_gui_thread);
    // The curve shows the channel's newest block.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.series_at(0)->at_y(9) != 0.0; }, 5000));

    {
        // Holding the device lock holds its deliveries back.
        const varn::device_lock lock(a);
        const int held = log.count(a);
        const int other = log.count(b);
        // Three more blocks from b show time has passed, while a's count must not move under the
        // lock.
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(b) > other + 3; }, 10000));
        EXPECT_EQ(log.count(a), held);
    }

    chart.remove_ad(a->ai(0));
    EXPECT_EQ(chart.device_series(a).size(), 1);
    int before = log.count(a);
    // With one curve of a still on the chart, a's deliveries go on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(a) > before + 2; }, 10000)) << "one curve left: connected";

    chart.remove_ad(a->ai(1));
    EXPECT_TRUE(chart.device_series(a).isEmpty());
    before = log.count(a);
    const int other = log.count(b);
    // Five more blocks from b give a time to deliver; its count must stay put now that it has no
    // curve.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(b) > other + 5; }, 10000));
    EXPECT_EQ(log.count(a), before) << "no curve left: disconnected";
}

TEST(gui_chart_devices, the_last_block_before_a_stop_is_drawn)
{
    varn::hw::generator gen;
    start(gen, 1);
    scope_chart chart;
    chart.add_ad(gen.varn_device()->ai(0));
    varn::gui::chart::series* s = chart.series_at(0);
    QSignalSpy written(s, &varn::gui::chart::series::data_changed);
    // Waits until the curve has received data before stopping the generator.
    ASSERT_TRUE(written.wait(10000));
    gen.stop();
    // The ring hands out what it still holds: wait until the device is quiet.
    varn::device* dev = gen.varn_device();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The device counts as quiet when its received count is unchanged over 50 ms.
            const int count = dev->received_count();
            QTest::qWait(50);
            return dev->received_count() == count;
        },
        5000));
    // The channel holds the last block delivered; the curve ends with it.
    std::vector<double> last;
    {
        // The lock keeps a delivery from changing the channel while its samples are copied.
        const varn::device_lock lock(dev);
        last.assign(dev->ai(0)->begin(), dev->ai(0)->end());
    }
    // The block and the curve have the same length, so they can be compared sample by sample.
    ASSERT_EQ(last.size(), size_t(s->size()));
    auto shown = [&] {
        for (int i = 0; i < s->size(); ++i)
            if (s->at_y(i) != last[size_t(i)])
                return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(shown, 5000));
}

// Every road by which a curve leaves the chart takes it out of its device's
// list at once; the last one disconnects the device.
TEST(gui_chart_devices, a_curve_leaves_its_device_by_every_road)
{
    enum road { by_delete, by_delete_later, by_remove_series, by_remove_all, by_remove_ad, by_channel_deletion };
    const std::pair<road, const char*> roads[] = {
        {by_delete, "delete"},           {by_delete_later, "deleteLater"},   {by_remove_series, "remove_series(s)"},
        {by_remove_all, "remove_series()"}, {by_remove_ad, "remove_ad"},    {by_channel_deletion, "channel deleted"},
    };
    for (const auto& [how, what] : roads) {
        SCOPED_TRACE(what);
        // Each road gets a fresh two-channel rig and chart. The first removal leaves one curve of
        // the device and the second leaves none.
        varn::test::device_rig rig(1000.0, 2);
        varn::device* const dev = &rig.dev();
        delivery_log log;
        scope_chart chart(64);
        log.attach(chart);
        chart.add_ad(dev->ai(0));
        chart.add_ad(dev->ai(1));
        varn::test::delivery_thread feed(*dev);
        // Waits for three fed blocks before removing anything, and requires that some reached the
        // chart.
        ASSERT_TRUE(feed.wait_for(3));
        ASSERT_GT(log.count(dev), 0);

        for (int k = 0; k < 2; ++k) {
            varn::gui::chart::series* s = chart.series_at(0);
            switch (how) {
            case by_delete: delete s; break;
            case by_delete_later:
                s->deleteLater();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                break;
            case by_remove_series:
                chart.remove_series(s);
                delete s;
                break;
            case by_remove_all: chart.remove_series(); break;
            case by_remove_ad: chart.remove_ad(s->ad()); break;
            case by_channel_deletion: delete s->ad(); break;
            }
            // remove_series() takes both curves at once, so for that road the loop ends after one
            // pass.
            if (chart.series_count() == 0)
                break;
            // After the first of two single removals, one curve is left in the device's list.
            EXPECT_EQ(chart.device_series(dev).size(), 1);
        }
        EXPECT_EQ(chart.series_count(), 0);
        EXPECT_TRUE(chart.device_series(dev).isEmpty());
        const int before = log.count(dev);
        // Five more fed blocks, none of which may reach the chart, show the device was
        // disconnected.
        ASSERT_TRUE(feed.wait_for(5));
        EXPECT_EQ(log.count(dev), before);
    }
}

} // namespace
