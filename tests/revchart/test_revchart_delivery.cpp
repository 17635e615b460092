/*
 * Checks the revolution chart's sample blocks, setter clamping and workspace attributes. Device
 * rigs feed samples into inputs added to a chart. While triggering is on with a tacho index of
 * zero or more, the chart emits sample_block_ready, and a block_catcher records each block so the
 * tests can check block count, rate, channel ids and curve metadata. The settings test counts
 * change signals with QSignalSpy. The workspace tests save one chart into an options element and
 * load it into a fresh chart, including elements with missing or absurd attributes.
 */
#include "revchart_fixtures.h"

#include "support/log_capture.h"

#include "gui/osc/ring_series.h"
#include "gui/revscope/angle_resampling.h"
#include "gui/revscope/series.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varn;
using namespace varn::test;
using rev_chart = gui::revscope::chart;

namespace {

// Setter input for the clamping and change tests; a NaN never compares equal, even to itself.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Block samples are QList<double>, so expected ramps are converted before comparing them with
// EXPECT_EQ.
QList<double> as_list(const std::vector<double>& v)
{
    return QList<double>(v.begin(), v.end());
}

// Device A's two inputs at curve indices 0 and 1, device B's one at 2.
struct two_devices
{
    // The add_ad order fixes the chart-wide curve indices that blocks carry as channel ids. B's
    // unit and colour are set here so the block fields can be checked against them.
    two_devices()
    {
        c.set_time(0.1);
        a->input(0)->set_unit(QStringLiteral("V"));
        b->input(0)->set_unit(QStringLiteral("mm"));
        b->input(0)->set_color(0x12ab34);
        c.add_ad(a->input(0));
        c.add_ad(a->input(1));
        c.add_ad(b->input(0));
    }
    // Declared before the chart, so both rigs are built before it and destroyed after it.
    std::unique_ptr<device_rig> a = named_rig(QStringLiteral("A"), 2, 1000.0);
    std::unique_ptr<device_rig> b = named_rig(QStringLiteral("B"), 1, 1000.0);
    rev_chart c;
};

TEST(revchart_delivery, one_block_per_delivery_with_chart_wide_ids_while_triggering)
{
    two_devices d;
    block_catcher caught(d.c);
    d.c.set_triggering_channel(0);

    // Off: no blocks, whatever the angular settings.
    d.c.set_angular_pulse_detection(true);
    // One series per input of A; with triggering off, even this delivery must produce nothing.
    d.a->feed({ramp(50), ramp(50, 100)});
    EXPECT_TRUE(caught.blocks.isEmpty());

    // From here on, each feed call yields exactly one block holding only the feeding device's
    // curves.
    d.c.set_triggering(true);
    d.a->feed({ramp(50), ramp(50, 100)});
    d.b->feed(ramp(30, 7));
    d.b->feed(ramp(20, -3));
    // One block for A's delivery and one for each of B's two deliveries.
    ASSERT_EQ(caught.blocks.size(), 3);

    const auto& from_a = caught.blocks[0];
    EXPECT_EQ(from_a.rate, 1000.0);
    ASSERT_EQ(from_a.channels.size(), 2);
    EXPECT_EQ(from_a.channels[0].id, 0);
    EXPECT_EQ(from_a.channels[1].id, 1);
    EXPECT_EQ(from_a.channels[1].samples, as_list(ramp(50, 100)));

    // Device B's only curve is the chart's third.
    for (int k : {1, 2}) {
        const auto& from_b = caught.blocks[k];
        ASSERT_EQ(from_b.channels.size(), 1);
        const auto& f = from_b.channels[0];
        EXPECT_EQ(f.id, 2);
        EXPECT_EQ(f.path, d.b->input(0)->path());
        EXPECT_EQ(f.name, QStringLiteral("B0"));
        EXPECT_EQ(f.unit, QStringLiteral("mm"));
        EXPECT_EQ(f.color, 0x12ab34);
    }
    EXPECT_EQ(caught.blocks[1].channels[0].samples, as_list(ramp(30, 7)));
    EXPECT_EQ(caught.blocks[2].channels[0].samples, as_list(ramp(20, -3)));

    // A tacho index past the curves: every curve runs free, blocks still come.
    d.c.set_triggering_channel(5);
    // Index 5 names none of the three curves, yet the count still goes from 3 to 4.
    d.a->feed({ramp(50), ramp(50)});
    EXPECT_EQ(caught.blocks.size(), 4);
    // No tacho channel at all: no blocks.
    d.c.set_triggering_channel(-1);
    d.a->feed({ramp(50), ramp(50)});
    EXPECT_EQ(caught.blocks.size(), 4);
}

TEST(revchart_delivery, the_block_runs_at_the_tacho_rate_and_leaves_other_rates_out)
{
    // Captures log lines so the warning about the left-out channel can be counted.
    log_capture log;
    // A fast channel first, the tacho second: the tacho's rate rules.
    auto rig = named_rig(QStringLiteral("mixed"), 2, 1000.0);
    // Input 0 now runs at 2000 Hz while the tacho, input 1, stays at 1000 Hz.
    rig->input(0)->set_rate(2000.0);
    rev_chart c;
    c.add_ad(rig->input(0));
    c.add_ad(rig->input(1));
    c.set_triggering(true);
    c.set_triggering_channel(1);
    block_catcher caught(c);

    rig->feed({ramp(40), ramp(40, 500)});
    rig->feed({ramp(40), ramp(40, 600)});
    // Two deliveries give two blocks, and each holds only curve 1, since curve 0's rate differs
    // from the tacho's.
    ASSERT_EQ(caught.blocks.size(), 2);
    for (const auto& b : caught.blocks) {
        EXPECT_EQ(b.rate, 1000.0);
        ASSERT_EQ(b.channels.size(), 1);
        EXPECT_EQ(b.channels[0].id, 1);
    }
    EXPECT_EQ(caught.blocks[1].channels[0].samples, as_list(ramp(40, 600)));
    // Said once, not per block.
    EXPECT_EQ(log.lines_matching(QStringLiteral("left out of the blocks")), 1);

    // The tacho on another device: the first positive rate, as before.
    c.set_triggering_channel(7);
    // Index 7 names neither curve, so the rate falls to the first positive one, input 0's 2000 Hz,
    // and curve 1 is now the one left out.
    rig->feed({ramp(40), ramp(40)});
    ASSERT_EQ(caught.blocks.size(), 3);
    EXPECT_EQ(caught.blocks[2].rate, 2000.0);
    ASSERT_EQ(caught.blocks[2].channels.size(), 1);
    EXPECT_EQ(caught.blocks[2].channels[0].id, 0);
}

// The setter rules that hold beyond "store and signal on a change".
TEST(revchart_settings, clamped_setters)
{
    // An input to the degrees setter and the value it must store and signal.
    struct degrees_case
    {
        double in, stored;
    };
    // Inputs of 360 and above clamp to 359.999999, negatives and NaN to 0, and in-range values
    // pass unchanged.
    for (const degrees_case& t : {degrees_case{360.0, 359.999999}, {400.0, 359.999999}, {-10.0, 0.0}, {nan, 0.0},
                                  {0.0, 0.0}, {359.999999, 359.999999}, {12.5, 12.5}}) {
        rev_chart c;
        // Each case starts from 77, so every input, 0 included, is a change and must signal
        // exactly once.
        c.set_first_angular_pulse_degrees(77.0);
        QSignalSpy spy(&c, &rev_chart::first_angular_pulse_degrees_changed);
        c.set_first_angular_pulse_degrees(t.in);
        EXPECT_EQ(c.first_angular_pulse_degrees(), t.stored) << t.in;
        ASSERT_EQ(spy.count(), 1) << t.in;
        EXPECT_EQ(spy.at(0).at(0).toDouble(), t.stored);
    }

    rev_chart c;
    // Starting from 5 makes the clamped -3 a change to 0.
    c.set_angular_pulses_per_revolution(5);
    QSignalSpy ppr(&c, &rev_chart::angular_pulses_per_revolution_changed);
    c.set_angular_pulses_per_revolution(-3);
    EXPECT_EQ(c.angular_pulses_per_revolution(), 0);
    ASSERT_EQ(ppr.count(), 1);
    EXPECT_EQ(ppr.at(0).at(0).toInt(), 0);
    c.set_angular_pulses_per_revolution(-8);
    EXPECT_EQ(ppr.count(), 1) << "0 was stored already";

    // Doubles compare exactly, and a NaN is always a change.
    QSignalSpy threshold(&c, &rev_chart::angular_threshold_maximum_changed);
    // Two NaNs give two signals, and the second 1e-300 equals the stored value and gives none, so
    // three in all.
    c.set_angular_threshold_maximum(nan);
    c.set_angular_threshold_maximum(nan);
    c.set_angular_threshold_maximum(1e-300);
    c.set_angular_threshold_maximum(1e-300);
    EXPECT_EQ(threshold.count(), 3);
}

// Saves the chart into a new options element appended to doc and returns that element.
QDomElement saved(rev_chart& c, QDomDocument& doc)
{
    QDomElement e = doc.createElement(QStringLiteral("options"));
    doc.appendChild(e);
    c.save(e);
    return e;
}

// Values such as 0.1 + 0.2 and -1/3 need many digits to round-trip, so exact equality after
// loading shows the doubles are written in full. Prehistory alone is compared only to within a few
// ulps.
TEST(revchart_workspace, the_thirteen_attributes_round_trip)
{
    rev_chart c;
    c.set_time(0.25);
    c.set_triggering(true);
    c.set_triggering_channel(2);
    c.set_triggering_threshold(0.1 + 0.2);
    c.set_triggering_threshold_maximum(-1.0 / 3.0);
    c.set_angular_pulse_detection(true);
    c.set_angular_pulse_channel(4);
    c.set_angular_threshold_minimum(1e-17);
    c.set_angular_threshold_maximum(12345.678);
    c.set_angular_pulses_per_revolution(60);
    c.set_first_angular_pulse_degrees(359.999999);
    c.set_triggering_prehistory(33.3);
    c.set_triggering_is_front(false);
    QDomDocument doc;
    const QDomElement e = saved(c, doc);

    rev_chart l;
    // Loading must announce the prehistory change exactly once, carrying the loaded value.
    QSignalSpy pre(&l, &rev_chart::triggering_prehistory_changed);
    l.load(e);
    EXPECT_EQ(l.time(), 0.25);
    EXPECT_TRUE(l.is_triggering());
    EXPECT_EQ(l.triggering_channel(), 2);
    EXPECT_EQ(l.triggering_threshold(), 0.1 + 0.2);
    EXPECT_EQ(l.triggering_threshold_maximum(), -1.0 / 3.0);
    EXPECT_TRUE(l.angular_pulse_detection());
    EXPECT_EQ(l.angular_pulse_channel(), 4);
    EXPECT_EQ(l.angular_threshold_minimum(), 1e-17);
    EXPECT_EQ(l.angular_threshold_maximum(), 12345.678);
    EXPECT_EQ(l.angular_pulses_per_revolution(), 60);
    EXPECT_EQ(l.first_angular_pulse_degrees(), 359.999999);
    EXPECT_DOUBLE_EQ(l.triggering_prehistory(), 33.3);
    EXPECT_FALSE(l.triggering_is_front());
    ASSERT_EQ(pre.count(), 1);
    EXPECT_DOUBLE_EQ(pre.at(0).at(0).toDouble(), 33.3);
}

TEST(revchart_workspace, defaults_and_absurd_values)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("options"));
    e.setAttribute(QStringLiteral("triggering_channel"), 3);
    rev_chart fresh;
    fresh.load(e);
    // Older workspaces: the angular pulses share the tacho channel.
    EXPECT_EQ(fresh.angular_pulse_channel(), 3);
    EXPECT_EQ(fresh.time(), 0.1);
    EXPECT_EQ(fresh.triggering_threshold_maximum(), 1.0);
    EXPECT_TRUE(fresh.triggering_is_front());
    EXPECT_DOUBLE_EQ(fresh.triggering_prehistory(), 0.1) << "a missing prehistory is 0.1 %";

    // A sweep from a file is held to 100 s: a ring of 1e5 slots at 1 kHz,
    // not 1e12.
    auto rig = named_rig(QStringLiteral("slow"), 1, 1000.0);
    // The curve added before loading gets its ring sized from the loaded time: 100 s at 1000 Hz
    // gives 100000 slots.
    rev_chart c;
    c.add_ad(rig->input(0));
    // Each attribute below is out of range or unreadable. Time clamps to 100, degrees clamp to
    // 359.999999, and the unparsable threshold loads as 0.
    e.setAttribute(QStringLiteral("time"), QStringLiteral("1e9"));
    e.setAttribute(QStringLiteral("angular_pulses_per_revolution"), 1000000000);
    e.setAttribute(QStringLiteral("first_angular_pulse_degrees"), QStringLiteral("1e300"));
    e.setAttribute(QStringLiteral("triggering_prehistory"), QStringLiteral("-1e300"));
    e.setAttribute(QStringLiteral("triggering_threshold"), QStringLiteral("garbage"));
    c.load(e);
    EXPECT_EQ(c.time(), 100.0);
    EXPECT_EQ(static_cast<gui::osc::ring_series*>(c.series_at(0))->ring_length(), 100'000);
    EXPECT_EQ(c.first_angular_pulse_degrees(), 359.999999);
    EXPECT_EQ(c.triggering_threshold(), 0.0);
    // Stored as written; the angle map it feeds stays bounded.
    EXPECT_EQ(c.angular_pulses_per_revolution(), 1000000000);
    QList<double> measured, nominal;
    QElapsedTimer t;
    t.start();
    // Three pulse positions at 1e9 pulses per revolution must finish in under 2 s and yield at
    // most 5 measured entries.
    gui::revscope::build_angle_map({0.25, 0.5, 0.75}, c.angular_pulses_per_revolution(),
                                   c.first_angular_pulse_degrees(), measured, nominal);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_LE(measured.size(), 5);

    // A delivery with the extreme prehistory completes without harm.
    block_catcher caught(c);
    c.set_triggering(true);
    c.set_triggering_channel(0);
    // A 1000-sample delivery under the loaded prehistory still produces exactly one block.
    rig->feed(ramp(1000));
    EXPECT_EQ(caught.blocks.size(), 1);
}

} // namespace
