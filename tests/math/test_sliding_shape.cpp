#include "math/moving/freq.h"
#include "math/moving/period.h"
#include "math/moving/thresh.h"
#include "support/device_rig.h"
#include "support/log_capture.h"

#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varn;
using varn::test::feed;
namespace moving = varn::math::moving;

namespace {

using range = std::vector<double>;
using trigger = std::pair<bool, qulonglong>;

// A 10 Hz square wave at 1000 Hz between `low` and `high`, starting high:
// rising edges at every 100th sample.
range square(size_t count, double low, double high)
{
    range x(count);
    for (size_t n = 0; n < count; ++n)
        x[n] = n % 100 < 50 ? high : low;
    return x;
}

// Feeds `input` and returns the channel's output, one sample per input
// sample.
range run(analog_data& source, const analog_data& channel, const range& input, size_t block)
{
    range out;
    for (size_t pos = 0; pos < input.size(); pos += block) {
        feed(source, range(input.begin() + std::ptrdiff_t(pos), input.begin() + std::ptrdiff_t(pos + block)), block);
        out.insert(out.end(), channel.begin(), channel.end());
    }
    return out;
}

std::vector<trigger> triggers(const QSignalSpy& spy)
{
    std::vector<trigger> t;
    for (const auto& args : spy)
        t.emplace_back(args.at(0).toBool(), args.at(1).toULongLong());
    return t;
}

} // namespace

// Ten rising edges 100 samples apart in a window of one second: (10 − 1) ×
// 1000 / 900 = 10 Hz and 0.1 s, as soon as the window is full; a level the
// signal never crosses reads 0.
TEST(sliding_shape, square_wave_frequency_and_period)
{
    const struct
    {
        const char* name;
        double low, high;
        QVariant dc_type, dc;
        double frequency;
    } cases[] = {
        {"automatic level", -1.0, 1.0, {}, {}, 10.0},
        {"automatic level at 2", 1.0, 3.0, {}, {}, 10.0},
        {"level 0, never crossed", 1.0, 3.0, 1, {}, 0.0},
        {"level 2.5", 1.0, 3.0, 1, 2.5, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        analog_data source(1000.0);
        auto f = new moving::freq(&source, false);
        auto p = new moving::period(&source, false);
        for (moving::freq* m : {f, static_cast<moving::freq*>(p)}) {
            if (c.dc_type.isValid()) {
                EXPECT_TRUE(m->set_parameter(QStringLiteral("dc_type"), c.dc_type));
            }
            if (c.dc.isValid()) {
                EXPECT_TRUE(m->set_parameter(QStringLiteral("dc"), c.dc));
            }
        }
        range periods;
        QObject::connect(p, &analog_data::data_changed, [&] { periods.insert(periods.end(), p->begin(), p->end()); });
        const range frequencies = run(source, *f, square(3000, c.low, c.high), 100);
        ASSERT_EQ(periods.size(), 3000u);
        for (size_t n = 999; n < 3000; ++n) {
            ASSERT_EQ(frequencies[n], c.frequency) << n;
            ASSERT_EQ(periods[n], c.frequency == 0.0 ? 0.0 : 0.1) << n;
        }
    }
}

// Crossings leave with their samples: periods of 37, 50, 100 and 73 samples
// in a window of 300, blocks of 64, against a brute-force count of the rising
// crossings of the level in each window (a periodic signal would read right
// even if no crossing ever left).
TEST(sliding_shape, frequency_forgets_crossings_that_left_the_window)
{
    constexpr double rate = 1000.0;
    constexpr size_t window = 300;
    range x;
    for (size_t k = 0; x.size() < 1600; ++k) {
        const size_t period = std::vector<size_t>{37, 50, 100, 73}[k % 4];
        for (size_t i = 0; i < period; ++i)
            x.push_back(i < period / 2 ? 3.0 : 1.0);
    }
    x.resize(1600);
    analog_data source(rate);
    auto f = new moving::freq(&source, false);
    f->set_time(window / rate);
    f->set_dc(2.0);
    const range out = run(source, *f, x, 64);
    ASSERT_EQ(out.size(), x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        std::vector<size_t> crossings;
        for (size_t i = n + 1 >= window ? n + 1 - window : 0; i <= n; ++i)
            if (i > 0 && x[i - 1] <= 2.0 && x[i] > 2.0)
                crossings.push_back(i);
        const double expected = crossings.size() < 2 ? 0.0
                                                     : double(crossings.size() - 1) * rate
                                                           / double(crossings.back() - crossings.front());
        ASSERT_DOUBLE_EQ(out[n], expected) << n;
    }
}

// "dc_type" 1 fixes the level at 0 and shows the "31_dc" row; 0 returns to
// the automatic level. The workspace keeps the level, infinity for automatic.
TEST(sliding_shape, level_rows_and_persistence)
{
    analog_data source(1000.0);
    auto f = new moving::freq(&source, false);
    QSignalSpy changed(f, &moving::freq::dc_changed);
    EXPECT_FALSE(f->settings().contains(QStringLiteral("31_dc")));
    EXPECT_TRUE(f->set_parameter(QStringLiteral("dc_type"), 1));
    EXPECT_TRUE(f->set_parameter(QStringLiteral("dc_type"), 1));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f->dc(), 0.0);
    auto rows = f->settings();
    EXPECT_EQ(rows.value(QStringLiteral("30_dc_type")).toObject().value(QStringLiteral("value")).toInt(), 1);
    EXPECT_EQ(rows.value(QStringLiteral("31_dc")).toObject().value(QStringLiteral("value")).toDouble(), 0.0);
    EXPECT_TRUE(f->set_parameter(QStringLiteral("dc_type"), 0));
    EXPECT_TRUE(f->automatic());
    EXPECT_FALSE(f->settings().contains(QStringLiteral("31_dc")));

    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("channel"));
    f->save(e);
    f->set_dc(2.5);
    f->load(e);
    EXPECT_TRUE(f->automatic()) << e.attribute(QStringLiteral("dc")).toStdString();
    e.setAttribute(QStringLiteral("dc"), 2.5);
    f->load(e);
    EXPECT_EQ(f->dc(), 2.5);
    varn::test::log_capture log;
    e.setAttribute(QStringLiteral("dc"), QStringLiteral("level"));
    f->load(e);
    EXPECT_TRUE(f->automatic());
    EXPECT_EQ(log.lines_matching(QStringLiteral("\"level\"")), 1);
}

