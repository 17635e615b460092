/*
 * Checks the two-channel kinds coh, cross, afc and pfc against results worked out by hand, and coh
 * against scipy's coherence run by a Python oracle. Some tests hand exact frames straight to a
 * kind's two engines through push. Others feed whole blocks through a device_rig and let the
 * pre-filter, decimator and overlap do the framing. Further tests check that sources on two
 * devices give an inert object, that sources are dropped when the device goes, and that kinds can
 * be built, reconfigured and destroyed while another thread delivers.
 */
#include "math/fftw/afc.h"
#include "math/fftw/ausp.h"
#include "math/fftw/coh.h"
#include "math/fftw/corr.h"
#include "math/fftw/cross.h"
#include "math/fftw/pfc.h"
#include "math/fftw/phase.h"

#include "core/device_lock.h"
#include "core/make_child.h"
#include "support/device_rig.h"
#include "support/log_capture.h"
#include "support/python_oracle.h"
#include "support/signals.h"

#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <memory>
#include <mutex>

using namespace varn;
using namespace varn::math::fftw;
using varn::test::cosine;
using varn::test::delivery_thread;
using varn::test::device_rig;

namespace {

// Hands a frame straight to an engine's transform, past its pre-filter and
// decimator, so that a kind's formula can be checked on spectra known
// exactly.
struct frame_pusher : sngl
{
    using sngl::transform;
};

// frame_pusher only republishes sngl's protected transform, so &frame_pusher::transform names that
// member and can be called on any sngl*. The device lock is taken before sngl::using_out_mutex,
// and both are held for the whole call.
void push(device& dev, sngl* engine, const std::vector<double>& frame)
{
    const device_lock lock(&dev);
    const std::lock_guard out(sngl::using_out_mutex);
    (engine->*(&frame_pusher::transform))(frame.data());
}

// Frames of 32 samples at 64 Hz, no decimation, rectangular window: line k
// is a cosine of k cycles per frame; 17 result values.
constexpr size_t frame_length = 32;
QJsonObject exact_config(int avg = 1)
{
    // samples 16 makes frames of 2·16 = 32 and 16 + 1 = 17 lines. freq 32 is half the rig's rate
    // of 64. window 0 is the rectangular window.
    return {{"freq", 32}, {"samples", 16}, {"window", 0}, {"avg", avg}};
}

std::vector<double> line(int k, double amplitude, double degrees = 0.0)
{
    // k / 32 cycles per sample is k cycles per frame, so the whole frame lands on line k alone.
    // For example, k = 5 gives 0.15625, and the phase goes from degrees to radians.
    return cosine(frame_length, double(k) / frame_length, amplitude, degrees * std::numbers::pi / 180.0);
}

std::vector<double> random_frame(QRandomGenerator& random)
{
    std::vector<double> x(frame_length);
    for (auto& v : x)
        v = random.generateDouble() - 0.5;
    return x;
}

std::vector<double> negated(std::vector<double> x)
{
    for (auto& v : x)
        v = -v;
    return x;
}

} // namespace

// The two engines of a block come one after the other: all frames of engine
// 0, then all of engine 1. Frames are paired by their index, never two of
// one engine.
TEST(two_channel, coherence_pairs_frames_of_one_time_span)
{
    device_rig rig(64, 2);
    QRandomGenerator random(3);
    const auto a = random_frame(random), b = random_frame(random);

    // With one average, each line's coherence is |Sxy|² / (Sxx·Syy) for a single pair, which is 1
    // for any a and b.
    coh one(rig.input(0), rig.input(1), exact_config(1));
    push(rig.dev(), one.fft0(), a);
    push(rig.dev(), one.fft1(), b);
    ASSERT_EQ(one.size(), frame_length / 2 + 1);
    for (size_t k = 0; k < one.size(); ++k)
        EXPECT_NEAR(one[k], 1.0, 1e-12) << k;

    struct
    {
        const char* name;
        std::vector<double> y2;
        double want;
    } cases[]{{"same pairs", b, 1.0}, {"y changes sign", negated(b), 0.0}};
    for (const auto& c : cases) {
        coh two(rig.input(0), rig.input(1), exact_config(2));
        push(rig.dev(), two.fft0(), a);
        // Both engine-0 frames go in before the engine-1 frames, in the order a block delivers
        // them.
        push(rig.dev(), two.fft0(), a);
        push(rig.dev(), two.fft1(), b);
        // The pairs are (a, b) and then (a, y2). When y2 is −b, the two cross products a·conj(b)
        // and −a·conj(b) cancel, so coherence is 0. When y2 is b, they agree and give 1.
        push(rig.dev(), two.fft1(), c.y2);
        for (size_t k = 0; k < two.size(); ++k)
            EXPECT_NEAR(two[k], c.want, 1e-12) << c.name << " line " << k;
    }
}

