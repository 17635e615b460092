/*
 * Checks each spectrum kind against references: a numpy and scipy script for the undecimated
 * kinds, and closed-form values for the rest. Engines are attached to a device_rig input and fed
 * blocks before their lines are read with operator[] or begin and end. The tests cover the level
 * of a decimated tone and alias rejection, phase ranges and views, circular averaging of phase,
 * amplitude, dB and RMS views against the rig's reference, order lines of rotspec, and framing
 * without transform in idle.
 */
#include "math/fftw/ausp.h"
#include "math/fftw/idle.h"
#include "math/fftw/phase.h"
#include "math/fftw/psd.h"
#include "math/fftw/rotspec.h"
#include "math/fftw/spen.h"

#include "fft_fixtures.h"
#include "support/device_rig.h"
#include "support/python_oracle.h"
#include "support/signals.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace varn;
using namespace varn::math::fftw;
using varn::test::cosine;
using varn::test::device_rig;
using varn::test::event_log;

namespace {

// Copies the engine's last time-domain frame through get_buffer. For idle with zeros it holds only
// the data samples.
std::vector<double> last_frame(const sngl& e)
{
    std::vector<double> frame;
    e.get_buffer(std::back_inserter(frame));
    return frame;
}

} // namespace

// Without decimation every kind is the transform of its own last frame,
// scaled as written: numpy's rfft and scipy's hilbert as the oracle, all kinds
// in one call.
TEST(spectrum_kinds, match_numpy_and_scipy_on_the_same_frames)
{
    // Rate 1024 with freq 512 and samples 128 gives no decimation and a frame of n = 256. Since t
    // = i/n, the tone numbers in x are lines.
    constexpr size_t n = 256;
    device_rig rig(1024);
    const auto config = [](int window) {
        return QJsonObject{{"freq", 512}, {"samples", int(n / 2)}, {"window", window}};
    };
    // Amplitude uses window 2, which the script treats as Hann times 2.07. Power uses window 5,
    // treated as Blackman times 2.464. Envelope and phase use window 0 and are compared with
    // unwindowed frames.
    ausp amplitude(rig.input(), config(2));
    psd power(rig.input(), config(5));
    spen envelope(rig.input(), config(0));
    phase angle(rig.input(), config(0));
    // A carrier at line 40 modulated at line 5, a line between bins and an
    // offset.
    std::vector<double> x(3 * n);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / n;
        x[i] = (1.0 + 0.5 * std::cos(2 * std::numbers::pi * 5 * t)) * std::cos(2 * std::numbers::pi * 40 * t + 0.3)
            + 0.4 * std::sin(2 * std::numbers::pi * 71.3 * t) + 0.2;
    }
    // 768 samples make three 256-sample frames, so each engine's last frame is the third.
    rig.feed(x, 100);

    std::vector<double> frames;
    // Frames are joined in kind order, matching the script's reshape(4, 256) rows.
    for (const sngl* e : std::initializer_list<const sngl*>{&amplitude, &power, &envelope, &angle}) {
        const auto f = last_frame(*e);
        ASSERT_EQ(f.size(), n);
        frames.insert(frames.end(), f.begin(), f.end());
    }
    const auto expected = varn::test::parse_numbers(varn::test::python(QStringLiteral(R"(
import sys, numpy as np, scipy.signal as s
d = np.array(sys.stdin.read().split(), dtype=float).reshape(4, 256)
N, L = 256, 128
def w(name, factor): return s.get_window(name, N) * factor
def amplitude(x):
    r = np.abs(np.fft.rfft(x)) / L
    r[0] *= 0.5; r[L] *= 0.5
    return r
p = np.abs(np.fft.rfft(d[1] * w('blackman', 2.464)))**2 / (N * 0.5)
p[0] *= 0.5; p[L] *= 0.5
X = np.fft.rfft(d[3])
a = np.where(np.abs(X) > 1e-9 * np.abs(X).max(), np.angle(X), np.nan)
for v in np.concatenate([amplitude(d[0] * w('hann', 2.07)), p,
                         amplitude(np.abs(s.hilbert(d[2]))), a]):
    print(repr(v))
)"), varn::test::format_numbers(frames)));
    // 4 kinds × 129 lines.
    ASSERT_EQ(expected.size(), 4 * (n / 2 + 1));
    const sngl* kinds[]{&amplitude, &power, &envelope, &angle};
    for (size_t kind = 0; kind < 4; ++kind) {
        const auto& e = *kinds[kind];
        ASSERT_EQ(e.size(), n / 2 + 1);
        for (size_t k = 0; k <= n / 2; ++k) {
            const double want = expected[kind * (n / 2 + 1) + k];
            // The script gives NaN for phase lines whose magnitude is negligible. Such lines have
            // no defined angle and are skipped.
            if (!std::isnan(want)) {
                EXPECT_NEAR(e[k], want, 1e-9 * std::max(1.0, std::abs(want))) << "kind " << kind << " line " << k;
            }
        }
    }
    // The envelope shows the modulation line at half the carrier.
    EXPECT_EQ(std::max_element(envelope.begin() + 1, envelope.end()) - envelope.begin(), 5);
    // The modulation depth of 0.5 appears as the envelope's line-5 amplitude.
    EXPECT_NEAR(envelope[5], 0.5, 0.05);
}

// With decimation the line is where it belongs and, once the window's mean
// is divided out, at its amplitude within the pass-band ripple of the
// pre-filter; a tone above the band leaves no alias.
TEST(spectrum_kinds, a_decimated_tone_keeps_its_line_and_level)
{
    // As in the engine tests, 25600 Hz with freq 1000 gives ratio 13. samples 1024 gives a
    // decimated frame of 2048.
    device_rig rig(25600);
    ausp e(rig.input(), QJsonObject{{"freq", 1000}, {"samples", 1024}, {"window", 2}});
    ASSERT_EQ(e.ratio(), 13u);
    e.start();
    const double line = e.resolution();
    auto x = cosine(4 * 13 * 2048, 200 * line / 25600, 2.0, 0.7);
    // A 5000 Hz tone, far above the band of about 984.6 Hz, that the pre-filter must remove.
    const auto alias = cosine(x.size(), 5000.0 / 25600);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += alias[i];
    event_log log(e);
    rig.feed(x, 2560);
    // At least three finished frames, so the spectrum comes from settled filter output.
    ASSERT_GE(log.events.size(), 6u);

    const auto peak = std::max_element(e.begin(), e.end()) - e.begin();
    EXPECT_EQ(peak, 200);
    // Dividing by beta and the amplitude 2 should give 0 dB, within 0.001 dB.
    const double level_db = 20 * std::log10(e[200] / e.beta() / 2.0);
    EXPECT_LE(std::abs(level_db), 0.001);
    for (size_t k = 0; k < e.size(); ++k)
        if (k < 199 || k > 201) {
            EXPECT_LT(e[k], 1e-4) << "line " << k;
        }
}

TEST(spectrum_kinds, phase_reads_the_angle_of_line_one)
{
    const std::pair<double, std::array<double, 3>> cases[]{
        // phase of the cosine: zero based, positive, negative range
        {45, {45, 45, -315}},
        {-90, {-90, 270, -90}},
        {90, {90, 90, -270}},
    };
    for (const auto& [degrees, expected] : cases) {
        device_rig rig(8);
        phase e(rig.input(), QJsonObject{{"freq", 4}, {"samples", 4}, {"view", 1}});
        rig.feed(cosine(64, 1.0 / 8, 1.0, degrees / 180 * std::numbers::pi));
        ASSERT_EQ(e.size(), 5u);
        for (int r : {0, 1, 2}) {
            e.set_range(phase::ranges(r));
            EXPECT_NEAR(e[1], expected[size_t(r)], 1e-3) << degrees << " in range " << r;
        }
        // phase_view 0 gives radians in the range still set from the loop's last pass, range 2,
        // hence expected[2].
        EXPECT_TRUE(e.set_parameter("phase_view", 0));
        EXPECT_NEAR(e[1], (expected[2]) / 180 * std::numbers::pi, 1e-5);
    }
}

// Frames whose phase turns by 10° each time: the average of two frames on
// both sides of ±180° is near ±180°, not near 0°.
TEST(spectrum_kinds, phase_averages_angles_on_the_circle)
{
    device_rig rig(64);
    const QJsonObject config{{"freq", 32}, {"samples", 32}, {"view", 1}};
    phase single(rig.input(), config);
    auto averaging_config = config;
    averaging_config["avg"] = 2;
    phase averaged(rig.input(), averaging_config);
    std::vector<double> angles;
    int straddling = 0;
    // Records the single engine's line-8 angle after each frame. The averaged engine's check reads
    // the last two of these.
    QObject::connect(&single, &sngl::changed, &single, [&] { angles.push_back(single[8]); }, Qt::DirectConnection);
    QObject::connect(&averaged, &sngl::changed, &averaged, [&] {
        if (angles.size() < 2)
            return;
        const double a = angles[angles.size() - 2] / 180 * std::numbers::pi;
        const double b = angles.back() / 180 * std::numbers::pi;
        // Circular mean: the angle of the summed unit vectors. For 175° and −175° this gives
        // ±180°, where the plain mean would give 0°.
        const double mean = std::atan2(std::sin(a) + std::sin(b), std::cos(a) + std::cos(b)) * 180 / std::numbers::pi;
        // Wraps the difference into ±180°, so −180° and 180° count as equal.
        const double error = std::remainder(averaged[8] - mean, 360.0);
        EXPECT_NEAR(error, 0.0, 1e-6);
        if (std::abs(a - b) > std::numbers::pi) {
            ++straddling;
            EXPECT_GT(std::abs(averaged[8]), 170.0);
        }
    }, Qt::DirectConnection);
    rig.feed(cosine(64 * 60, 8.0 / 64 + 10.0 / 360 / 64), 64);
    EXPECT_GE(straddling, 1);
}

TEST(spectrum_kinds, views_scale_against_the_reference)
{
    // The third argument, 0.5, is the reference the dB expectations divide by.
    device_rig rig(1000, 1, 0.5);
    auto input = rig.input();
    const QJsonObject config{{"freq", 500}, {"samples", 50}};
    ausp amplitude(input, config);
    psd power(input, config);
    rig.feed(cosine(100, 0.1, 3.0));
    rig.feed(cosine(100, 0.1, 3.0));
    for (ausp* e : std::initializer_list<ausp*>{&amplitude, &power}) {
        const bool is_power = e == &power;
        const double linear = (*e)[10];
        // Amplitude reads 3. Power reads 3² · 100 / 2 = 450.
        const double expected = is_power ? 3.0 * 3.0 * 100 / 2 : 3.0;
        EXPECT_NEAR(linear, expected, 1e-4 * expected);
        e->set_view(ausp::db);
        // dB uses 10·log10 for power and 20·log10 for amplitude, against 0.5.
        EXPECT_NEAR((*e)[10], (is_power ? 10 : 20) * std::log10(linear / 0.5), 1e-12);
        EXPECT_TRUE(e->set_parameter("ausp_view", 2));
        // View 2 reads linear/√2, and view 3 is refused.
        EXPECT_NEAR((*e)[10], linear / std::sqrt(2.0), 1e-12);
        EXPECT_FALSE(e->set_parameter("ausp_view", 3));
        // Without its source the dB view keeps the last reference.
        e->set_view(ausp::unit);
    }
    // After the input is deleted, dB still uses 0.5: 20·log10(3/0.5) ≈ 15.56.
    delete input;
    amplitude.set_view(ausp::db);
    EXPECT_NEAR(amplitude[10], 20 * std::log10(3.0 / 0.5), 1e-3);
}

TEST(spectrum_kinds, order_spectrum_reads_lines_as_orders)
{
    device_rig rig(1000);
    // res 1 at harm_freq 25 gives 1/25 = 0.04 orders per line. max_order 10 gives 10/0.04 = 250
    // lines.
    rotspec e(rig.input(), QJsonObject{{"freq", 500}, {"res", 1}, {"harm_freq", 25}, {"max_order", 10}});
    EXPECT_DOUBLE_EQ(e.resolution(), 0.04);
    EXPECT_EQ(e.size(), 250u);
    // 50 Hz is order 2: line 50.
    rig.feed(cosine(2000, 0.05, 1.5));
    ASSERT_EQ(e.size(), 250u);
    EXPECT_EQ(std::max_element(e.begin(), e.end()) - e.begin(), 50);
    EXPECT_NEAR(e[50], 1.5, 1e-3);

    QSignalSpy changed(&e, &rotspec::harm_freq_changed);
    e.set_harm_freq(50);
    e.set_harm_freq(0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(e.resolution(), 0.02);
    rig.feed(cosine(1000, 0.05, 1.5));
    EXPECT_EQ(e.size(), 500u);
    EXPECT_EQ(std::max_element(e.begin(), e.end()) - e.begin(), 50);
    // More orders than lines: the whole spectrum.
    e.set_max_order(100);
    rig.feed(cosine(1000, 0.05, 1.5));
    EXPECT_EQ(e.size(), 501u);

    rotspec defaults(rig.input(), QJsonObject{{"freq", 500}, {"res", 1}});
    EXPECT_EQ(defaults.harm_freq(), 10.0);
    EXPECT_EQ(defaults.max_order(), 100.0);
}

TEST(spectrum_kinds, idle_engine_frames_without_transforming)
{
    device_rig rig(1000);
    // Frame 100 with 40 zeros leaves 60 data samples, so 150 samples fill two frames.
    idle e(rig.input(), QJsonObject{{"freq", 500}, {"samples", 50}, {"zeros", 40}});
    event_log log(e);
    rig.feed(std::vector<double>(150, 1.0));
    EXPECT_EQ(log.events, "cf" "cf");
    EXPECT_EQ(last_frame(e).size(), 60u);
    // Lines stay at zero, 51 of them for samples 50, and get_data yields no complex spectrum.
    EXPECT_EQ(std::vector<double>(e.begin(), e.end()), std::vector<double>(51, 0.0));
    std::vector<std::complex<double>> spectrum;
    e.get_data(std::back_inserter(spectrum));
    EXPECT_TRUE(spectrum.empty());
}
