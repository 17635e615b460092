/*
 * Fuzzes and stress-tests the revolution chart. One test builds random workspace options for a
 * fresh chart in each run, loads them, feeds one block and checks that every loaded setting stays
 * in its limits. The other test changes the trigger settings from the test thread while a delivery
 * thread keeps feeding the device, and counts whole and broken blocks.
 */
#include "revchart_fixtures.h"

#include "gui/osc/ring_series.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

using namespace varn;
using namespace varn::test;
using rev_chart = gui::revscope::chart;

namespace {

// Workspace elements with every attribute drawn from numbers, extremes and
// junk: each loads into a chart with a curve, which then takes a block. The
// loaded settings stay within their rules and nothing crashes or hangs.
TEST(revchart_robustness, workspace_attributes_fuzz)
{
    // A fixed seed, printed, so that a failing run can be repeated exactly.
    const unsigned seed = 20261215;
    std::printf("revchart workspace fuzz seed %u\n", seed);
    std::mt19937 random(seed);
    // Each of these attributes is set with a chance of 3 in 4 (random() % 4 != 0), so runs also
    // cover missing attributes.
    const std::array<QString, 13> names = {
        "time", "triggering", "triggering_channel", "triggering_threshold", "triggering_threshold_maximum",
        "angular_pulse_detection", "angular_pulse_channel", "angular_threshold_minimum",
        "angular_threshold_maximum", "angular_pulses_per_revolution", "first_angular_pulse_degrees",
        "triggering_prehistory", "triggering_is_front"};
    const std::array<QString, 16> values = {
        "0", "1", "-1", "2", "0.05", "-1e300", "1e300", "nan", "inf", "-inf", "2147483648", "-2147483649",
        "x", "", "1e-320", "99999999999999999999"};
    auto rig = named_rig(QStringLiteral("fuzz"), 2, 500.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int runs = 0;
    // At most 300 runs, cut short after 60 s; the check at the end still demands 20.
    for (; runs < 300 && std::chrono::steady_clock::now() < deadline; ++runs) {
        QDomDocument doc;
        QDomElement e = doc.createElement(QStringLiteral("options"));
        for (const QString& n : names)
            if (random() % 4 != 0)
                e.setAttribute(n, values[random() % values.size()]);
        // A new chart in each run, so no setting carries over from an earlier run.
        rev_chart c;
        c.add_ad(rig->input(0));
        c.add_ad(rig->input(1));
        c.load(e);
        block_catcher caught(c);
        rig->feed({ramp(64), ramp(64)});

        EXPECT_LE(c.time(), 100.0) << runs;
        EXPECT_GE(c.angular_pulses_per_revolution(), 0) << runs;
        EXPECT_GE(c.first_angular_pulse_degrees(), 0.0) << runs;
        EXPECT_LE(c.first_angular_pulse_degrees(), rev_chart::max_first_angular_pulse_degrees) << runs;
        // The cast relies on the first curve being a ring_series, whose ring is capped at 50,000
        // samples.
        EXPECT_LE(static_cast<gui::osc::ring_series*>(c.series_at(0))->ring_length(), 50'000) << runs;
        // Exactly one block is caught when triggering is on with a channel of 0 or above, and none
        // otherwise.
        EXPECT_EQ(caught.blocks.size(), c.is_triggering() && c.triggering_channel() >= 0 ? 1 : 0) << runs;
    }
    EXPECT_GE(runs, 20) << "too few runs within the time limit";
}

// The GUI changes every setting the delivering thread reads while a device
// delivers on its own thread: blocks keep coming and each is whole.
TEST(revchart_robustness, settings_change_while_a_threaded_device_delivers)
{
    auto rig = named_rig(QStringLiteral("live"), 2, 1000.0);
    rev_chart c;
    c.set_time(0.05);
    c.add_ad(rig->input(0));
    c.add_ad(rig->input(1));
    c.set_triggering_channel(0);
    c.set_triggering(true);
    // These are atomics because the DirectConnection runs the lambda on the delivering thread.
    std::atomic<int> blocks{0}, broken{0};
    QObject::connect(
        &c, &rev_chart::sample_block_ready, &c,
        [&](const gui::revscope::sample_block& b) {
            blocks.fetch_add(1);
            // A whole block has both channels, 64 samples in the first, and the rig's rate of
            // 1000.
            if (b.channels.size() != 2 || b.channels[0].samples.size() != 64 || b.rate != 1000.0)
                broken.fetch_add(1);
        },
        Qt::DirectConnection);
    delivery_thread feeder(rig->dev(), 64);
    for (int i = 0; i < 200; ++i) {
        c.set_triggering_threshold(double(i % 7));
        c.set_triggering_is_front(i % 2 == 0);
        c.set_triggering_prehistory(double(i % 100));
        // Every third value is channel 5, which lies outside the two inputs: i = 2 gives 5, i = 3
        // gives 1.
        c.set_triggering_channel(i % 3 == 2 ? 5 : i % 2);
        c.set_angular_pulses_per_revolution(i);
        // Every 20 iterations the feeder must deliver before the loop goes on, so the changes
        // interleave with deliveries.
        if (i % 20 == 0) {
            ASSERT_TRUE(feeder.wait_for(1));
        }
    }
    // A valid channel is set back before counting, so blocks must keep coming after the churn.
    c.set_triggering_channel(0);
    const int before = blocks.load();
    ASSERT_TRUE(feeder.wait_for(3));
    feeder.stop();
    EXPECT_GT(blocks.load(), before);
    EXPECT_EQ(broken.load(), 0);
}

} // namespace