TEST(two_channel, cross_spectrum_is_the_mean_product_magnitude)
{
    device_rig rig(64, 2);
    cross c(rig.input(0), rig.input(1), exact_config(2));
    // A cosine of amplitude A at line 5 has |X| = A · 32 / 2 there.
    push(rig.dev(), c.fft0(), line(5, 1.0));
    push(rig.dev(), c.fft0(), line(5, 3.0));
    push(rig.dev(), c.fft1(), line(5, 1.0));
    // Results are divided by the number of lines squared: 17² = 289.
    const double n = double(c.size());
    ASSERT_EQ(c.size(), frame_length / 2 + 1);
    // Only the first pair is complete, so the result is 16·16 / 289 ≈ 0.886.
    EXPECT_NEAR(c[5], 16.0 * 16.0 / n / n, 1e-9);
    push(rig.dev(), c.fft1(), line(5, 2.0));
    // The pairs are 1 with 1 and 3 with 2, giving magnitudes 16·16 and 48·32. Their mean is (256 +
    // 1536) / 2 = 896, and 896 / 289 ≈ 3.10.
    EXPECT_NEAR(c[5], (16.0 * 16.0 + 48.0 * 32.0) / 2 / n / n, 1e-9);
    EXPECT_NEAR(c[4], 0.0, 1e-9);
}

TEST(two_channel, afc_is_the_ratio_or_the_db_difference)
{
    for (int view : {ausp::unit, ausp::db, ausp::rms}) {
        device_rig rig(64, 2);
        auto config = exact_config();
        config["view"] = view;
        afc a(rig.input(0), rig.input(1), config);
        push(rig.dev(), a.fft0(), line(3, 2.0));
        push(rig.dev(), a.fft1(), line(3, 0.5));
        ASSERT_EQ(a.size(), frame_length / 2 + 1);
        // For unit and rms, the expected value is 2 / 0.5 = 4. For db it is 20·log10(4) ≈ 12.04.
        EXPECT_NEAR(a[3], view == ausp::db ? 20.0 * std::log10(4.0) : 4.0, 1e-9) << "view " << view;
    }
}

TEST(two_channel, pfc_wraps_the_phase_difference_into_the_range)
{
    // first − second is −10 or 10. Read off the cases: zero_based and negative keep −10; positive
    // lifts −10 to 350; negative lowers 10 to −350.
    struct
    {
        int range;
        double first, second, want;
    } cases[]{
        {phase::zero_based, 20, 30, -10},
        {phase::positive, 20, 30, 350},
        {phase::negative, 30, 20, -350},
        {phase::negative, 20, 30, -10},
    };
    for (const auto& c : cases) {
        device_rig rig(64, 2);
        auto config = exact_config();
        config["view"] = phase::deg;
        config["range"] = c.range;
        pfc p(rig.input(0), rig.input(1), config);
        push(rig.dev(), p.fft0(), line(3, 1.0, c.first));
        push(rig.dev(), p.fft1(), line(3, 1.0, c.second));
        EXPECT_NEAR(p[3], c.want, 1e-9) << "range " << c.range << ": " << c.first << " - " << c.second;
    }
}

