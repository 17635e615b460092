#include "math/cpsd.h"
#include "math/psd.h"
#include "math/spec.h"
#include "math/spec_meas.h"

#include "spectrum_rig.h"
#include "support/python_oracle.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>

using varn::math::cpsd;
using varn::math::fft;
using varn::math::psd;
using varn::math::spec;
using varn::math::spec_meas;
using varn::test::sine;
using varn::test::spectrum_rig;
using varn::test::white_noise;

namespace {

constexpr double frame_25600 = 2560;

// Frames of a continuous tone at line 10 of the default geometry.
struct tone
{
    size_t next = 0;
    std::vector<double> frames(int count, double ampl)
    {
        auto x = sine(size_t(count * frame_25600), 25600.0, 100.0, ampl, 0.0, next);
        next += x.size();
        return x;
    }
};

} // namespace

TEST(spec, amplitude_spectrum_reads_a_tone_in_each_unit)
{
    const double reference = 1e-3;
    spectrum_rig rig(25600.0, 1, reference);
    spec s(spec::ausp, rig.input());
    ASSERT_EQ(s.size(), 21u);
    tone t;
    rig.deliver(t.frames(4, 2.0)); // the pre-filter settles in the first three
    // Within the pre-filter's pass-band ripple of 0.01 dB.
    const double a = 2.0;
    EXPECT_NEAR(s[10], a, 2e-3 * a);
    EXPECT_LT(s[5], 1e-3 * a);

    QSignalSpy unit(&s, &spec::unit_changed);
    s.set_unit(varn::units::db);
    s.set_unit(varn::units::db);
    EXPECT_EQ(unit.count(), 1);
    rig.deliver(t.frames(1, 2.0));
    EXPECT_NEAR(s[10], 20 * std::log10(a / reference), 0.01);

    s.set_unit(varn::units::rms);
    rig.deliver(t.frames(1, 2.0));
    EXPECT_NEAR(s[10], a / std::sqrt(2.0), 2e-3 * a);
}

TEST(spec, average_is_the_running_mean_of_the_last_spectra)
{
    spectrum_rig rig(25600.0);
    spec single(spec::ausp, rig.input());
    spec averaged(spec::ausp, rig.input());
    averaged.set_average(4);
    EXPECT_DOUBLE_EQ(averaged.acq_time(), 0.4);

    std::vector<std::vector<double>> frames;
    QObject::connect(&single, &spec::changed, [&] { frames.push_back(single); });
    std::vector<std::vector<double>> means;
    QObject::connect(&averaged, &spec::changed, [&] { means.push_back(averaged); });
    QSignalSpy acquired(&averaged, &spec::acquired);

    rig.deliver(white_noise(6 * 2560, 7));
    ASSERT_EQ(means.size(), 6u);
    std::vector<double> percent;
    for (const auto& args : acquired)
        percent.push_back(args.at(0).toDouble());
    EXPECT_EQ(percent, (std::vector<double>{25, 50, 75, 100, 25, 50}));
    for (size_t i = 0; i < means.size(); ++i) {
        const size_t first = i < 4 ? 0 : i - 3;
        for (size_t k = 0; k < means[i].size(); ++k) {
            double mean = 0.0;
            for (size_t j = first; j <= i; ++j)
                mean += frames[j][k];
            EXPECT_NEAR(means[i][k], mean / double(i - first + 1), 1e-12) << "frame " << i << " line " << k;
        }
    }
}

TEST(spec, setting_the_type_again_keeps_one_producer)
{
    // 400 Hz: no decimation and a pre-filter above Nyquist, so phases are
    // the signal's own.
    spectrum_rig rig(400.0);
    spec s(spec::ausp, rig.input());
    s.set_type(spec::ausp);
    s.set_type(spec::phase);
    s.set_type(spec::phase);
    QSignalSpy changed(&s, &spec::changed);
    rig.deliver(sine(40, 400.0, 100.0, 1.0, 90.0));
    EXPECT_EQ(changed.count(), 1);
    // Phase of a cosine at its line, in radians.
    EXPECT_NEAR(s[10], 0.0, 0.05);
}

