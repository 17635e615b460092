// The orbit curve: pairing the two channels' blocks into a bounded window,
// the window in seconds and in turns, autoscale and the workspace values.
#include "orbit_fixtures.h"
#include "support/time_limit.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"

#include <QtCore/QRandomGenerator>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <thread>

namespace {

using varn::gui::orbit::series;
using varn::test::points;

// Input 0 carries the frame number, input 1 its negative: every pair shows
// which frames it was made of.
double ramp(int input, size_t frame)
{
    return input == 0 ? double(frame) : -double(frame);
}

// A curve on plain library axes that outlive it.
struct bare_curve
{
    ::chart::axis_horz ax;
    ::chart::axis_vert ay;
    series s{nullptr, &ax, &ay};
};

// Six blocks of 100 at 1 kHz into a window of 0.5 s: the newest 500 pairs,
// each made of the same frame of both channels. Also while the GUI thread
// is held up and all six blocks wait for it at once: a block that were read
// only when its handler runs would be paired several times over and the
// others never.
TEST(orbit_series, keeps_the_newest_window_of_simultaneous_pairs)
{
    const std::function<void(varn::test::device_rig&)> deliveries[] = {
        [](varn::test::device_rig& rig) { rig.feed(600, ramp, 100); },
        [](varn::test::device_rig& rig) {
            // The GUI thread waits in join() while every block is delivered.
            std::thread acquisition([&] {
                for (size_t b = 0; b < 6; ++b)
                    varn::test::deliver(rig.dev(), b * 100, 100, ramp);
            });
            acquisition.join();
        },
    };
    for (const auto& deliver : deliveries) {
        varn::test::device_rig rig(1000.0, 2);
        bare_curve c;
        c.s.set_time(0.5);
        c.s.set_x(rig.input(0));
        c.s.set_y(rig.input(1));
        ASSERT_EQ(c.s.capacity(), 500);
        deliver(rig);
        varn::test::settle_events();
        const auto p = points(c.s);
        ASSERT_EQ(p.size(), 500u);
        for (size_t k = 0; k < p.size(); ++k) {
            ASSERT_EQ(p[k], QPointF(100.0 + double(k), -100.0 - double(k))) << "pair " << k;
        }
    }
}

// X and Y on two devices: only Y's device's notice pairs, and a notice that
// finds the channels' counts apart clears the whole window.
TEST(orbit_series, counts_apart_at_the_y_notice_clear_the_window)
{
    varn::test::device_rig a(1000.0, 1);
    varn::test::device_rig b(1000.0, 1);
    bare_curve c;
    c.s.set_time(1.0);
    c.s.set_x(a.input());
    c.s.set_y(b.input());
    auto value = [](int, size_t frame) { return double(frame); };

    a.feed(100, value, 100);
    varn::test::settle_events();
    EXPECT_TRUE(points(c.s).empty()) << "X's device does not pair";
    b.feed(100, value, 100);
    varn::test::settle_events();
    EXPECT_EQ(points(c.s).size(), 100u);

    a.feed(200, value, 100);
    b.feed(100, value, 100);
    varn::test::settle_events();
    EXPECT_TRUE(points(c.s).empty()) << "300 X samples against 200 Y samples";

    a.feed(100, value, 100);
    b.feed(100, value, 100);
    varn::test::settle_events();
    EXPECT_EQ(points(c.s).size(), 100u) << "collecting starts again";
}

// A window shorter than one block, or of nothing, keeps the newest pairs it
// holds; a window longer than memory allows is capped. Ten blocks go
// through a window of two and a half, trimmed many times over.
TEST(orbit_series, window_stays_bounded)
{
    struct
    {
        double rate;
        double time;
        int capacity;
        size_t kept;
    } cases[] = {
        {1000.0, 0.05, 50, 50},
        {1000.0, 0.0, 0, 0},
        {1000.0, 0.25, 250, 250},
        {1e6, 10000.0, series::max_capacity, 1000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << k.rate << ", time " << k.time);
        varn::test::device_rig rig(k.rate, 2);
        bare_curve c;
        c.s.set_time(k.time);
        c.s.set_x(rig.input(0));
        c.s.set_y(rig.input(1));
        EXPECT_EQ(c.s.capacity(), k.capacity);
        for (int block = 0; block < 10; ++block) {
            rig.feed(100, ramp, 100);
            varn::test::settle_events();
        }
        const auto p = points(c.s);
        ASSERT_EQ(p.size(), k.kept);
        for (size_t i = 0; i < p.size(); ++i) {
            const double frame = double(1000 - k.kept + i);
            ASSERT_EQ(p[i], QPointF(frame, -frame)) << "pair " << i;
        }
    }
}

// The setters: what each stores, what else it changes and which signals
// it sends (only its own, even when it changes other values).
TEST(orbit_series, setters)
{
    struct values
    {
        double time, start, stop, turns;
    };
    struct
    {
        const char* what;
        std::function<void(series&)> before;
        std::function<void(series&)> act;
        values expected;
        std::vector<const char*> emitted;
    } cases[] = {
        {"time below stop and start; no frequency measured yet",
         [](series& s) { s.set_start(0.08); },
         [](series& s) { s.set_time(0.05); },
         {0.05, 0.0, 0.05, 0.0},
         {"time_changed"}},
        {"time above stop", nullptr, [](series& s) { s.set_time(2.0); }, {2.0, 0.0, 0.1, 0.0}, {"time_changed"}},
        {"start at time stores 0", [](series& s) { s.set_start(0.02); }, [](series& s) { s.set_start(0.1); },
         {0.1, 0.0, 0.1, 1.0}, {"start_changed"}},
        {"start past time stores 0", [](series& s) { s.set_start(0.02); }, [](series& s) { s.set_start(5.0); },
         {0.1, 0.0, 0.1, 1.0}, {"start_changed"}},
        {"start inside", nullptr, [](series& s) { s.set_start(0.03); }, {0.1, 0.03, 0.1, 1.0}, {"start_changed"}},
        {"stop past time stores time", [](series& s) { s.set_stop(0.05); }, [](series& s) { s.set_stop(7.0); },
         {0.1, 0.0, 0.1, 1.0}, {"stop_changed"}},
        {"stop inside", nullptr, [](series& s) { s.set_stop(0.04); }, {0.1, 0.0, 0.04, 1.0}, {"stop_changed"}},
        {"turns without a frequency keep the time", nullptr, [](series& s) { s.set_turns(3.0); },
         {0.1, 0.0, 0.1, 3.0}, {"turns_changed"}},
        {"fuzzy-equal time", nullptr, [](series& s) { s.set_time(0.1 * (1 + 1e-14)); }, {0.1, 0.0, 0.1, 1.0}, {}},
        {"fuzzy-equal turns", nullptr, [](series& s) { s.set_turns(1 + 1e-14); }, {0.1, 0.0, 0.1, 1.0}, {}},
        {"fuzzy-equal stop", nullptr, [](series& s) { s.set_stop(0.1 - 1e-15); }, {0.1, 0.0, 0.1, 1.0}, {}},
        {"a start of 0 equals only 0", nullptr, [](series& s) { s.set_start(1e-300); }, {0.1, 1e-300, 0.1, 1.0},
         {"start_changed"}},
    };
    const char* names[] = {"time_changed", "start_changed", "stop_changed", "turns_changed"};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        varn::test::device_rig rig(1000.0, 2);
        bare_curve c;
        c.s.set_x(rig.input(0));
        c.s.set_y(rig.input(1));
        if (k.before)
            k.before(c.s);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const char* n : names)
            spies.push_back(std::make_unique<QSignalSpy>(
                &c.s, QByteArray("2") + n + "()"));
        k.act(c.s);
        EXPECT_DOUBLE_EQ(c.s.time(), k.expected.time);
        EXPECT_DOUBLE_EQ(c.s.start(), k.expected.start);
        EXPECT_DOUBLE_EQ(c.s.stop(), k.expected.stop);
        EXPECT_DOUBLE_EQ(c.s.turns(), k.expected.turns);
        for (size_t i = 0; i < std::size(names); ++i) {
            const bool expected = std::find_if(k.emitted.begin(), k.emitted.end(), [&](const char* s) {
                                      return QByteArray(s) == names[i];
                                  }) != k.emitted.end();
            EXPECT_EQ(spies[i]->count(), expected ? 1 : 0) << names[i];
        }
    }
}