// Fed through the channels with many overlapping frames per block.
TEST(two_channel, a_channel_is_coherent_with_itself_at_every_line)
{
    device_rig rig(1000, 2);
    // samples 32 and overlap 0.5 give frames of 64 that start every 32 samples, at a rate of 1000
    // and freq 500.
    coh c(rig.input(0), rig.input(1), QJsonObject{{"freq", 500}, {"samples", 32}, {"overlap", 0.5}, {"avg", 4}, {"window", 2}});
    int updates = 0;
    // A direct connection counts each change as it is emitted, with no event loop needed.
    QObject::connect(&c, &dbl::changed, &c, [&] { ++updates; }, Qt::DirectConnection);
    QRandomGenerator random(5);
    std::vector<double> x(2000);
    for (auto& v : x)
        v = random.generateDouble() - 0.5;
    // (2000 − 64) / 32 gives 60 whole steps after the first frame, so 61 frames reach each engine.
    rig.feed({x, x}, 500);
    // 2000 samples, frames of 64 every 32: 61 pairs.
    EXPECT_EQ(updates, 61);
    ASSERT_EQ(c.size(), 33u);
    for (size_t k = 0; k < c.size(); ++k)
        EXPECT_NEAR(c[k], 1.0, 1e-9) << k;
}

// scipy's coherence of the very frames each engine transformed, taken as
// segments without overlap.
TEST(two_channel, coherence_of_noise_and_a_filtered_copy_matches_scipy)
{
    // total = 128 + 63·64 = 4160 samples. That is exactly 64 frames of 128 starting every 64.
    constexpr size_t n = 128, segments = 64, step = n / 2;
    const size_t total = n + (segments - 1) * step;
    QRandomGenerator random(11);
    std::vector<double> x(total), y(total);
    for (size_t i = 0; i < total; ++i) {
        x[i] = random.generateDouble() - 0.5;
        // A moving average of x, with noise of its own: coherent at low
        // lines, hardly at all near a third of the rate.
        y[i] = (x[i] + (i ? x[i - 1] : 0.0) + (i > 1 ? x[i - 2] : 0.0)) / 3.0 + 0.3 * (random.generateDouble() - 0.5);
    }
    device_rig rig(1000, 2);
    coh c(rig.input(0), rig.input(1),
          QJsonObject{{"freq", 500}, {"samples", int(n / 2)}, {"overlap", 0.5}, {"avg", int(segments)}, {"window", 2}});
    std::vector<double> frames[2];
    for (int side = 0; side < 2; ++side) {
        sngl* e = side ? c.fft1() : c.fft0();
        QObject::connect(e, &sngl::changed, e, [e, &f = frames[side]] {
            // Each transformed frame's buffer is appended once. For example, after the third
            // frame, 3·128 = 384 exceeds the 256 values already held.
            if (e->frame_count() * n > f.size())
                e->get_buffer(std::back_inserter(f));
        }, Qt::DirectConnection);
    }
    rig.feed({x, y}, 1000);
    ASSERT_EQ(frames[0].size(), segments * n);
    ASSERT_EQ(frames[1].size(), segments * n);
    auto input = frames[0];
    // Engine 0's frames come first and engine 1's second, which is how the script splits the input
    // in half. With nperseg 128 and noverlap 0, each scipy segment is exactly one engine frame.
    input.insert(input.end(), frames[1].begin(), frames[1].end());
    const auto want = varn::test::parse_numbers(varn::test::python(QStringLiteral(R"(
import sys, numpy as np, scipy.signal as s
d = np.array(sys.stdin.read().split(), dtype=float)
x, y = d[:len(d) // 2], d[len(d) // 2:]
f, c = s.coherence(x, y, fs=1000, window='hann', nperseg=128, noverlap=0, detrend=False)
for v in c: print(repr(v))
)"), varn::test::format_numbers(input)));
    ASSERT_EQ(want.size(), c.size());
    for (size_t k = 0; k < c.size(); ++k)
        EXPECT_NEAR(c[k], want[k], 1e-9) << k;
    // The oracle sees what a coherence estimate should: high at the lowest
    // lines, low near the zero of the moving average.
    EXPECT_GT(c[2], 0.9);
    EXPECT_LT(c[43], 0.2);
}

TEST(two_channel, sources_on_two_devices_give_an_object_that_does_nothing)
{
    varn::test::log_capture log;
    device_rig a(1000, 2), b(1000, 2);
    // The four cases are: inputs on two devices, a null second source, two devices again, and both
    // sources null. Each is expected to log once.
    for (auto kind : {0, 1, 2, 3}) {
        std::unique_ptr<dbl> d;
        switch (kind) {
        case 0: d = std::make_unique<coh>(a.input(0), b.input(0), QJsonObject()); break;
        case 1: d = std::make_unique<cross>(a.input(0), nullptr, QJsonObject()); break;
        case 2: d = std::make_unique<afc>(a.input(0), b.input(1), QJsonObject()); break;
        default: d = std::make_unique<pfc>(nullptr, nullptr, QJsonObject()); break;
        }
        EXPECT_EQ(d->fft0(), nullptr);
        EXPECT_EQ(d->fft1(), nullptr);
        EXPECT_FALSE(d->set_parameter("avg", 2));
        d->init(QJsonObject{{"avg", 2}});
        d->start();
        d->start(0.5);
        d->stop();
        d->set_source_0(a.input(1), {});
        d->set_source_1(nullptr, {});
        EXPECT_TRUE(d->config().isEmpty());
        EXPECT_TRUE(d->parameter_keys().isEmpty());
        EXPECT_EQ(d->resolution(), 0.0);
        EXPECT_EQ(d->source_0(), nullptr);
        a.feed({std::vector<double>(3000, 1.0), std::vector<double>(3000, 1.0)}, 1000);
        // The sources got no hidden children.
        EXPECT_EQ(a.input(0)->children().size(), 0) << kind;
    }
    EXPECT_EQ(log.lines_matching(QStringLiteral("not channels of one device")), 4);
}

TEST(two_channel, sources_follow_set_source_and_the_device)
{
    auto rig = std::make_unique<device_rig>(1000, 2);
    coh c;
    EXPECT_EQ(c.source_0(), nullptr);
    const QJsonObject config{{"freq", 500}, {"samples", 32}};
    c.set_source_0(rig->input(0), config);
    EXPECT_EQ(c.source_0(), rig->input(0));
    // With only source 0 set, source 1 is expected to report the same input.
    EXPECT_EQ(c.source_1(), rig->input(0));
    c.set_source_1(rig->input(1), config);
    EXPECT_EQ(c.source_0(), rig->input(0));
    EXPECT_EQ(c.source_1(), rig->input(1));
    EXPECT_EQ(c.samples(), 32u);
    rig->feed({std::vector<double>(640, 1.0), cosine(640, 0.1)}, 640);
    EXPECT_EQ(c.size(), 33u);
    // Destroying the device clears both sources, but the last result's size is kept.
    rig.reset();
    EXPECT_EQ(c.source_0(), nullptr);
    EXPECT_EQ(c.source_1(), nullptr);
    EXPECT_EQ(c.size(), 33u);
}

// A kind built, reconfigured and destroyed while a device delivers on its
// own thread. Run under the thread and address sanitizers.
TEST(two_channel, kinds_come_change_and_go_while_blocks_flow)
{
    device_rig rig(1000.0, 2);
    delivery_thread delivery(rig.dev());
    const QJsonObject config{{"freq", 250}, {"samples", 16}, {"overlap", 0.5}, {"avg", 2}};
    for (int round = 0; round < 20; ++round) {
        auto x = rig.input(0);
        auto y = rig.input(1);
        std::unique_ptr<dbl> kinds[]{
            std::unique_ptr<dbl>(make_child<coh>(x, y, config)), std::unique_ptr<dbl>(make_child<cross>(x, y, config)),
            std::unique_ptr<dbl>(make_child<afc>(x, y, config)), std::unique_ptr<dbl>(make_child<pfc>(x, y, config)),
            std::unique_ptr<dbl>(make_child<corr>(x, y, QJsonObject{{"time", 0.05}}))};
        // c gets its first source now and its second only after deliveries have run.
        auto c = std::make_unique<coh>();
        c->set_source_0(y, config);
        ASSERT_TRUE(delivery.wait_for(2));
        for (auto& k : kinds) {
            // avg cycles through 1, 2 and 3 across rounds.
            EXPECT_TRUE(k->set_parameter("avg", 1 + round % 3));
            (void)k->data();
        }
        c->set_source_1(x, config);
        // round % 5 starts each of the five kinds in turn. (round + 1) % 4 reinitialises only the
        // four spectral kinds, with samples from 8 to 15.
        kinds[round % 5]->start(0.01);
        kinds[(round + 1) % 4]->init(QJsonObject{{"freq", 500}, {"samples", 8 + round % 8}});
        // kinds[4] is the corr, and its normalization cycles through 0 to 3.
        EXPECT_TRUE(kinds[4]->set_parameter("normalization", round % 4));
        ASSERT_TRUE(delivery.wait_for(2));
        c->stop();
        c->start();
    }
}
