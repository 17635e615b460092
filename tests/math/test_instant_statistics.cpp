/*
 * Exercises the instant statistics on analog_data sources. Each measurement is built from a JSON
 * configuration: "time" sets the window in seconds, and "delay", "avg", "single_shot" and "view"
 * are optional. Samples are pushed in blocks through feed, and each finished window is read from
 * the changed signal or from the measurement's accessors. The helpers here build ramps, window
 * configurations and type-erased factories, so one table or loop can cover every statistic.
 * Kurtosis is checked against scipy, run through the Python oracle, rather than a hand-worked
 * number.
 */
#include "core/analog_data.h"
#include "math/instant/ampl.h"
#include "math/instant/avg.h"
#include "math/instant/kurt.h"
#include "math/instant/max.h"
#include "math/instant/min.h"
#include "math/instant/offset.h"
#include "math/instant/peak.h"
#include "math/instant/peak_to_peak.h"
#include "math/instant/rms.h"
#include "math/instant/sum.h"
#include "math/instant/var.h"
#include "support/device_rig.h"
#include "support/python_oracle.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

using namespace varn;
using varn::test::device_rig;
using varn::test::feed;
namespace instant = varn::math::instant;

namespace {

using range = std::vector<double>;

// Delivers `input` in blocks of `block` samples and returns every result.
range results(analog_data& source, instant::value& m, const range& input, size_t block)
{
    range out;
    // The lambda captures `out` by reference, so the connection is dropped before returning; a
    // later emission would otherwise write into a vector that no longer exists.
    auto c = QObject::connect(&m, &instant::value::changed, [&](double v) { out.push_back(v); });
    feed(source, input, block);
    QObject::disconnect(c);
    return out;
}

range ramp(double first, double last)
{
    range r;
    // Both ends are included and the step is +1 or −1 by direction: ramp(1, 100) gives 100 values,
    // ramp(199, 0) gives 200 descending ones, and equal ends give a single value.
    for (double x = first; first <= last ? x <= last : x >= last; x += first <= last ? 1.0 : -1.0)
        r.push_back(x);
    return r;
}

QJsonObject window(double seconds)
{
    return QJsonObject{{QStringLiteral("time"), seconds}};
}

using factory = std::function<std::unique_ptr<instant::value>(analog_data*, QJsonObject)>;

template <class T>
factory make()
{
    // Hides the concrete statistic type so one table or array can hold them all; each call builds
    // a fresh measurement on the given source.
    return [](analog_data* s, QJsonObject c) { return std::make_unique<T>(s, c); };
}

} // namespace

