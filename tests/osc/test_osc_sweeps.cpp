#include "osc_fixtures.h"

#include "support/device_rig.h"

#include "chart/axis_horz.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varn;
using namespace varn::test;
using gui::osc::ring_series;

namespace {

constexpr double rate = 1000.0;
constexpr size_t n = 100; // a sweep of 0.1 s at 1000 Hz

// A chart with a sweep of 0.1 s over the devices of a test.
struct scope
{
    scope()
    {
        chart.set_time(0.1);
        chart.resize(640, 400);
    }
    ring_series* curve(int i) const { return static_cast<ring_series*>(chart.series_at(i)); }

    sync_adc a{2, rate, QStringLiteral("a")};
    sync_adc b{1, rate, QStringLiteral("b")};
    gui::osc::chart chart;
};

TEST(osc_sweep, free_running_rolls_then_completes_once_and_stops_without_cycling)
{
    scope s;
    s.chart.set_cyclic(false);
    s.chart.add_ad(s.a.ai(0));
    ASSERT_EQ(s.curve(0)->ring_length(), int(n));
    ASSERT_EQ(s.curve(0)->size(), int(n));
    EXPECT_DOUBLE_EQ(s.curve(0)->at_x(99), 0.099);
    QSignalSpy stopped(&s.chart, &gui::chart::chart::updating_changed);

    const std::vector<double> samples = ramp(200);
    auto part = [&](size_t from, size_t count) {
        return std::vector<double>(samples.begin() + std::ptrdiff_t(from), samples.begin() + std::ptrdiff_t(from + count));
    };
    s.a.feed({part(0, 30), zeros(30)});
    // A rolling picture: the newest sample last.
    EXPECT_EQ(picture(s.curve(0)), concat(zeros(70), part(0, 30)));
    s.a.feed({part(30, 69), zeros(69)});
    EXPECT_EQ(stopped.count(), 0);
    s.a.feed({part(99, 1), zeros(1)});
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_FALSE(stopped.at(0).at(0).toBool());
    EXPECT_FALSE(s.chart.is_updating());
    EXPECT_EQ(picture(s.curve(0)), part(0, 100));

    // Stopped: later sweeps neither show nor signal.
    s.a.feed({part(100, 100), zeros(100)});
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(points(s.curve(0)), part(0, 100));
}

// Whether an edge fires: the block prev, cur and then cur held, so a fired
// sweep completes at the block's end and no later edge can start one.
struct edge_case
{
    bool front;
    double threshold;
    std::vector<double> leading;
    bool fires;
};

TEST(osc_sweep, edge_table)
{
    const edge_case cases[] = {
        {true, 0.0, {-1.0, 1.0}, true},
        {true, 0.0, {-1.0, 0.0}, true},  // the threshold itself is reached
        {true, 0.0, {0.0, 1.0}, false},  // the previous sample must lie below
        {false, 0.0, {1.0, 0.0}, true},
        {false, 0.0, {0.0, -1.0}, false}, // the previous sample must lie above
        {true, 0.5, {0.5}, true},         // the first sample after a reset meets the fill's zero
        {false, -0.5, {-0.5}, true},
        {true, 0.5, {0.4}, false},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.front ? "front" : "falling") << " at " << c.threshold << " over "
                                          << ::testing::PrintToString(c.leading));
        scope s;
        s.chart.add_ad(s.a.ai(0));
        s.chart.set_triggering(true);
        s.chart.set_triggering_channel(0);
        s.chart.set_triggering_threshold(c.threshold);
        s.chart.set_triggering_is_front(c.front);
        s.chart.set_triggering_prehistory(0);
        QSignalSpy completed(&s.chart, &gui::osc::chart::acq_completed);
        const double last = c.leading.back();
        std::vector<double> block = concat(c.leading, std::vector<double>(n - 1, last));
        s.a.feed({block, zeros(block.size())});
        ASSERT_EQ(completed.count(), c.fires ? 1 : 0);
        if (c.fires) {
            EXPECT_EQ(picture(s.curve(0)), std::vector<double>(n, last)) << "the trigger sample first";
        }
    }
}

TEST(osc_sweep, followers_share_the_triggering_window_and_another_device_runs_free)
{
    scope s;
    s.chart.add_ad(s.a.ai(0)); // triggering
    s.chart.add_ad(s.a.ai(1)); // follows
    s.chart.add_ad(s.b.ai(0)); // another device
    s.chart.set_triggering(true);
    s.chart.set_triggering_channel(0);
    s.chart.set_triggering_prehistory(0);
    QSignalSpy completed(&s.chart, &gui::osc::chart::acq_completed);

    // Pulses rise at 10 and 150: the first sweep ends at 109, the second
    // starts in the same block and completes at 249.
    std::vector<double> pulses(300, -1.0);
    for (size_t k = 10; k < 20; ++k)
        pulses[k] = pulses[k + 140] = 1.0;
    const std::vector<double> follower = ramp(300, 0.0);
    s.a.feed({pulses, follower});
    EXPECT_EQ(completed.count(), 1);
    const std::vector<double> window(pulses.begin() + 150, pulses.begin() + 250);
    EXPECT_EQ(picture(s.curve(0)), window);
    EXPECT_EQ(picture(s.curve(1)), ramp(100, 150.0)) << "the follower uses the later trigger";

    s.b.feed(ramp(30));
    EXPECT_EQ(picture(s.curve(2)), concat(zeros(70), ramp(30))) << "free-running while triggering is on";
    EXPECT_EQ(completed.count(), 1);

    // The next block rises at once (the last one ended low): a sweep starts
    // at its first sample and is shown so far, from its start.
    s.a.feed({std::vector<double>(40, 1.0), ramp(40, 300.0)});
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(picture(s.curve(0)), concat(std::vector<double>(40, 1.0), zeros(60)));
    EXPECT_EQ(picture(s.curve(1)), concat(ramp(40, 300.0), zeros(60)));
}

