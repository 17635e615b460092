/*
 * Checks that the oscilloscope chart writes its sweep length, triggering settings and per-axis
 * curve lists into an XML element, and reads them back. paths and axis_element walk the saved
 * element: an axes child holding axis elements in order, each holding series elements with a path
 * attribute. Loading places curves by path, not by the order they were added, and passes over
 * unknown paths. Missing attributes take their defaults, and unreadable or out-of-range text
 * becomes a defined value. The last test checks that lookup by path returns the first curve of
 * that path.
 */
#include "osc_fixtures.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/model/series.h"

#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace varn;
using namespace varn::test;

namespace {

// The path attribute of each series child, in document order; empty if the axis has none.
QStringList paths(const QDomElement& axis)
{
    QStringList out;
    for (QDomElement e = axis.firstChildElement(QStringLiteral("series")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("series")))
        out << e.attribute(QStringLiteral("path"));
    return out;
}

// The i-th axis element under axes, counting from 0; past the last axis the result is a null
// element.
QDomElement axis_element(const QDomElement& root, int i)
{
    QDomElement e = root.firstChildElement(QStringLiteral("axes")).firstChildElement(QStringLiteral("axis"));
    while (i-- > 0)
        e = e.nextSiblingElement(QStringLiteral("axis"));
    return e;
}

TEST(osc_workspace, round_trip_of_the_settings_and_of_the_curves_by_path)
{
    sync_adc a(2, 1000.0, QStringLiteral("a"));
    sync_adc b(1, 1000.0, QStringLiteral("b"));
    a.ai(0)->set_name(QStringLiteral("drive end"));
    a.ai(1)->set_name(QStringLiteral("fan end"));
    b.ai(0)->set_name(QStringLiteral("tacho"));

    QDomDocument document;
    QDomElement saved = document.createElement(QStringLiteral("options"));
    {
        gui::osc::chart chart;
        chart.add_ad(a.ai(0));
        chart.add_ad(a.ai(1));
        chart.add_ad(b.ai(0));
        // Adds a second y axis and moves b's curve onto it, so the save holds two axes.
        chart.add_new_axis_y();
        chart.series_model()->move_series(chart.series_at(2), chart.axis_y_at(1), -1);
        chart.set_time(0.25);
        chart.set_triggering(true);
        chart.set_triggering_channel(2);
        chart.set_triggering_threshold(-0.75);
        chart.set_triggering_prehistory(37.5);
        chart.set_triggering_is_front(false);
        // The chart is destroyed at the block's end, so the load below goes into a separate chart.
        chart.save(saved);
    }
    // Flags are saved as 1 and 0, and numbers in their shortest text.
    EXPECT_EQ(saved.attribute(QStringLiteral("time")), QStringLiteral("0.25"));
    EXPECT_EQ(saved.attribute(QStringLiteral("triggering")), QStringLiteral("1"));
    EXPECT_EQ(saved.attribute(QStringLiteral("triggering_channel")), QStringLiteral("2"));
    EXPECT_EQ(saved.attribute(QStringLiteral("triggering_threshold")), QStringLiteral("-0.75"));
    EXPECT_EQ(saved.attribute(QStringLiteral("triggering_prehistory")), QStringLiteral("37.5"));
    EXPECT_EQ(saved.attribute(QStringLiteral("triggering_is_front")), QStringLiteral("0"));
    EXPECT_EQ(paths(axis_element(saved, 0)), (QStringList{a.ai(0)->path(), a.ai(1)->path()}));
    EXPECT_EQ(paths(axis_element(saved, 1)), QStringList{b.ai(0)->path()});
    // Distinct paths are needed, or loading could not tell a's two inputs apart.
    EXPECT_NE(a.ai(0)->path(), a.ai(1)->path());

    // A path that names no curve any more is passed over.
    QDomElement stale = document.createElement(QStringLiteral("series"));
    stale.setAttribute(QStringLiteral("path"), QStringLiteral("gone/nowhere"));
    // A null reference node makes insertBefore append, so the stale path comes after b's on the
    // second axis.
    axis_element(saved, 1).insertBefore(stale, QDomNode());

    // The channels come back in another order, as a workspace re-selects them.
    gui::osc::chart chart;
    // Added in reverse of the saved order: b, then a's second input, then its first.
    chart.add_ad(b.ai(0));
    chart.add_ad(a.ai(1));
    chart.add_ad(a.ai(0));
    QSignalSpy time(&chart, &gui::osc::chart::time_changed);
    QSignalSpy prehistory(&chart, &gui::osc::chart::triggering_prehistory_changed);
    chart.load(saved);
    EXPECT_EQ(chart.time(), 0.25);
    EXPECT_TRUE(chart.is_triggering());
    EXPECT_EQ(chart.triggering_channel(), 2);
    EXPECT_EQ(chart.triggering_threshold(), -0.75);
    EXPECT_DOUBLE_EQ(chart.triggering_prehistory(), 37.5);
    EXPECT_FALSE(chart.triggering_is_front());
    // One signal each, though several settings change during the load.
    EXPECT_EQ(time.count(), 1);
    ASSERT_EQ(prehistory.count(), 1);
    EXPECT_DOUBLE_EQ(prehistory.at(0).at(0).toDouble(), 37.5);
    // 250 slots = 0.25 s × 1000 Hz.
    EXPECT_EQ(static_cast<gui::osc::ring_series*>(chart.series_at(0))->ring_length(), 250);

    ASSERT_EQ(chart.axes_y_count(), 2);
    gui::chart::axis_y* first = chart.axis_y_at(0);
    gui::chart::axis_y* second = chart.axis_y_at(1);
    // Curves follow the saved axes and order, not the order they were added; the stale path adds
    // nothing.
    ASSERT_EQ(first->series_count(), 2);
    EXPECT_EQ(first->series_at(0)->ad(), a.ai(0));
    EXPECT_EQ(first->series_at(1)->ad(), a.ai(1));
    ASSERT_EQ(second->series_count(), 1);
    EXPECT_EQ(second->series_at(0)->ad(), b.ai(0));
}

// An element without the attributes gives the load defaults (a sweep of
// 0.1 s and a prehistory of 0.1 %), also over other values.
TEST(osc_workspace, missing_attributes_load_their_defaults)
{
    gui::osc::chart chart;
    // A new chart starts at 0.01 s, so the 0.1 s after the load can only come from the load's
    // default.
    EXPECT_EQ(chart.time(), 0.01) << "a new chart";
    chart.set_triggering(true);
    chart.set_triggering_channel(3);
    chart.set_triggering_threshold(2.0);
    chart.set_triggering_prehistory(60);
    chart.set_triggering_is_front(false);
    // Spied after the channel is set to 3, so the count sees only the load's change to -1.
    QSignalSpy channel(&chart, &gui::osc::chart::triggering_channel_changed);
    QDomDocument document;
    chart.load(document.createElement(QStringLiteral("options")));
    EXPECT_EQ(chart.time(), 0.1);
    EXPECT_FALSE(chart.is_triggering());
    EXPECT_EQ(chart.triggering_channel(), -1);
    EXPECT_EQ(channel.count(), 1);
    EXPECT_EQ(chart.triggering_threshold(), 0.0);
    EXPECT_DOUBLE_EQ(chart.triggering_prehistory(), 0.1);
    EXPECT_TRUE(chart.triggering_is_front());
}

// Values a file may hold: out of range, not numbers, flags other than 1.
TEST(osc_workspace, odd_values_load_as_defined_settings)
{
    struct row
    {
        const char* attribute;
        const char* text;
        std::function<double(const gui::osc::chart&)> read;
        double expected;
    };
    auto time = [](const gui::osc::chart& c) { return c.time(); };
    auto triggering = [](const gui::osc::chart& c) { return double(c.is_triggering()); };
    auto front = [](const gui::osc::chart& c) { return double(c.triggering_is_front()); };
    auto channel = [](const gui::osc::chart& c) { return double(c.triggering_channel()); };
    auto threshold = [](const gui::osc::chart& c) { return c.triggering_threshold(); };
    auto prehistory = [](const gui::osc::chart& c) { return c.triggering_prehistory(); };
    // 1e9 and inf are held to 100; abc and nan give 0; -2 is kept; 2 and -1 are not 1, so the
    // flags come out false; 99 and 1e308 are kept as they stand.
    const row rows[] = {
        {"time", "1e9", time, 100.0},       {"time", "inf", time, 100.0},
        {"time", "abc", time, 0.0},         {"time", "nan", time, 0.0},
        {"time", "-2", time, -2.0},         {"triggering", "2", triggering, 0.0},
        {"triggering_is_front", "-1", front, 0.0}, {"triggering_channel", "x", channel, 0.0},
        {"triggering_channel", "99", channel, 99.0}, {"triggering_threshold", "x", threshold, 0.0},
        {"triggering_prehistory", "x", prehistory, 0.0}, {"triggering_prehistory", "1e308", prehistory, 1e308},
    };
    sync_adc a(1, 1000.0);
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.attribute << "=" << r.text);
        gui::osc::chart chart;
        chart.add_ad(a.ai(0));
        // Triggering is on before the load, so the flag row shows the load turning it off.
        chart.set_triggering(true);
        QDomDocument document;
        QDomElement e = document.createElement(QStringLiteral("options"));
        e.setAttribute(QString::fromLatin1(r.attribute), QString::fromLatin1(r.text));
        chart.load(e);
        EXPECT_DOUBLE_EQ(r.read(chart), r.expected);
        // Whatever was loaded, triggered blocks pass and the ring stays
        // bounded.
        chart.set_triggering(true);
        chart.set_triggering_channel(0);
        // ramp(300, -150.0) runs from -150 to 149 and holds 0 at sample 150.
        a.feed(ramp(300, -150.0));
        // At most 100000 slots, 100 s at 1000 Hz, whatever time was loaded.
        EXPECT_LE(static_cast<gui::osc::ring_series*>(chart.series_at(0))->ring_length(), 100000);
    }
}

TEST(osc_workspace, series_at_finds_the_first_curve_of_a_path)
{
    sync_adc a(2, 1000.0);
    gui::osc::chart chart;
    // a's second input comes first and its first input is added twice, so a match by order would
    // differ from a match by path.
    chart.add_ad(a.ai(1));
    chart.add_ad(a.ai(0));
    chart.add_ad(a.ai(0));
    EXPECT_EQ(chart.series_at(a.ai(0)->path()), chart.series_at(1));
    EXPECT_EQ(chart.series_at(a.ai(1)->path()), chart.series_at(0));
    EXPECT_EQ(chart.series_at(QStringLiteral("nowhere")), nullptr);
}

} // namespace