// One window of 1..100: the worked values of every statistic. RMS divides by
// N: √(Σx² / 100), not √(Σx² / 99).
TEST(instant_statistics, over_one_window_of_1_to_100)
{
    // With 0.1 s at 1000 Hz the window is 100 samples, so one block of 1..100 fills exactly one
    // window and yields one result. var divides by N−1: Σ(x−50.5)² = 82,500 + 41,250/... i.e.
    // 833.25·100/99 = 841.67. peak is half of the 99 range, and offset is the midpoint (100+1)/2.
    const struct
    {
        const char* name;
        factory make;
        double expected;
    } cases[] = {
        {"avg", make<instant::avg>(), 50.5},
        {"sum", make<instant::sum>(), 5050.0},
        {"var", make<instant::var>(), 841.0 + 2.0 / 3.0},
        {"rms", make<instant::rms>(), std::sqrt(338350.0 / 100.0)},
        {"max", make<instant::max>(), 100.0},
        {"min", make<instant::min>(), 1.0},
        {"peak_to_peak", make<instant::peak_to_peak>(), 99.0},
        {"offset", make<instant::offset>(), 50.5},
        {"peak", make<instant::peak>(), 49.5},
        {"ampl", make<instant::ampl>(), 49.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each case keeps every measurement fed only by its own ramp.
        analog_data source(1000.0);
        auto m = c.make(&source, window(0.1));
        EXPECT_EQ(results(source, *m, ramp(1, 100), 100), range{c.expected});
    }

    analog_data source(1000.0);
    instant::kurt k(&source, window(0.1));
    // bias=False asks scipy for the bias-corrected excess kurtosis, which is the value the
    // measurement must match to 1e-12.
    const auto scipy = varn::test::parse_numbers(varn::test::python(QStringLiteral(
        "from scipy.stats import kurtosis\nprint(repr(kurtosis(range(1, 101), bias=False)))\n")));
    // Both size checks guard the [0] indexing that follows.
    ASSERT_EQ(scipy.size(), 1u);
    const range result = results(source, k, ramp(1, 100), 100);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_NEAR(result[0], scipy[0], 1e-12);

    // The worked example of the RMS fault: a constant 1 over 10 samples.
    analog_data slow(100.0);
    // 100 Hz over 0.1 s is a 10-sample window, so ten 1s give √(10/10) = 1, while a divisor of 9
    // would give √(10/9) ≈ 1.054.
    instant::rms r(&slow, window(0.1));
    EXPECT_EQ(results(slow, r, range(10, 1.0), 10), range{1.0});
}

TEST(instant_statistics, extremes_cover_the_whole_window_not_the_newest_block)
{
    // A block of 7 does not divide the 100-sample window, so windows close in the middle of a
    // block. With 200 samples there are two results whatever the block size: the second window is
    // 100..199, so its minimum is 100.
    for (size_t block : {100, 30, 7}) {
        analog_data source(1000.0);
        instant::max up(&source, window(0.1));
        instant::min down(&source, window(0.1));
        range out_up, out_down;
        QObject::connect(&up, &instant::value::changed, [&](double v) { out_up.push_back(v); });
        QObject::connect(&down, &instant::value::changed, [&](double v) { out_down.push_back(v); });
        const range input = ramp(0, 199);
        feed(source, input, block);
        EXPECT_EQ(out_up, (range{99, 199})) << block;
        EXPECT_EQ(out_down, (range{0, 100})) << block;
    }
    analog_data source(1000.0);
    instant::max m(&source, window(0.1));
    // Descending input: the first window is 199..100 and the second 99..0, so the maxima are 199
    // and 99.
    EXPECT_EQ(results(source, m, ramp(199, 0), 100), (range{199, 99}));
}

// Blocks of 30 samples against a window of 100: the first window completes in
// the 4th block (30, 30, 30, 10 | 20 ...), and each later result uses exactly
// the next 100 samples.
TEST(instant_statistics, first_result_after_the_block_that_completes_the_window)
{
    analog_data source(1000.0);
    instant::avg m(&source, window(0.1));
    QSignalSpy changed(&m, &instant::value::changed);
    range input = ramp(0, 299);
    std::vector<int> after_block;
    // 300 is a multiple of 30, so the last slice ends exactly at input.end().
    for (size_t pos = 0; pos < input.size(); pos += 30) {
        feed(source, range(input.begin() + std::ptrdiff_t(pos), input.begin() + std::ptrdiff_t(pos + 30)));
        after_block.push_back(int(changed.count()));
    }
    EXPECT_EQ(after_block, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3}));
    // values() holds only the latest result here, not all three.
    EXPECT_EQ(m.values(), QList<double>{249.5});
    // The means of 0..99, 100..199 and 200..299 are 49.5, 149.5 and 249.5.
    EXPECT_EQ(changed.at(0).at(0).toDouble(), 49.5);
    EXPECT_EQ(changed.at(1).at(0).toDouble(), 149.5);
    EXPECT_EQ(changed.at(2).at(0).toDouble(), 249.5);
    // 300 samples end exactly on a window boundary, so ptr() reads 0.
    EXPECT_DOUBLE_EQ(m.ptr(), 0.0);
}

// "delay" 0.25 s at 1000 Hz with blocks of 100: blocks 1 and 2 are skipped
// whole, block 3 from its 50th sample, later blocks whole. Block k carries
// the value k, so the first window's mean shows which samples it took.
TEST(instant_statistics, delay_skips_whole_and_partial_blocks_once)
{
    analog_data source(1000.0);
    // 0.25 s at 1000 Hz is 250 samples of delay, against a 100-sample window.
    instant::avg m(&source, QJsonObject{{QStringLiteral("time"), 0.1}, {QStringLiteral("delay"), 0.25}});
    range out;
    QObject::connect(&m, &instant::value::changed, [&](double v) { out.push_back(v); });
    for (int k = 1; k <= 6; ++k)
        feed(source, range(100, double(k)));
    // 3.5 = (50·3 + 50·4)/100; each later window slides by one block, and the last 50 sixes are
    // left waiting in the window.
    EXPECT_EQ(out, (range{3.5, 4.5, 5.5}));

    // A new start takes a new delay when given one, and keeps the window and
    // its position: half of it still holds the 6s.
    m.stop();
    // The new delay of 0.05 s is 50 samples; start returns true only when it actually starts.
    EXPECT_TRUE(m.start(0.05));
    // The second start is rejected because the measurement is already running.
    EXPECT_FALSE(m.start());
    out.clear();
    // The first 50 sevens are skipped, and the next 50 complete the window with the 50 held sixes:
    // (300+350)/100 = 6.5. The block of 8s then fills a whole window by itself.
    feed(source, range(100, 7.0));
    feed(source, range(100, 8.0));
    EXPECT_EQ(out, (range{6.5, 8.0}));
}

