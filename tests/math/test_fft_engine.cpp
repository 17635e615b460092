/*
 * Checks the spectrum engine on a rig channel: the frame geometry it derives from the rate,
 * setters that drop bad values without a signal, one result per completed frame, overlap, a
 * missing or changing rate, the window function and deletion with the source. At 25600 Hz the
 * defaults chain as fs = 2 × 200 Hz = 400 and decimation = 25600 / 400 = 64. Lines = 200 / 10 =
 * 20, frame length = 400 / 10 = 40 and frame samples = 40 × 64 = 2560, which is 0.1 s.
 */
#include "math/fft.h"

#include "math/filter_iir.h"
#include "spectrum_rig.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <complex>

using varn::math::fft;
using varn::test::sine;
using varn::test::spectrum_rig;

namespace {

// Returns the first filter_iir among the source's children; the tests here use it to reach the
// engine's pre-filter.
varn::math::filter_iir* pre_filter(varn::analog_data* source)
{
    return source->findChild<varn::math::filter_iir*>();
}

} // namespace

TEST(fft_engine, default_geometry_at_25600_hz)
{
    spectrum_rig rig(25600.0);
    fft e(rig.input());
    EXPECT_EQ(e.frequency(), 200.0);
    EXPECT_EQ(e.decimation(), 64u);
    EXPECT_EQ(e.fs(), 400.0);
    EXPECT_EQ(e.resolution(), 10.0);
    EXPECT_EQ(e.lines(), 20);
    EXPECT_EQ(e.frame_samples(), 2560u);
    EXPECT_EQ(e.frame_length(), 40u);
    EXPECT_EQ(e.size_all(), 21u);
    EXPECT_EQ(e.size(), 21);
    EXPECT_EQ(e.window(), fft::rectangular);
    EXPECT_EQ(e.ad(), rig.input());
    ASSERT_NE(pre_filter(rig.input()), nullptr);
    EXPECT_EQ(pre_filter(rig.input())->kind(), varn::math::filter_iir::elliptic);
    // Flat to nine tenths of the band.
    EXPECT_DOUBLE_EQ(pre_filter(rig.input())->frequency(), 180.0);
    EXPECT_DOUBLE_EQ(e.acq_time(), 0.1);

    e.set_zero_padding_coef(1.0);
    EXPECT_EQ(e.size_all(), 42u);
    e.set_zero_padding_coef(-3.0);
    EXPECT_EQ(e.size_all(), 42u) << "a negative padding would shorten the transform";
}

TEST(fft_engine, setters_refuse_values_out_of_range_silently)
{
    spectrum_rig rig(25600.0);
    fft e(rig.input());
    QSignalSpy freq(&e, &fft::frequency_changed);
    QSignalSpy res(&e, &fft::resolution_changed);
    QSignalSpy lines(&e, &fft::lines_changed);
    QSignalSpy overlap(&e, &fft::overlap_changed);

    // None of these emits frequency_changed: a value 1e-10 away from the current 200 Hz, zero and
    // a negative one.
    for (double f : {200.0 + 1e-10, 0.0, -5.0})
        e.set_frequency(f);
    EXPECT_EQ(freq.count(), 0);
    e.set_frequency(20000.0);
    EXPECT_EQ(e.frequency(), 12800.0) << "limited to half the rate";
    EXPECT_EQ(freq.count(), 1);

    e.set_overlap(100);
    e.set_overlap(-1);
    EXPECT_EQ(overlap.count(), 0);
    e.set_lines(0);
    EXPECT_EQ(lines.count(), 0);

    // A resolution so fine that one frame would exceed the frame limit is
    // refused, yet the line count still reports.
    e.set_lines(100000000);
    EXPECT_EQ(lines.count(), 1);
    EXPECT_EQ(res.count(), 0);
    EXPECT_EQ(e.resolution(), 10.0);
    e.set_resolution(1e-6);
    EXPECT_EQ(res.count(), 0);
}

