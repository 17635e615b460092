/*
 * Checks how a revolution is turned into equal angle steps. build_angle_map pairs measured pulse
 * positions with their nominal angles, or falls back to the identity map when the pulses don't
 * fit. resample_revolution uses that map to resample each channel at a clamped count.
 * rotation_error_degrees reports how far the shaft runs from uniform rotation. A synthetic shaft
 * with a known sinusoidal angle wobble, its inverse and pulses at its true angles supply exact
 * values to compare against.
 */
#include "gui/revscope/angle_resampling.h"

#include "revscope_fixtures.h"

#include <limits>
#include <numbers>

using namespace revscope_test;

namespace {

// The two-point map that every case that does not fit must fall back to.
const QList<double> identity{0.0, 1.0};

// A shaft whose angle (as a fraction of a turn) runs ahead and behind
// uniform rotation within each revolution: φ(u) = u + 0.01 sin(2πu).
double shaft_angle(double u)
{
    // φ(0) = 0 and φ(1) = 1, and φ′ = 1 + 0.02π cos(2πu) stays at or above about 0.937, so φ rises
    // steadily. At u = 0.25 the shaft is at 0.26, which is 0.01 turn or 3.6° ahead.
    return u + 0.01 * std::sin(2 * std::numbers::pi * u);
}

// The time fraction at which the shaft reaches the angle fraction.
double time_at_angle(double angle)
{
    // Newton's method on φ(u) − angle, starting from the angle itself. The derivative never drops
    // below about 0.937, so each step is well defined, and 50 steps are far more than convergence
    // needs.
    double u = angle;
    for (int i = 0; i < 50; ++i)
        u -= (shaft_angle(u) - angle) / (1 + 0.02 * std::numbers::pi * std::cos(2 * std::numbers::pi * u));
    return u;
}

// Angular pulses at true angles k / pulses, k = 1 … pulses − 1, as the
// extractor reports them after the tacho edge.
QList<double> pulses_at_true_angles(int pulses)
{
    QList<double> positions;
    // k starts at 1 because the pulse at the tacho edge, angle 0, is not reported. With 4 pulses
    // this gives the times of angles 0.25, 0.5 and 0.75.
    for (int k = 1; k < pulses; ++k)
        positions.append(time_at_angle(double(k) / pulses));
    return positions;
}

// One revolution at 10 kHz whose single channel is sin(3φ) sampled at equal time steps i /
// samples, so its phase carries the shaft's wobble. With zero pulses, angular_pulses stays empty.
revolution_frame shaft_revolution(int samples, int pulses)
{
    revolution_frame f;
    f.rate = 10000;
    f.pulses_per_revolution = pulses;
    if (pulses > 0)
        f.angular_pulses = pulses_at_true_angles(pulses);
    QList<double> third_order(samples);
    for (int i = 0; i < samples; ++i)
        third_order[i] = std::sin(2 * std::numbers::pi * 3 * shaft_angle(double(i) / samples));
    f.channels.append(channel(0, third_order));
    return f;
}

} // namespace