TEST(instant_statistics, single_shot_ends_after_avg_results_with_finished)
{
    analog_data source(1000.0);
    // 0.01 s at 1000 Hz is 10 samples, so each run of ten equal values k fills one window. After
    // three results the shot ends, and the 4s and 5s are ignored.
    instant::avg m(&source, QJsonObject{{QStringLiteral("time"), 0.01},
                                        {QStringLiteral("avg"), 3},
                                        {QStringLiteral("single_shot"), true}});
    std::vector<QString> events;
    QObject::connect(&m, &instant::value::changed, [&](double v) { events.push_back(QString::number(v)); });
    QObject::connect(&m, &instant::value::finished, [&] { events.push_back(QStringLiteral("finished")); });
    range input;
    for (int k = 1; k <= 5; ++k)
        input.insert(input.end(), 10, double(k));
    feed(source, input);
    EXPECT_EQ(events, (std::vector<QString>{"1", "2", "3", "finished"}));
    EXPECT_EQ(m.values(), (QList<double>{1, 2, 3}));
    // avg_value is the mean of 1, 2 and 3; acq_time is 3 windows × 0.01 s.
    EXPECT_DOUBLE_EQ(m.avg_value(), 2.0);
    EXPECT_DOUBLE_EQ(m.acq_time(), 0.03);
    // A finished shot emits nothing more, however much is fed.
    feed(source, input);
    EXPECT_EQ(events.size(), 4u);

    // A restart begins with an empty list; the window kept its samples.
    EXPECT_TRUE(m.start());
    EXPECT_TRUE(m.values().isEmpty());
    feed(source, range(30, 9.0));
    EXPECT_EQ(m.values(), (QList<double>{9, 9, 9}));
    // The restarted shot ended with its own finished, appended after the three 9s.
    EXPECT_EQ(events.back(), QStringLiteral("finished"));

    // Stopping from a receiver of changed is not a completed shot.
    instant::avg n(&source, window(0.01));
    int finished = 0;
    // The stop runs inside the first changed emission, so the two further windows in the 30
    // samples produce nothing.
    QObject::connect(&n, &instant::value::changed, &n, &instant::value::stop);
    QObject::connect(&n, &instant::value::finished, [&] { ++finished; });
    feed(source, range(30, 1.0));
    EXPECT_EQ(n.values().size(), 1);
    EXPECT_EQ(finished, 0);
}

TEST(instant_statistics, window_under_ten_samples_is_raised_to_ten)
{
    // 0.1 s at 50 Hz would be 5 samples; raising it to 10 makes the time 0.2 s.
    analog_data source(50.0);
    instant::avg m(&source, window(0.1));
    EXPECT_DOUBLE_EQ(m.time(), 0.2);
    EXPECT_EQ(m.data().size(), 10);
    QSignalSpy time_changed(&m, &instant::value::time_changed);
    m.set_time(0.1);
    EXPECT_EQ(time_changed.count(), 1);
    // 0.3 s at 50 Hz is 15 samples, above the minimum, so it is taken as given.
    m.set_time(0.3);
    EXPECT_EQ(time_changed.count(), 1);
    EXPECT_EQ(m.data().size(), 15);
}

