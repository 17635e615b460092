/*
 * Checks the order spectrum and the two-channel phase difference through spectrum_rig, which
 * provides the inputs and delivers samples to them. At 25600 Hz the default geometry is a 200 Hz
 * band with 10 Hz lines, so a frame is 2560 samples and a tone at 10·k Hz sits on line k. The
 * tests cover the defaults, refused settings, both rotation-line searches, phasor averaging of
 * phases, and how the phase difference's frequency bounds its band.
 */
#include "math/delta_phase_spec.h"
#include "math/rotspec.h"

#include "spectrum_rig.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using varn::math::delta_phase_spec;
using varn::math::rotspec;
using varn::test::sine;
using varn::test::spectrum_rig;

namespace {

// Two frames of the default geometry (25600 Hz, lines of 10 Hz, N = 40)
// holding tones on lines 1.. with the amplitudes `lines`.
std::vector<double> tones_on_lines(const std::vector<double>& lines)
{
    std::vector<double> x(2 * 2560, 0.0);
    for (size_t k = 1; k < lines.size(); ++k) {
        const auto t = sine(x.size(), 25600.0, 10.0 * double(k), lines[k]);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += t[i];
    }
    return x;
}

} // namespace

TEST(rotspec, defaults_on_a_25600_hz_source)
{
    spectrum_rig rig(25600.0);
    rotspec r(rig.input());
    EXPECT_EQ(r.frequency(), 200.0);
    EXPECT_EQ(r.resolution(), 10.0);
    EXPECT_EQ(r.search_freq(), 50.0);
    EXPECT_EQ(r.order_max(), 21u);
    EXPECT_EQ(r.size(), 21u) << "min(5 · 21, 21) pairs";
    EXPECT_EQ(r.search_type(), rotspec::manual);

    QSignalSpy search(&r, &rotspec::search_freq_changed);
    // 250 Hz lies above the 200 Hz band, and order limits 0 and 22 fall outside 1..21, so all
    // three are refused and none of them moves the search frequency.
    r.set_search_freq(250.0);
    r.set_order_max(0);
    r.set_order_max(22);
    EXPECT_EQ(search.count(), 0);
    EXPECT_EQ(r.order_max(), 21u);
    r.set_order_max(2);
    EXPECT_EQ(r.size(), 10u) << "orders up to 2 of line 5";
}

TEST(rotspec, searches_find_the_rotation_line)
{
    spectrum_rig rig(25600.0);
    rotspec r(rig.input());
    r.set_order_max(2);
    r.set_search_type(rotspec::first);
    EXPECT_EQ(r.order_max(), 21u) << "a search covers the whole spectrum";
    rig.deliver(tones_on_lines({0, 0.05, 0.2, 0.3, 0.25}));
    EXPECT_EQ(r.search_freq(), 30.0) << "first line over 0.1, then up the slope";
    EXPECT_NEAR(r[3].first, 0.3, 0.01);

    r.set_search_type(rotspec::max);
    rig.deliver(tones_on_lines({0, 0.05, 0.2, 0.3, 0.25, 0.1, 0.1, 0.1, 0.6}));
    EXPECT_EQ(r.search_freq(), 80.0);
    r.set_search_type(rotspec::manual);
    EXPECT_EQ(r.search_freq(), 80.0);
}

TEST(rotspec, phases_average_as_phasors)
{
    // 400 Hz: no decimation and a pre-filter above Nyquist, so phases are
    // the signal's own.
    spectrum_rig rig(400.0);
    rotspec r(rig.input());
    r.set_average(2);
    // A sine of phase p reads p - 90° at its line: 179° in one frame,
    // -179° in the next.
    rig.deliver(sine(40, 400.0, 50.0, 1.0, 269.0));
    rig.deliver(sine(40, 400.0, 50.0, 1.0, -89.0));
    ASSERT_EQ(r.size(), 21u);
    EXPECT_GT(std::abs(r[5].second), 178.0) << r[5].second;
}

TEST(delta_phase_spec, measures_once_a_frequency_is_set)
{
    spectrum_rig rig(25600.0, 2);
    delta_phase_spec d(rig.input(0), rig.input(1));
    d.set_frequency(50.0);
    EXPECT_EQ(d.frequency(), 50.0);
    d.set_frequency(150.0);
    EXPECT_EQ(d.frequency(), 50.0) << "150 Hz is not below the band of 100 Hz";

    // A sine of phase p reads p - 90° at its line.
    struct
    {
        double a, b, expected;
    } const cases[] = {{-170, 170, 340}, {170, -170, 20}, {10, 40, 30}};
    for (const auto& c : cases) {
        rig.deliver({sine(2 * 2560, 25600.0, 50.0, 1.0, c.a + 90), sine(2 * 2560, 25600.0, 50.0, 1.0, c.b + 90)});
        EXPECT_NEAR(d.value(), c.expected, 0.5) << c.a << " " << c.b;
    }
}

TEST(delta_phase_spec, max_frequency_fixes_the_band)
{
    spectrum_rig rig(4000.0, 2);
    delta_phase_spec d(rig.input(0), rig.input(1));
    d.set_frequency(50.0);
    d.set_max_frequency(1000.0);
    // 700 and 900 Hz fit under the fixed 1000 Hz band, while 1200 Hz is refused and the last
    // accepted value stays.
    for (double f : {700.0, 900.0, 1200.0})
        d.set_frequency(f);
    EXPECT_EQ(d.frequency(), 900.0) << "the band stays at 1000 Hz";
    d.set_max_frequency(0.0);
    d.set_frequency(1500.0);
    EXPECT_EQ(d.frequency(), 1500.0) << "the band follows the frequency again: 1800 Hz";
}