// Where the trigger sample lands in the published sweep: prehistory p puts
// it at n − M, M = n (1 − p) taken modulo n into the ring.
struct prehistory_case
{
    double percent;
    bool from_workspace;
    size_t trigger_at;
};

TEST(osc_sweep, prehistory_table)
{
    const prehistory_case cases[] = {
        {0, false, 0},   {50, false, 50}, {100, false, 0}, {10, false, 10},
        {150, false, 50}, {-20, false, 80}, {150, true, 50}, {-20, true, 80},
    };
    for (const prehistory_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.percent << " % " << (c.from_workspace ? "loaded" : "set"));
        scope s;
        s.chart.add_ad(s.a.ai(0));
        s.chart.set_triggering(true);
        s.chart.set_triggering_channel(0);
        if (c.from_workspace) {
            QDomDocument document;
            QDomElement e = document.createElement(QStringLiteral("options"));
            s.chart.save(e);
            e.setAttribute(QStringLiteral("triggering_prehistory"), c.percent);
            s.chart.load(e);
        } else {
            s.chart.set_triggering_prehistory(c.percent);
        }
        EXPECT_DOUBLE_EQ(s.chart.triggering_prehistory(), c.percent);
        QSignalSpy completed(&s.chart, &gui::osc::chart::acq_completed);
        // One rising crossing at sample 150, which holds 0.5; the values
        // count up by one, so each published value names its sample.
        const std::vector<double> rising = ramp(300, -149.5);
        s.a.feed({rising, zeros(300)});
        ASSERT_EQ(completed.count(), 1);
        const std::vector<double> shown = picture(s.curve(0));
        ASSERT_EQ(shown.size(), n);
        EXPECT_EQ(shown[c.trigger_at], 0.5);
        for (size_t i = 1; i < n; ++i)
            ASSERT_EQ(shown[i] - shown[i - 1], 1.0) << "a contiguous stretch at " << i;
    }
}

TEST(osc_sweep, the_end_index_stays_in_the_ring_for_any_prehistory)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, 1.0, 1.5, -0.2, 1e300, -1e300, inf, -inf, std::nan("")};
    for (int size : {1, 7, 100})
        for (int position : {0, size - 1})
            for (double p : values) {
                const int end = ring_series::end_index(position, size, p);
                EXPECT_TRUE(end >= 0 && end < size) << "n " << size << " position " << position << " prehistory " << p;
            }
    EXPECT_EQ(ring_series::end_index(10, 100, inf), 10) << "no number: M = 0";
    EXPECT_EQ(ring_series::end_index(3, 0, 0.5), -1) << "no ring";
}

TEST(osc_sweep, a_new_sweep_clears_every_curve_and_refits_x)
{
    scope s;
    s.chart.add_ad(s.a.ai(0));
    s.chart.add_ad(s.b.ai(0));
    s.a.feed({ramp(50), ramp(50)});
    s.b.feed(ramp(50));
    ASSERT_EQ(picture(s.curve(0)).back(), 50.0);
    QSignalSpy changed(&s.chart, &gui::osc::chart::time_changed);

    s.chart.set_time(0.1);
    EXPECT_EQ(changed.count(), 0);

    s.chart.set_time(0.2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toDouble(), 0.2);
    for (int i : {0, 1}) {
        EXPECT_EQ(s.curve(i)->ring_length(), 200);
        EXPECT_EQ(points(s.curve(i)), zeros(200));
    }
    EXPECT_DOUBLE_EQ(s.chart.axis_x()->min(), 0.0);
    EXPECT_DOUBLE_EQ(s.chart.axis_x()->max(), 0.199);
    // The new ring runs from its start.
    s.a.feed({ramp(10), ramp(10)});
    EXPECT_EQ(picture(s.curve(0)), concat(zeros(190), ramp(10)));
}

// Rate 0 and a sweep shorter than one sample give a curve without points
// whose deliveries do nothing, triggered or not.
TEST(osc_sweep, a_ring_without_slots_shows_nothing_and_takes_blocks_safely)
{
    device_rig slow(500.0, 2);
    gui::osc::chart chart;
    chart.set_time(0.001); // half a sample at 500 Hz
    chart.add_ad(slow.input(0));
    chart.add_ad(slow.input(1));
    auto* curve = static_cast<ring_series*>(chart.series_at(0));
    EXPECT_EQ(curve->ring_length(), 0);
    EXPECT_EQ(curve->size(), 0);
    slow.feed({ramp(20), ramp(20)});
    chart.set_triggering(true);
    chart.set_triggering_channel(0);
    slow.feed({ramp(20, -10.0), ramp(20)});
    EXPECT_EQ(curve->size(), 0);

    slow.input(1)->set_rate(0.0);
    chart.set_time(0.1);
    EXPECT_EQ(curve->ring_length(), 50);
    EXPECT_EQ(static_cast<ring_series*>(chart.series_at(1))->ring_length(), 0) << "rate 0";
    slow.feed({ramp(20, -10.0), ramp(20)});
    // The trigger (0 at sample 10) with 10 % prehistory: the sweep so far
    // from its start, five samples before the trigger.
    EXPECT_EQ(picture(curve), concat(ramp(15, -5.0), zeros(35)));
    chart.set_time(-1.0);
    EXPECT_EQ(curve->ring_length(), 0);
    slow.feed({ramp(20), ramp(20)});
}

} // namespace