TEST(spec, envelope_spectrum_finds_the_modulation)
{
    spectrum_rig rig(25600.0);
    spec s(spec::spen, rig.input());
    // 100 Hz carrier, amplitude modulated at 20 Hz with depth 0.5, in the
    // middle of the band, where the pre-filter delays carrier and sidebands
    // alike; the last of five frames, once the pre-filter has settled.
    std::vector<double> x(5 * 2560);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / 25600.0;
        x[i] = (1.0 + 0.5 * std::cos(2 * M_PI * 20 * t)) * std::sin(2 * M_PI * 100 * t);
    }
    rig.deliver(x);
    ASSERT_EQ(s.size(), 21u);
    // The envelope is taken over the first half of the frame's time span,
    // so the even lines carry it free of the half span's leakage; line 0
    // reads the carrier.
    EXPECT_NEAR(s[0], 1.0, 0.01);
    EXPECT_NEAR(s[2], 0.5, 0.01);
    for (size_t k = 4; k < s.size(); k += 2)
        EXPECT_LT(s[k], 0.01) << k;
}

TEST(spec, power_density_sums_lines_between_the_bounds)
{
    spectrum_rig rig(25600.0);
    spec s(spec::ausp, rig.input());
    ASSERT_EQ(s.resolution(), 10.0);
    for (size_t k = 0; k < s.size(); ++k)
        s[k] = double(k + 1);
    auto band = [](size_t lo, size_t hi) {
        double sum = 0.0;
        for (size_t k = lo; k <= hi; ++k)
            sum += double((k + 1) * (k + 1)) / (double(k) * 10.0);
        return sum;
    };
    struct
    {
        double f0, f1;
        size_t lo, hi;
    } const cases[] = {{14, 26, 1, 3}, {26, 14, 1, 3}, {2, 26, 1, 3}, {26, 2, 1, 3}, {95, 1000, 10, 20}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(s.get_power_density(c.f0, c.f1), band(c.lo, c.hi)) << c.f0 << " " << c.f1;
}

TEST(spec_meas, measures_over_a_range_of_lines)
{
    const std::vector<double> v{1, 3, 3, 2};
    EXPECT_EQ(spec_meas::freq_max(v.begin(), v.end(), 10.0), 10.0);
    EXPECT_EQ(spec_meas::freq_max(v.begin(), v.begin(), 10.0), 0.0);
    EXPECT_EQ(spec_meas::max(v.begin(), v.end()), 3.0);
    EXPECT_DOUBLE_EQ(spec_meas::rms(v.begin(), v.end()), std::sqrt(23.0 / 4.0));
}

namespace {

// Band 0 .. 1000 Hz at 2000 Hz: no decimation and no pre-filter. Frames of
// N samples: 200 (lines of 10 Hz up to the Nyquist line 100) or 199 (lines
// of 2000 / 199 Hz, 0 .. 99, none at Nyquist).
template <class T>
void full_band(T& object, size_t n = 200)
{
    object.set_frequency(1000.0);
    object.set_resolution(n == 200 ? 10.0 : 10.04);
    object.set_window(fft::hann);
}

constexpr size_t frame_lengths[] = {200, 199};

// scipy's density (real and imaginary part per line) of frames 2 .. 9 of x
// and y, every line it gives.
std::vector<double> scipy_density(const std::vector<double>& x, const std::vector<double>& y, size_t n)
{
    const char* script = R"(
import sys, numpy as np
from scipy import signal
v = np.array([float(t) for t in sys.stdin.read().split()])
n = int(v[0]); x, y = v[1:1 + 9 * n][n:], v[1 + 9 * n:][n:]
f, p = signal.csd(x, y, fs=2000, window='hann', nperseg=n, noverlap=0, detrend=False, scaling='density')
for c in p:
    print(c.real); print(c.imag)
)";
    std::vector<double> input{double(n)};
    input.insert(input.end(), x.begin(), x.end());
    input.insert(input.end(), y.begin(), y.end());
    return varn::test::parse_numbers(varn::test::python(QString::fromUtf8(script), varn::test::format_numbers(input)));
}

} // namespace

