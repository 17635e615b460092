/*
 * Checks the cepstrum of a 2000 Hz channel: its default length and how the frame time sets it, an
 * echo's peak at the echo delay, finite output when spectral lines are empty, and no result once
 * acquisition stops.
 */
#include "math/ceps.h"

#include "support/device_rig.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using varn::math::ceps;
using varn::test::device_rig;

TEST(ceps, defaults_and_time_on_a_2000_hz_source)
{
    device_rig rig(2000.0);
    ceps c(rig.input());
    EXPECT_EQ(c.frequency(), 1000.0);
    EXPECT_DOUBLE_EQ(c.time(), 1.0);
    // 1.0 s × 2000 Hz / 2 + 1 gives 1001 points, and 0.5 s gives 501.
    EXPECT_EQ(c.size(), 1001u);
    c.set_time(0.5);
    EXPECT_DOUBLE_EQ(c.time(), 0.5);
    EXPECT_EQ(c.size(), 501u);
}

TEST(ceps, an_echo_peaks_at_its_delay)
{
    device_rig rig(2000.0);
    ceps c(rig.input());
    // A click and its echo of 0.3 after 10 ms (20 samples) in one frame.
    std::vector<double> x(2000, 0.0);
    x[100] = 1.0;
    x[120] = 0.3;
    QSignalSpy changed(&c, &ceps::changed);
    rig.feed(x);
    ASSERT_EQ(changed.count(), 1);
    const size_t L = c.size();
    const auto peak = size_t(std::max_element(c.begin() + 2, c.begin() + std::ptrdiff_t(L / 2)) - c.begin());
    // Dividing by L × 1.0 s turns an index into seconds: index 10 reads 10 / 1001 ≈ 0.00999 s,
    // inside 0.5 ms of 10 ms. The search starts at index 2, skipping the lowest points.
    const double quefrency = double(peak) / (double(L) * 1.0);
    EXPECT_NEAR(quefrency, 0.010, 0.5e-3);
    EXPECT_GT(c[peak], 0.1);
}

TEST(ceps, empty_lines_give_a_finite_cepstrum)
{
    device_rig rig(2000.0);
    ceps c(rig.input());
    std::vector<double> x(2000, 0.0);
    x[0] = 1.0;
    x[2] = 1.0; // a spectrum with a zero at 500 Hz
    rig.feed(x);
    EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); }));
    rig.feed(std::vector<double>(2000, 0.0)); // silence: every line empty
    EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); }));

    c.stop_acq();
    QSignalSpy changed(&c, &ceps::changed);
    rig.feed(x);
    EXPECT_EQ(changed.count(), 0);
}