// Both lists include the ends 0 and 1. With a first pulse at 0°, count − 1 pulses are expected
// after the edge. At 45° and 4 per turn, the nominal angles are 0.125, 0.375, 0.625 and 0.875, so
// four are expected. A count of zero or below spreads the given pulses evenly: three give 0.25,
// 0.5 and 0.75. A NaN first angle lands one spacing in, at 90° for 4 per turn.
TEST(angle_map, is_built_from_pulses_that_fit_else_identity)
{
    struct
    {
        const char* name;
        QList<double> pulses;
        int pulses_per_revolution;
        double first_degrees;
        QList<double> measured;
        QList<double> nominal;
        bool from_pulses;
    } cases[]{
        {"pulses near their nominal angles", {0.24, 0.51, 0.76}, 4, 0, {0, 0.24, 0.51, 0.76, 1},
         {0, 0.25, 0.5, 0.75, 1}, true},
        {"one pulse more than expected", {0.2, 0.4, 0.6, 0.8}, 4, 0, identity, identity, false},
        {"one pulse fewer than expected", {0.24, 0.51}, 4, 0, identity, identity, false},
        {"a first pulse at 45 degrees expects four", {0.1, 0.4, 0.6, 0.9}, 4, 45, {0, 0.1, 0.4, 0.6, 0.9, 1},
         {0, 0.125, 0.375, 0.625, 0.875, 1}, true},
        {"a first pulse just below a turn", {0.9}, 1, 359.999999, {0, 0.9, 1}, {0, 359.999999 / 360, 1}, true},
        {"one pulse per turn expects none after the edge", {0.5}, 1, 0, identity, identity, false},
        {"an unknown count spreads the pulses evenly", {0.2, 0.5, 0.7}, 0, 0, {0, 0.2, 0.5, 0.7, 1},
         {0, 0.25, 0.5, 0.75, 1}, true},
        {"a negative count spreads them too", {0.3}, -7, 0, {0, 0.3, 1}, {0, 0.5, 1}, true},
        {"a pulse at the tacho edge", {0, 0.5, 0.75}, 4, 0, identity, identity, false},
        {"pulses out of order", {0.5, 0.25, 0.75}, 4, 0, identity, identity, false},
        {"a repeated pulse", {0.25, 0.25, 0.75}, 4, 0, identity, identity, false},
        {"a pulse at a full turn", {0.3, 1.0}, 0, 0, identity, identity, false},
        {"a NaN pulse", {0.3, not_a_number}, 0, 0, identity, identity, false},
        {"no pulses", {}, 4, 0, identity, identity, false},
        {"a huge count with few pulses", {0.5}, std::numeric_limits<int>::max(), 0, identity, identity, false},
        {"a NaN first angle counts as one spacing", {0.24, 0.51, 0.76}, 4, not_a_number, {0, 0.24, 0.51, 0.76, 1},
         {0, 0.25, 0.5, 0.75, 1}, true},
        {"a first angle beyond a turn expects none", {0.5}, 4, 1e300, identity, identity, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs are pre-filled with 7s to show they are replaced, not appended to.
        QList<double> measured{7, 7, 7};
        QList<double> nominal{7};
        EXPECT_EQ(build_angle_map(c.pulses, c.pulses_per_revolution, c.first_degrees, measured, nominal),
                  c.from_pulses);
        EXPECT_EQ(measured, c.measured);
        // Nominal values come from divisions such as 359.999999 / 360, so they are compared to
        // within 1e-15. Measured values are the pulses themselves and are compared exactly.
        ASSERT_EQ(nominal.size(), c.nominal.size());
        for (qsizetype i = 0; i < nominal.size(); ++i)
            EXPECT_NEAR(nominal[i], c.nominal[i], 1e-15) << i;
    }
}

// Channels of one sample or none are dropped. A count below 2 becomes 2, and a count above 65536
// becomes 65536.
TEST(angle_resampling, without_pulses_interpolates_periodically_within_the_count_limits)
{
    revolution_frame f;
    f.rate = 1000;
    f.channels = {channel(0, ramp(1000)), channel(1, {3.0}), channel(2, {})};
    for (const auto& [asked, used] : std::vector<std::pair<int, qsizetype>>{
             {1024, 1024}, {1, 2}, {-5, 2}, {100000, 65536}, {std::numeric_limits<int>::max(), 65536}}) {
        SCOPED_TRACE(asked);
        // Starts true so that the check below proves the flag was written.
        bool map_used = true;
        const revolution_frame r = resample_revolution(f, asked, &map_used);
        EXPECT_FALSE(map_used);
        EXPECT_EQ(r.rate, f.rate);
        ASSERT_EQ(r.channels.size(), 1); // the one-sample and empty channels are left out
        EXPECT_EQ(r.channels[0].name, QStringLiteral("ch0"));
        ASSERT_EQ(r.channels[0].samples.size(), used);
    }
    // 1000 ramp samples at 1024 points: position j × 1000 / 1024, and past
    // the last sample the interpolation runs back towards the first.
    const QList<double> r = resample_revolution(f, 1024).channels[0].samples;
    // r[512] sits at 512 × 1000 / 1024 = 500. r[1023] sits at x ≈ 999.023, between sample 999
    // (value 999) and sample 0 (value 0), which gives 999 × (1 − 0.023) ≈ 975.6.
    EXPECT_NEAR(r[512], 500.0, 1e-12);
    EXPECT_NEAR(r[1000], 1000 * 1000 / 1024.0, 1e-9);
    const double x = 1023 * 1000 / 1024.0;
    EXPECT_NEAR(r[1023], 999 * (1 - (x - 999)), 1e-9);
}

// Without the map, the 0.01-turn wobble shifts the phase of order 3 by up to 2π·3·0.01 ≈ 0.19 rad,
// so the error stays at 0.1 or more.
TEST(angle_resampling, corrects_a_shaft_turning_unevenly)
{
    // Samples of sin(3θ) equal in time; at equal angle steps they must be
    // sin(2π·3j/S). Denser angular pulses make the piecewise-linear map
    // closer to the shaft's real motion.
    const int samples_per_revolution = 1024;
    struct
    {
        const char* name;
        int pulses;
        bool map_used;
        double at_least;
        double below;
    } cases[]{
        {"64 pulses", 64, true, 0, 1e-3},
        {"8 pulses", 8, true, 1e-3, 0.03},
        {"no pulses: plain time resampling", 0, false, 0.1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set opposite to the expected value so that a result left unwritten would fail.
        bool map_used = !c.map_used;
        const revolution_frame r = resample_revolution(shaft_revolution(1000, c.pulses), samples_per_revolution,
                                                       &map_used);
        EXPECT_EQ(map_used, c.map_used);
        ASSERT_EQ(r.channels.size(), 1);
        double worst = 0;
        for (int j = 0; j < samples_per_revolution; ++j)
            worst = std::max(worst, std::abs(r.channels[0].samples[j]
                                             - std::sin(2 * std::numbers::pi * 3 * j / samples_per_revolution)));
        EXPECT_GE(worst, c.at_least);
        EXPECT_LT(worst, c.below);
    }
}

TEST(rotation_error, follows_the_shaft_and_is_exact_at_the_pulses)
{
    // With 1025 points, both ends 0 and 1 are included.
    const int count = 1025; // measured positions j / 1024
    {
        SCOPED_TRACE("pulses at their true positions");
        const QList<double> e = rotation_error_degrees(shaft_revolution(1000, 64), count);
        ASSERT_EQ(e.size(), count);
        for (int j = 0; j < count; ++j) {
            const double x = double(j) / (count - 1);
            // The wobble peaks at 3.6°, and 64 pulses keep the piecewise-linear map within 0.01°.
            EXPECT_NEAR(e[j], (shaft_angle(x) - x) * 360, 0.01) << j;
        }
    }
    {
        SCOPED_TRACE("pulses placed on the output grid");
        revolution_frame f = shaft_revolution(1000, 64);
        QList<int> grid;
        for (double& p : f.angular_pulses) {
            // Snapping each pulse to j / 1024 makes a measured pulse fall exactly on an output
            // point. Pulse k was generated at true angle (k + 1) / 64, since the generator starts
            // at k = 1.
            grid.append(int(std::lround(p * (count - 1))));
            p = grid.last() / double(count - 1);
        }
        bool valid = false;
        const QList<double> e = rotation_error_degrees(f, count, &valid);
        ASSERT_TRUE(valid);
        ASSERT_EQ(e.size(), count);
        // The map pins 0 and 1 to themselves, so the ends carry no error.
        EXPECT_EQ(e.front(), 0.0);
        EXPECT_EQ(e.back(), 0.0);
        for (qsizetype k = 0; k < grid.size(); ++k) {
            const double uniform = grid[k] / double(count - 1);
            EXPECT_NEAR(e[grid[k]], ((k + 1) / 64.0 - uniform) * 360, 1e-6) << k;
        }
    }
    {
        SCOPED_TRACE("nothing to report");
        bool valid = true;
        // A count of 1 yields nothing to report, but the frame still counts as valid.
        EXPECT_TRUE(rotation_error_degrees(shaft_revolution(1000, 64), 1, &valid).isEmpty());
        EXPECT_TRUE(valid);
        revolution_frame misfit = shaft_revolution(1000, 64);
        // 63 pulses after the edge cannot fit 32 per turn, so the result is empty and flagged
        // invalid.
        misfit.pulses_per_revolution = 32;
        EXPECT_TRUE(rotation_error_degrees(misfit, count, &valid).isEmpty());
        EXPECT_FALSE(valid);
    }
}
