#include "math/instant/delta_phase.h"
#include "math/instant/freq.h"
#include "math/instant/last_front.h"
#include "support/device_rig.h"
#include "support/signals.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace varn;
using varn::test::feed;
using varn::test::sine;
namespace instant = varn::math::instant;

namespace {

using range = std::vector<double>;

// Smallest distance between two angles in degrees.
double angle_between(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

// A 50 Hz sine at 10 kHz over windows of 0.1 s: five crossings 200 samples
// apart in every window, whatever the blocks; a level the signal never
// crosses reads 0. The sine starts near its top, so a first sample compared
// with the empty slot before it would add a crossing at sample 0.
TEST(block_frequency, sine_reads_its_frequency_at_a_fixed_or_automatic_level)
{
    const struct
    {
        const char* name;
        double offset;
        double dc; // NaN: automatic
        double expected;
    } cases[] = {
        {"centred, automatic", 0.0, NAN, 50.0},
        {"offset 2, automatic", 2.0, NAN, 50.0},
        {"offset 2, dc 0", 2.0, 0.0, 0.0},
        {"centred, dc 0", 0.0, 0.0, 50.0},
        {"centred, dc 0.5", 0.0, 0.5, 50.0},
    };
    for (const auto& c : cases) {
        for (size_t block : {1000, 30}) {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
            analog_data source(10000.0);
            QJsonObject config{{QStringLiteral("time"), 0.1}};
            if (!std::isnan(c.dc))
                config[QStringLiteral("dc")] = c.dc;
            instant::freq f(&source, config);
            range out;
            QObject::connect(&f, &instant::value::changed, [&](double v) { out.push_back(v); });
            feed(source, sine(3000, 10000.0, 50.0, 1.0, 100.0, 0, c.offset), block);
            ASSERT_EQ(out.size(), 3u);
            for (double v : out)
                EXPECT_NEAR(v, c.expected, 1e-9);
            if (c.expected == 0.0) {
                EXPECT_TRUE(f.fronts().isEmpty());
                EXPECT_EQ(f.variance(), 0.0);
                continue;
            }
            EXPECT_LT(std::abs(f.variance()), 1e-15);
            const auto periods = f.periods();
            ASSERT_EQ(periods.size(), 5);
            EXPECT_EQ(periods[0].toDouble(), 0.0);
            for (int i = 1; i < periods.size(); ++i)
                EXPECT_NEAR(periods[i].toDouble(), 0.02, 1e-15);
        }
    }
}

// Rising crossings at chosen samples (rate 1000, window of 20 samples):
// fronts and periods follow the window as it slides, a single period has no
// variance, and a new window length starts afresh.
TEST(block_frequency, fronts_and_periods_follow_the_sliding_window)
{
    analog_data source(1000.0);
    instant::freq f(&source, QJsonObject{{QStringLiteral("time"), 0.02}, {QStringLiteral("dc"), 0.0}});
    range x(40, -1.0);
    for (size_t n : {3, 4, 10, 11, 12, 25, 31, 32, 39})
        x[n] = 1.0;
    // Crossings at 3, 10 | 25, 31, 39.
    range out;
    QObject::connect(&f, &instant::value::changed, [&](double v) { out.push_back(v); });
    feed(source, range(x.begin(), x.begin() + 20), 7);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(out[0], 1.0 / 0.007);
    EXPECT_TRUE(std::isnan(f.variance()));
    EXPECT_EQ(f.fronts(), (QJsonArray{0.003, 0.010}));
    EXPECT_EQ(f.periods(), (QJsonArray{0.0, 0.007}));

    feed(source, range(x.begin() + 20, x.end()), 7);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out[1], 2.0 / 0.014);
    EXPECT_EQ(f.fronts(), (QJsonArray{0.025, 0.031, 0.039}));
    EXPECT_NEAR(f.variance(), 2e-6, 1e-18); // periods of 6 and 8 ms

    f.set_time(0.02);
    EXPECT_TRUE(f.fronts().isEmpty());
    EXPECT_EQ(f.variance(), 0.0);

    // The level is announced on every set, and a NaN is refused.
    QSignalSpy dc(&f, &instant::freq::dc_changed);
    f.set_dc(0.0);
    f.set_dc(NAN);
    EXPECT_EQ(dc.count(), 1);
    EXPECT_EQ(f.dc(), 0.0);
}

// The age of the newest rising zero crossing, counted from the end of the
// block in which the window completed, for blocks shorter than, equal to and
// longer than the window: x(n) = n mod 13 − 6.5 rises through 0 at every
// n ≡ 7 (mod 13).
TEST(block_frequency, last_front_is_the_age_of_the_newest_crossing_at_the_block_end)
{
    for (size_t block : {7, 20, 45}) {
        SCOPED_TRACE(block);
        analog_data source(1000.0);
        instant::last_front m(&source, QJsonObject{{QStringLiteral("time"), 0.02}});
        EXPECT_EQ(m.front(), instant::last_front::none);
        size_t end = 0;
        int checked = 0;
        QObject::connect(&m, &instant::value::changed, [&](double) {
            size_t crossing = end;
            while (crossing % 13 != 7)
                --crossing;
            EXPECT_EQ(m.front(), end - crossing + 1) << "block ending at " << end;
            ++checked;
        });
        for (size_t pos = 0; pos < 400; pos += block) {
            source.clear();
            for (size_t n = pos; n < pos + block; ++n)
                source.push_back(double(n % 13) - 6.5);
            end = pos + block - 1;
            source.set_data(source.begin(), source.end());
        }
        EXPECT_GE(checked, 19);
    }
    // A window without a crossing leaves the front as it was; tuning forgets
    // it.
    analog_data source(1000.0);
    instant::last_front m(&source, QJsonObject{{QStringLiteral("time"), 0.02}});
    feed(source, range{-1.0, 1.0}, 2);
    feed(source, range(18, 1.0), 18);
    EXPECT_EQ(m.front(), 19u);
    feed(source, range(20, 2.0), 20);
    EXPECT_EQ(m.front(), 19u);
    m.set_freq(50.0);
    EXPECT_EQ(m.front(), instant::last_front::none);
    EXPECT_DOUBLE_EQ(m.time(), 0.022);
}

// Two channels at 10 kHz, the second leading the first: every window gives
// a phase within one sample (360 · f / rate degrees) of the true one, also
// when the period is not a whole number of samples (47 Hz) and for a
// frequency that reads exactly the tuned one (50 Hz: 200 samples). At 50 Hz
// every block of 1000 ends 106 samples after the first channel's crossing,
// so with a lead of 200° the second channel's newest crossing is the more
// recent one in every window.
TEST(block_phase, reads_the_lead_of_the_second_channel_within_one_sample)
{
    for (double f : {50.0, 47.0}) {
        for (double lead : {30.0, 90.0, 200.0}) {
            SCOPED_TRACE(testing::Message() << f << " Hz, " << lead << "°");
            analog_data first(10000.0), second(10000.0);
            instant::delta_phase m(&first, &second, QJsonObject());
            range out;
            QObject::connect(&m, &instant::value::changed, [&](double v) { out.push_back(v); });
            const range a = sine(20000, 10000.0, f, 1.0, 190.0);
            const range b = sine(20000, 10000.0, f, 1.0, 190.0 + lead);
            for (size_t pos = 0; pos < a.size(); pos += 1000) {
                feed(first, range(a.begin() + std::ptrdiff_t(pos), a.begin() + std::ptrdiff_t(pos + 1000)), 1000);
                feed(second, range(b.begin() + std::ptrdiff_t(pos), b.begin() + std::ptrdiff_t(pos + 1000)), 1000);
            }
            // The meter's first window and the retune take the first
            // blocks.
            ASSERT_GE(out.size(), 70u);
            for (double v : out)
                EXPECT_LE(angle_between(v, lead), 360.0 * f / 10000.0) << v;
            EXPECT_EQ(m.values().size(), 1);
        }
    }
}

// Phases on both sides of 0°: the first channel crosses at the last sample of
// every block of 200 (50 Hz at 10 kHz); the second crosses one sample before
// it (1.8°) in some blocks and one sample after it in others, where its
// newest crossing is a period old (358.2°). Averaged over two windows the
// phase stays near 0°, never near 180°, and the list keeps the raw phases.
TEST(block_phase, averages_across_the_wrap_as_angles)
{
    analog_data first(10000.0), second(10000.0);
    instant::delta_phase m(&first, &second, QJsonObject{{QStringLiteral("avg"), 2}});
    range announced;
    QList<double> raw;
    QObject::connect(&m, &instant::value::changed, [&](double v) {
        announced.push_back(v);
        raw.append(m.values().back());
        EXPECT_EQ(m.avg_value(), v);
    });
    // A rising crossing at every n ≡ shift (mod 200).
    auto wave = [](size_t n, int shift) { return std::sin(2.0 * std::numbers::pi * (double(n) - shift + 0.5) / 200.0); };
    for (size_t k = 0; k < 60; ++k) {
        const int shift = (k / 2) % 2 ? 1 : -1;
        range a, b;
        for (size_t n = 200 * k + 1; n <= 200 * k + 200; ++n) {
            a.push_back(wave(n, 0));
            b.push_back(wave(n, shift));
        }
        feed(first, a, a.size());
        feed(second, b, b.size());
    }
    ASSERT_GE(announced.size(), 20u);
    bool mixed = false;
    for (double v : announced) {
        EXPECT_LE(angle_between(v, 0.0), 1.8 + 1e-9) << v;
        mixed = mixed || angle_between(v, 0.0) < 1e-9;
    }
    EXPECT_TRUE(mixed);
    int above = 0;
    for (double a : raw) {
        EXPECT_TRUE(std::abs(a - 1.8) < 1e-9 || std::abs(a - 358.2) < 1e-9) << a;
        above += a > 180.0;
    }
    EXPECT_GT(above, 0);
    EXPECT_LT(above, raw.size());
}