// W = 3, level 1: 2, 2, 2 fill the window at or above the level, 0 breaks
// the run. A new window length ends a trigger with a signal; a new level
// ends it without one.
TEST(sliding_shape, threshold_triggers_on_whole_windows)
{
    analog_data source(3.0);
    auto t = new moving::thresh(&source, false);
    ASSERT_EQ(t->values_size(), 3);
    QSignalSpy spy(t, &moving::thresh::triggered);
    EXPECT_EQ(run(source, *t, {2, 2, 2, 0}, 1), (range{0, 0, 1, 0}));
    EXPECT_EQ(triggers(spy), (std::vector<trigger>{{true, 0}, {false, 3}}));

    run(source, *t, {5, 5, 5}, 3);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(triggers(spy).back(), (trigger{true, 4}));
    t->set_time(2.0 / 3.0);
    EXPECT_EQ(triggers(spy).back(), (trigger{false, 7}));

    run(source, *t, {5, 5}, 2);
    ASSERT_EQ(spy.count(), 5);
    QSignalSpy level(t, &moving::thresh::level_changed);
    EXPECT_TRUE(t->set_parameter(QStringLiteral("level"), 4.0));
    EXPECT_EQ(level.count(), 1);
    EXPECT_EQ(spy.count(), 5);
    EXPECT_EQ(t->settings().value(QStringLiteral("30_level")).toObject().value(QStringLiteral("value")).toDouble(), 4.0);
}

// After a new level, a signal that stays above it triggers once a whole
// window of new samples is at or above it: the samples that were in the
// window at the change are not counted off when they leave.
TEST(sliding_shape, threshold_counts_afresh_after_a_new_level)
{
    analog_data source(3.0);
    auto t = new moving::thresh(&source, false);
    QSignalSpy spy(t, &moving::thresh::triggered);
    run(source, *t, {2, 2, 2}, 3);
    t->set_level(1.5);
    EXPECT_EQ(run(source, *t, {2, 2, 2, 2, 1, 2}, 1), (range{0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(triggers(spy), (std::vector<trigger>{{true, 0}, {true, 3}, {false, 7}}));

    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("channel"));
    t->save(e);
    EXPECT_EQ(e.attribute(QStringLiteral("level")).toDouble(), 1.5);
    e.removeAttribute(QStringLiteral("level"));
    t->load(e);
    EXPECT_EQ(t->level(), 1.0);
}