// X a 50 Hz sine: the measured frequency turns 5 turns into 0.1 s, and a
// reset brings the turns in line with a new time.
TEST(orbit_series, turns_follow_the_measured_frequency_of_x)
{
    varn::test::device_rig rig(1000.0, 2);
    bare_curve c;
    c.s.set_x(rig.input(0));
    c.s.set_y(rig.input(1));
    QSignalSpy freq(&c.s, &series::freq_changed);
    auto sine = [](int, size_t f) { return std::sin(2 * std::numbers::pi * 50 * double(f) / 1000.0); };
    rig.feed(500, sine, 100);
    EXPECT_GE(freq.count(), 1);
    EXPECT_NEAR(c.s.freq(), 50.0, 0.5);

    QSignalSpy time(&c.s, &series::time_changed);
    c.s.set_turns(5);
    EXPECT_NEAR(c.s.time(), 0.1, 1e-3);
    EXPECT_EQ(time.count(), 0) << "set_turns announces only the turns";
    // The reset restarted the measurement; once it has measured again, the
    // next reset brings the turns in line with the time.
    EXPECT_EQ(c.s.freq(), 0.0);
    rig.feed(200, sine, 100);
    const double f = c.s.freq();
    EXPECT_NEAR(f, 50.0, 1.0);
    c.s.set_time(0.2);
    EXPECT_DOUBLE_EQ(c.s.turns(), 0.2 * f);
}