TEST(fft_engine, a_block_of_three_frames_gives_three_results_in_order)
{
    spectrum_rig rig(25600.0);
    fft e(rig.input());
    std::vector<double> amplitudes;
    QObject::connect(&e, &fft::changed, [&] { amplitudes.push_back(e.line_amplitude(10)); });

    // 100 Hz lies on line 10; the amplitude grows frame by frame.
    std::vector<double> block;
    for (int frame = 0; frame < 3; ++frame) {
        const auto x = sine(2560, 25600.0, 100.0, 1.0 + frame, 0.0, block.size());
        block.insert(block.end(), x.begin(), x.end());
    }
    rig.deliver(block);
    ASSERT_EQ(amplitudes.size(), 3u);
    EXPECT_EQ(e.samples(), 3u * 2560);
    // Each step of the amplitude leaves a short transient of the pre-filter
    // in its frame, the start from rest a longer one.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_NEAR(amplitudes[i] / double(i + 1), 1.0, 0.04) << i;
    // The first frame need only read below the second, since the pre-filter starts from rest;
    // frames 2 and 3 are held within 4 % of amplitudes 2 and 3.
    EXPECT_LT(amplitudes[0], amplitudes[1]);
}

TEST(fft_engine, overlap_halves_the_samples_each_later_frame_needs)
{
    spectrum_rig rig(25600.0);
    fft e(rig.input());
    e.set_overlap(50);
    // Half of the 0.1 s frame time.
    EXPECT_DOUBLE_EQ(e.acq_time(), 0.05);
    QSignalSpy frames(&e, &fft::changed);
    QSignalSpy progress(&e, &fft::progress);
    rig.deliver(std::vector<double>(2560, 1.0));
    EXPECT_EQ(frames.count(), 1);
    rig.deliver(std::vector<double>(1279, 1.0));
    EXPECT_EQ(frames.count(), 1);
    // After a frame, half of it (1280 samples) is kept, so 1280 + 1279 = 2559 of the 2560 samples
    // needed are in hand.
    EXPECT_NEAR(progress.last().at(0).toDouble(), 2559.0 / 2560.0, 1e-12);
    rig.deliver(std::vector<double>(1, 1.0));
    EXPECT_EQ(frames.count(), 2);
}

TEST(fft_engine, a_source_without_rate_builds_nothing_until_it_has_one)
{
    spectrum_rig rig(0.0);
    fft e(rig.input());
    QSignalSpy frames(&e, &fft::changed);
    EXPECT_EQ(e.size(), 0);
    rig.deliver(std::vector<double>(5000, 1.0)); // must return
    EXPECT_EQ(frames.count(), 0);
    EXPECT_EQ(e.samples(), 0u);

    // set_rate is reached by name through the meta-object system.
    QMetaObject::invokeMethod(&e, "set_rate", Q_ARG(double, 25600.0));
    EXPECT_EQ(e.frequency(), 200.0);
    EXPECT_EQ(e.size(), 21);
    rig.deliver(std::vector<double>(2560, 1.0));
    EXPECT_EQ(frames.count(), 1);

    // A new rate fits the band anew.
    QMetaObject::invokeMethod(&e, "set_rate", Q_ARG(double, 2000.0));
    // 2000 / 400 = 5 keeps fs at 400 Hz, so a frame of 40 points needs 40 × 5 = 200 input samples.
    EXPECT_EQ(e.decimation(), 5u);
    EXPECT_EQ(e.fs(), 400.0);
    EXPECT_EQ(e.frame_samples(), 200u);
    QMetaObject::invokeMethod(&e, "set_rate", Q_ARG(double, 0.0));
    EXPECT_EQ(e.size(), 0);
    rig.deliver(std::vector<double>(5000, 1.0));
    EXPECT_EQ(frames.count(), 1);
}

TEST(fft_engine, half_rect_window_keeps_the_first_half)
{
    // With an odd length of 41, the middle point 20 already counts as the second half.
    for (size_t l = 0; l < 41; ++l)
        EXPECT_EQ(fft::window_value(fft::half_rect, l, 41), l < 20 ? 1.0 : 0.0) << l;
    // A window number outside the enumeration gives 0.
    EXPECT_EQ(fft::window_value(fft::windows(42), 3, 41), 0.0);
}

TEST(fft_engine, goes_quietly_with_its_source)
{
    spectrum_rig rig(25600.0);
    auto e = new fft(rig.input());
    QSignalSpy deleting(e, &fft::deleting);
    delete rig.input();
    // Drops the rig's pointer to the channel just deleted.
    rig.inputs.clear();
    // The engine was a child of the channel and went with it.
    EXPECT_EQ(deleting.count(), 1);
}