// Values from a configuration or a script that would once have wrapped or
// asked for an absurd window.
TEST(instant_statistics, configuration_out_of_range_is_clamped_or_ignored)
{
    analog_data source(1000.0);
    // The negative delay has no effect, since the first 10 samples already give a result. The
    // negative avg count becomes 1.
    instant::avg m(&source, QJsonObject{{QStringLiteral("time"), 0.01},
                                        {QStringLiteral("delay"), -2.0},
                                        {QStringLiteral("avg"), -3}});
    EXPECT_EQ(m.avg_cnt(), 1u);
    EXPECT_EQ(results(source, m, range(10, 4.0), 10), range{4.0});
    m.set_avg_cnt(0);
    EXPECT_EQ(m.avg_cnt(), 1u);

    // set_time leaves the window unchanged for a value over the limit and for NaN.
    m.set_time(1e9);
    m.set_time(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(m.time(), 0.01);

    // The constructor clamps instead: 1e9 s becomes 100 s, which is 100,000 samples at 1000 Hz.
    instant::avg longest(&source, window(1e9));
    EXPECT_DOUBLE_EQ(longest.time(), 100.0);
    EXPECT_EQ(longest.data().size(), 100000);
}

// A window that held a NaN or an infinity gives whatever that makes of it;
// the next window is clean again, and the running sum recovers as soon as
// the bad sample has been overwritten.
TEST(instant_statistics, recover_once_a_non_finite_sample_has_left_the_window)
{
    const factory all[] = {make<instant::avg>(),  make<instant::sum>(),          make<instant::var>(),
                           make<instant::rms>(),  make<instant::kurt>(),         make<instant::max>(),
                           make<instant::min>(),  make<instant::peak_to_peak>(), make<instant::offset>(),
                           make<instant::peak>(), make<instant::ampl>()};
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
        for (const auto& f : all) {
            // The clean twin gets the same ramp without the bad sample and supplies the expected
            // values.
            analog_data clean_source(100.0), source(100.0);
            auto clean = f(&clean_source, window(0.1));
            auto m = f(&source, window(0.1));
            // 40 samples at 100 Hz, in 10-sample windows fed 4 at a time, give 4 results. Index 13
            // falls in the second window (10..19), so out[1] is not compared.
            range input = ramp(1, 40);
            const range expected = results(clean_source, *clean, input, 4);
            input[13] = bad;
            const range out = results(source, *m, input, 4);
            ASSERT_EQ(out.size(), 4u);
            EXPECT_EQ(out[0], expected[0]) << m->name().toStdString();
            EXPECT_EQ(out[2], expected[2]) << m->name().toStdString() << " " << bad;
            EXPECT_EQ(out[3], expected[3]) << m->name().toStdString() << " " << bad;
        }
    }
    analog_data source(100.0);
    instant::sum s(&source, window(0.1));
    // The window is now full and includes the NaN at its third place.
    feed(source, {1, 2, std::numeric_limits<double>::quiet_NaN(), 4, 5, 6, 7, 8, 9, 10});
    feed(source, {1, 1, 1});
    // The three 1s replace the oldest 1, 2 and NaN, giving 1+1+1 + 4+…+10 = 52.
    EXPECT_EQ(s.get_value(), 3.0 + 4 + 5 + 6 + 7 + 8 + 9 + 10);
}

TEST(instant_statistics, range_and_amplitude_of_a_sine)
{
    constexpr double rate = 1000.0;
    range sine(100);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 1.0 + 2.0 * std::sin(2.0 * std::numbers::pi * double(i) / 100.0);
    analog_data source(rate);
    instant::peak_to_peak p2p(&source, window(0.1));
    instant::offset off(&source, window(0.1));
    instant::peak pk(&source, window(0.1));
    feed(source, sine);
    EXPECT_NEAR(p2p.get_value(), 4.0, 1e-12);
    EXPECT_NEAR(off.get_value(), 1.0, 1e-12);
    EXPECT_NEAR(pk.get_value(), 2.0, 1e-12);

    // In dB against the channel's reference of 1: amplitude 2 is 6.02 dB,
    // its RMS √2 is 3.01 dB.
    device_rig rig(rate);
    auto& input = *rig.input();
    // "view" 1 selects the dB view, as the unit check below confirms.
    instant::ampl a(&input, QJsonObject{{QStringLiteral("time"), 0.1}, {QStringLiteral("view"), 1}});
    instant::rms r(&input, QJsonObject{{QStringLiteral("time"), 0.1}, {QStringLiteral("view"), 1}});
    EXPECT_EQ(a.unit(), units::db);
    for (auto& x : sine)
        x -= 1.0;
    rig.feed(sine);
    EXPECT_NEAR(a.get_value(), 20.0 * std::log10(2.0), 1e-9);
    EXPECT_NEAR(r.get_value(), 20.0 * std::log10(std::sqrt(2.0)), 1e-9);
    QSignalSpy unit_changed(&r, &instant::rms::unit_changed);
    // Both calls set the same unit, so the spy sees one emission; the repeat emits nothing.
    r.setProperty("unit", QVariant::fromValue(units::unit));
    r.set_unit(units::unit);
    EXPECT_EQ(unit_changed.count(), 1);
    rig.feed(sine);
    // With the plain unit, the RMS is read linearly as √2.
    EXPECT_NEAR(r.get_value(), std::sqrt(2.0), 1e-12);
}

TEST(instant_statistics, detached_from_a_deleted_source)
{
    auto source = std::make_unique<analog_data>(1000.0);
    instant::avg m(source.get(), window(0.01));
    // After the source is gone, dt and ptr read 0 and set_time leaves the window as it was.
    source.reset();
    EXPECT_EQ(m.dt(), 0.0);
    EXPECT_EQ(m.ptr(), 0.0);
    m.set_time(0.5);
    EXPECT_DOUBLE_EQ(m.time(), 0.01);
}