// Autoscale: ±1.5 × the larger plain maximum of the two current blocks; no
// change of the axes where that maximum gives no range or a channel is
// missing.
TEST(orbit_series, autoscale)
{
    struct
    {
        const char* what;
        std::vector<double> x, y;
        bool with_y;
        double max;  // 0: the axes stay at ±1.5
    } cases[] = {
        {"larger maximum of Y", {0.5, -4.0}, {2.0, 1.0}, true, 3.0},
        {"plain maxima, not absolute values", {-4.0, 2.0}, {-3.0, 0.5}, true, 3.0},
        {"empty block", {}, {}, true, 0},
        {"all negative", {-1.0, -2.0}, {-0.5, -3.0}, true, 0},
        {"all zero", {0.0, 0.0}, {0.0, 0.0}, true, 0},
        {"not finite", {std::numeric_limits<double>::infinity()}, {1.0}, true, 0},
        {"Y missing", {1.0, 2.0}, {1.0, 2.0}, false, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        varn::test::device_rig rig(1000.0, 2);
        bare_curve c;
        c.s.set_x(rig.input(0));
        if (k.with_y)
            c.s.set_y(rig.input(1));
        rig.feed(std::vector<std::vector<double>>{k.x, k.y});
        c.s.autoscale();
        const double m = k.max > 0 ? k.max : 1.5;
        for (const ::chart::axis* a : {static_cast<::chart::axis*>(&c.ax), static_cast<::chart::axis*>(&c.ay)}) {
            EXPECT_DOUBLE_EQ(a->min(), -m);
            EXPECT_DOUBLE_EQ(a->max(), m);
        }
    }
}

// The five values on the element and back; a load stores them only (no
// reset, no signal, no new range) with the defaults 1, 0, 1, 1, 1, and keeps
// windows within 0 … 10000.
TEST(orbit_series, workspace_values)
{
    QDomDocument doc;
    varn::test::device_rig rig(1000.0, 2);
    {
        bare_curve c;
        c.s.set_time(2.5);
        c.s.set_stop(1.25);
        c.s.set_start(0.75);
        QDomElement e = doc.createElement("options");
        c.s.save(e);
        EXPECT_EQ(e.attributes().size(), 5);
        bare_curve d;
        d.s.load(e);
        EXPECT_EQ(d.s.time(), 2.5);
        EXPECT_EQ(d.s.start(), 0.75);
        EXPECT_EQ(d.s.stop(), 1.25);
        EXPECT_EQ(d.s.max(), 1.5);
    }
    struct
    {
        const char* xml;
        double time, start, stop, turns, max;
    } cases[] = {
        {R"(<options/>)", 1, 0, 1, 1, 1},
        {R"(<options start="-5" time="-1" stop="-2" turns="-3"/>)", 0, 0, 0, 0, 1},
        {R"(<options time="1e9" start="abc" stop="nan" turns="inf" max="4"/>)", 10000, 0, 0, 10000, 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.xml);
        ASSERT_TRUE(bool(doc.setContent(QString::fromLatin1(k.xml))));
        bare_curve c;
        c.s.set_x(rig.input(0));
        c.s.set_y(rig.input(1));
        rig.feed(100, ramp, 100);
        varn::test::settle_events();
        const int capacity = c.s.capacity();
        QSignalSpy time(&c.s, &series::time_changed);
        c.s.load(doc.documentElement());
        EXPECT_DOUBLE_EQ(c.s.time(), k.time);
        EXPECT_DOUBLE_EQ(c.s.start(), k.start);
        EXPECT_DOUBLE_EQ(c.s.stop(), k.stop);
        EXPECT_DOUBLE_EQ(c.s.turns(), k.turns);
        EXPECT_DOUBLE_EQ(c.s.max(), k.max);
        EXPECT_EQ(time.count(), 0);
        EXPECT_EQ(c.s.capacity(), capacity) << "no reset";
        EXPECT_EQ(points(c.s).size(), 100u);
        EXPECT_DOUBLE_EQ(c.ax.max(), 1.5) << "no new range";
    }
}

// Workspace elements with random values, random texts and random windows:
// loading, pairing and painting stay within the pairs held and the window
// within 0 … 10000.
TEST(orbit_series, fuzzed_workspace_values)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    std::cout << "orbit workspace fuzz seed " << seed << std::endl;
    QRandomGenerator random(seed);
    const char* texts[] = {"", "-", "1e308", "-1e308", "nan", "-inf", "inf", "0x10", "1,5", " 2 ", "-0", "1e-320"};
    auto text = [&]() -> QString {
        switch (random.bounded(3)) {
        case 0: return QString::fromLatin1(texts[random.bounded(int(std::size(texts)))]);
        case 1: return QString::number((random.bounded(40000.0) - 20000.0) / std::pow(10.0, random.bounded(6)));
        default: return QString::number(qint64(random.generate64()));
        }
    };
    varn::test::device_rig rig(1000.0, 2);
    varn::test::shown_orbit o({200, 200});
    QImage image(200, 200, QImage::Format_RGB32);
    QDomDocument doc;
    for (int i = 0; i < 200; ++i) {
        QDomElement e = doc.createElement("options");
        for (const char* name : {"time", "start", "stop", "turns", "max"})
            if (random.bounded(4) != 0)
                e.setAttribute(QLatin1String(name), text());
        // As the panel does: the values, then the channels, which reset.
        o.curve->load(e);
        for (double v : {o.curve->time(), o.curve->start(), o.curve->stop(), o.curve->turns()})
            ASSERT_TRUE(v >= 0 && v <= 10000) << "seed " << seed << ", round " << i << ": " << v;
        o.curve->set_x(nullptr);
        o.curve->set_y(nullptr);
        o.curve->set_x(rig.input(0));
        o.curve->set_y(rig.input(1));
        rig.feed(200, ramp, 100);
        varn::test::settle_events();
        ASSERT_LE(std::distance(o.curve->points_begin(), o.curve->points_end()), o.curve->capacity());
        QPainter painter(&image);
        o.chart->render(&painter);
    }
}

} // namespace