TEST(psd, agrees_with_welch_on_every_line_once_the_ring_is_full)
{
    for (size_t n : frame_lengths) {
        SCOPED_TRACE(n);
        spectrum_rig rig(2000.0);
        psd p(rig.input());
        full_band(p, n);
        const size_t lines = n / 2 + 1;
        ASSERT_EQ(p.size(), lines);
        spec s(spec::psd, rig.input());
        full_band(s, n);
        // The psd object takes the average it is created with; the spectrum
        // then shows its result unaveraged.
        s.set_average(8);
        s.set_type(spec::psd);
        s.set_average(1);

        const auto x = white_noise(9 * n, 11);
        rig.deliver(std::vector<double>(x.begin(), x.begin() + std::ptrdiff_t(8 * n)));
        EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](double v) { return v == 0.0; })) << "8 frames fill the ring only";
        rig.deliver(std::vector<double>(x.begin() + std::ptrdiff_t(8 * n), x.end()));
        EXPECT_EQ(p.cnt(), 9 * n);

        const auto expected = scipy_density(x, x, n);
        ASSERT_EQ(expected.size(), 2 * lines);
        for (size_t k = 0; k < lines; ++k) {
            EXPECT_NEAR(p[k], expected[2 * k], 1e-9 * expected[2 * k]) << k;
            EXPECT_NEAR(s[k], p[k], 1e-12 * p[k]) << k;
        }
    }
}

TEST(cpsd, agrees_with_scipy_csd_on_every_line_for_correlated_noise)
{
    for (size_t n : frame_lengths) {
        SCOPED_TRACE(n);
        spectrum_rig rig(2000.0, 2);
        cpsd c(rig.input(0), rig.input(1));
        full_band(c, n);
        const size_t lines = n / 2 + 1;
        ASSERT_EQ(c.size(), lines);
        const auto x = white_noise(9 * n, 3);
        const auto noise = white_noise(9 * n, 5, 0.5);
        std::vector<double> y(x.size());
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = 0.8 * (i >= 3 ? x[i - 3] : 0.0) + noise[i];
        QSignalSpy changed(&c, &cpsd::changed);
        for (size_t i = 0; i < x.size(); i += n)
            rig.deliver({std::vector<double>(x.begin() + std::ptrdiff_t(i), x.begin() + std::ptrdiff_t(i + n)),
                         std::vector<double>(y.begin() + std::ptrdiff_t(i), y.begin() + std::ptrdiff_t(i + n))});
        EXPECT_EQ(changed.count(), 9) << "a frame counts once both engines have it";

        const auto expected = scipy_density(x, y, n);
        ASSERT_EQ(expected.size(), 2 * lines);
        for (size_t k = 0; k < lines; ++k) {
            const std::complex<double> e(expected[2 * k], expected[2 * k + 1]);
            EXPECT_NEAR(std::abs(c[k] - e), 0.0, 1e-9 * std::abs(e) + 1e-15) << k;
        }

        // A block of several frames: only frames that pair up count, never
        // the last frame of one channel with an earlier one of the other.
        c.set_average(1);
        changed.clear();
        const auto z = white_noise(2 * n, 9);
        rig.deliver({z, z});
        ASSERT_GE(changed.count(), 1);
        for (size_t k = 0; k < lines; ++k)
            EXPECT_NEAR(c[k].imag(), 0.0, 1e-12 * std::abs(c[k])) << "a channel against itself " << k;
    }
}

TEST(psd, frames_of_a_block_delivered_on_another_thread_all_count)
{
    // A device delivers on its own thread, often several frames in a block:
    // each frame must be taken while the engine still holds it.
    spectrum_rig rig(2000.0);
    psd p(rig.input());
    full_band(p);
    const auto x = white_noise(1800, 13);
    std::thread delivery([&] { rig.deliver(x); });
    delivery.join();
    QCoreApplication::processEvents();

    const auto expected = scipy_density(x, x, 200);
    ASSERT_EQ(expected.size(), 2 * p.size());
    for (size_t k = 0; k < p.size(); ++k)
        EXPECT_NEAR(p[k], expected[2 * k], 1e-9 * expected[2 * k]) << k;
}

TEST(spec, a_new_rate_reaches_the_engine)
{
    spectrum_rig rig(25600.0);
    spec s(spec::ausp, rig.input());
    QMetaObject::invokeMethod(&s, "set_rate", Q_ARG(double, 2000.0));
    EXPECT_EQ(rig.input()->get_rate(), 2000.0);
    EXPECT_DOUBLE_EQ(s.acq_time(), 0.1);
    QSignalSpy changed(&s, &spec::changed);
    rig.deliver(sine(200, 2000.0, 100.0, 1.0));
    EXPECT_EQ(changed.count(), 1) << "a frame is 200 samples at the new rate";
}
