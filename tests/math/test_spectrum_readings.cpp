// What an engineer reads off the spectra of both engine families: the
// amplitude of an on-bin sine whatever the band and the window, and nothing
// of tones outside the band.
#include "math/fftw/ausp.h"
#include "math/spec.h"

#include "spectrum_rig.h"
#include "support/python_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using varn::math::fft;
using varn::math::spec;
using varn::test::sine;
using varn::test::spectrum_rig;

namespace {

constexpr double rate = 25600.0;

double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// An older amplitude spectrum on a channel at 25600 Hz.
struct older
{
    spectrum_rig rig{rate};
    spec s{spec::ausp, rig.input()};

    older(double band, fft::windows w)
    {
        s.set_frequency(band);
        s.set_window(w);
    }

    // The spectrum of the last frame of `seconds` of the tone, long after
    // the pre-filter settled.
    const std::vector<double>& read(double f, double amplitude = 1.0, double seconds = 1.0)
    {
        rig.deliver(sine(size_t(seconds * rate), rate, f, amplitude));
        return s;
    }
};

} // namespace

// Lines, resolution and result size as the band gives them; an on-bin sine
// reads its amplitude (rectangular) or 1.035 times it (Hann) at a quarter
// and at 0.85 of every band, and the whole spectrum is numpy's of the same
// frame.
TEST(older_spectrum, an_on_bin_sine_reads_its_amplitude_whatever_the_band)
{
    struct band_case
    {
        double band;
        int lines;
        double resolution;
        size_t size;
    };
    const band_case bands[]{
        {200, 20, 10.0, 21},    {1000, 100, rate / 12 / 213, 101}, {6432, 643, 10.0, 644},
        {8000, 800, 10.0, 801}, {12800, 1280, 10.0, 1281},
    };
    const std::pair<fft::windows, double> windows[]{{fft::rectangular, 1.0}, {fft::hann, 1.035}};
    constexpr double amplitude = 2.5;

    struct reading
    {
        size_t frame, line;
        int window;
        std::vector<double> lines;
    };
    std::vector<reading> readings;
    for (const auto& b : bands) {
        for (const auto& [w, gain] : windows) {
            for (double place : {0.25, 0.85}) {
                SCOPED_TRACE(testing::Message() << "band " << b.band << " window " << w << " at " << place);
                older o(b.band, w);
                ASSERT_EQ(o.s.lines(), b.lines);
                ASSERT_DOUBLE_EQ(o.s.resolution(), b.resolution);
                ASSERT_EQ(o.s.size(), b.size);
                const auto k = size_t(std::lround(place * b.band / b.resolution));
                const auto& x = o.read(double(k) * b.resolution, amplitude);
                EXPECT_NEAR(db(x[k] / (gain * amplitude)), 0.0, 0.05);
                const auto frame = size_t(std::lround(rate / 2 / std::trunc(rate / 2 / b.band) / b.resolution * 2));
                readings.push_back({frame, k, int(w), x});
            }
        }
    }

    // numpy: the same sine sampled at the decimated rate over one frame of
    // N samples, the periodic window scaled to the convention's mean,
    // |rfft| over N / 2 (line 0 and the Nyquist line over N).
    std::vector<double> input;
    for (const auto& r : readings) {
        input.insert(input.end(), {double(r.frame), double(r.line), double(r.window), double(r.lines.size())});
    }
    const auto expected = varn::test::parse_numbers(varn::test::python(QStringLiteral(R"(
import sys, numpy as np, scipy.signal as s
v = np.array(sys.stdin.read().split(), dtype=float).reshape(-1, 4)
for n, k, w, size in v.astype(int):
    x = 2.5 * np.sin(2 * np.pi * k * np.arange(n) / n)
    win = np.ones(n) if w == 0 else s.get_window('hann', n) * 2.07
    a = np.abs(np.fft.rfft(x * win)) * 2 / n
    a[0] /= 2
    if n % 2 == 0: a[n // 2] /= 2
    for value in a[:size]: print(repr(value))
)"),
                                                                             varn::test::format_numbers(input)));
    size_t at = 0;
    for (const auto& r : readings) {
        ASSERT_LE(at + r.lines.size(), expected.size());
        for (size_t k = 0; k < r.lines.size(); ++k)
            EXPECT_NEAR(r.lines[k], expected[at + k], 0.01 * amplitude)
                << "frame " << r.frame << " window " << r.window << " tone line " << r.line << " line " << k;
        at += r.lines.size();
    }
    EXPECT_EQ(at, expected.size());
}

// Tones a tenth and a half above the band, which the decimation folds into
// it, stay 60 dB down at every displayed line.
TEST(older_spectrum, tones_above_the_band_do_not_fold_into_it)
{
    for (double band : {200.0, 1000.0}) {
        for (fft::windows w : {fft::rectangular, fft::hann}) {
            for (double above : {1.1, 1.5}) {
                SCOPED_TRACE(testing::Message() << "band " << band << " window " << w << " tone at " << above);
                older o(band, w);
                const auto& x = o.read(above * band, 1.0, 2.0);
                ASSERT_EQ(x.size(), o.s.lines() + 1u);
                const auto loudest = std::max_element(x.begin(), x.end());
                EXPECT_LT(db(*loudest), -60.0) << "line " << loudest - x.begin();
            }
        }
    }
}

// Every window but the rectangular kinds and the exponential reads an
// on-bin sine at 1.035 times its amplitude, in both engines, each
// decimating a 25600 Hz channel.
TEST(spectrum_windows, every_bell_window_reads_the_same_on_bin_amplitude_in_both_engines)
{
    const fft::windows bells[]{fft::cosine,   fft::hann,            fft::bartlett_hann, fft::hamming,
                               fft::blackman, fft::blackman_harris, fft::flattop};
    constexpr double amplitude = 0.8;
    for (fft::windows w : bells) {
        SCOPED_TRACE(testing::Message() << "window " << w);
        older o(1000.0, w);
        const size_t k = 40;
        const auto& x = o.read(double(k) * o.s.resolution(), amplitude);
        EXPECT_NEAR(db(x[k] / amplitude / 1.035), 0.0, 0.05) << "older engine";

        spectrum_rig rig(rate);
        varn::math::fftw::ausp newer(rig.input(), QJsonObject{{"freq", 1000}, {"samples", 512}, {"window", int(w)}});
        ASSERT_EQ(newer.ratio(), 13u);
        rig.deliver(sine(13 * 1024 * 4, rate, 100.0 * newer.resolution(), amplitude));
        EXPECT_NEAR(db(newer[100] / amplitude / 1.035), 0.0, 0.05) << "newer engine";
    }
}
