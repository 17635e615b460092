/*
 * Checks the order spectrum path. fft_radix2 is compared with a direct DFT in long double, and
 * hann_power_spectrum with a numpy script run as an oracle. order_spectrum_accumulator collects
 * revolutions into batches of a configured size and returns a spectrum only when a batch
 * completes. The tests cover its amplitudes, the power averaging across batches, the correction
 * flag, channel selection, rejection of unusable revolutions and how configure clamps its
 * settings. Synthetic revolutions already at equal angle steps carry sines of whole orders, so the
 * expected amplitudes and lines are known exactly.
 */
#include "gui/revscope/power_spectrum.h"

#include "revscope_fixtures.h"
#include "support/python_oracle.h"

#include <QtCore/QRandomGenerator>

#include <functional>
#include <limits>
#include <numbers>

using namespace revscope_test;

namespace {


// A sine of whole order: cycles per revolution, peak amplitude, and phase in radians.
struct tone
{
    int order;
    double amplitude;
    double phase = 0;
};

QList<double> sine(int samples, const tone& t, double offset = 0)
{
    QList<double> s(samples);
    // t.order full cycles over the samples, so a revolution holds the tone exactly, plus a
    // constant offset.
    for (int j = 0; j < samples; ++j)
        s[j] = offset + t.amplitude * std::sin(2 * std::numbers::pi * t.order * j / samples + t.phase);
    return s;
}

// A revolution already at equal angle steps: channel id 1 + i carries tone i,
// the tacho (id 0) a pulse.
revolution_frame angle_revolution(int samples, const std::vector<tone>& tones)
{
    // The tacho is a single spike at sample 0. The tones get offset 0.25, which makes the DC line
    // a test that the mean is removed.
    revolution_frame f;
    f.tacho_channel = 0;
    QList<double> tacho(samples, 0.0);
    tacho[0] = 5;
    f.channels.append(channel(0, tacho));
    for (size_t i = 0; i < tones.size(); ++i)
        f.channels.append(channel(int(i) + 1, sine(samples, tones[i], 0.25)));
    return f;
}

// The fields are, in order: samples per revolution, revolutions per FFT, averages and maximum
// order.
order_spectrum_accumulator configured(int samples, int revolutions, int averages, double maximum_order)
{
    order_spectrum_accumulator a;
    a.configure({samples, revolutions, averages, maximum_order});
    return a;
}

// Feeds revolutions one by one; all but the last must give nothing.
std::optional<order_spectrum_frame> batch(order_spectrum_accumulator& a, const revolution_frame& f, int revolutions,
                                          double rpm = 600)
{
    // The first revolutions − 1 calls must return nothing, and the call that completes the batch
    // is returned. The third argument sets the revolution's angular correction flag.
    for (int r = 1; r < revolutions; ++r)
        if (a.add_revolution(f, rpm, true, false)) {
            ADD_FAILURE() << "a spectrum after " << r << " revolutions";
            return std::nullopt;
        }
    return a.add_revolution(f, rpm, true, false);
}

// Returns the worst difference between output and a direct O(n²) DFT, relative to the largest DFT
// magnitude. A floor of 1e-300 avoids dividing by zero on all-zero input.
double naive_error(const QList<std::complex<double>>& input, const QList<std::complex<double>>& output)
{
    const qsizetype n = input.size();
    std::vector<std::complex<long double>> turn(n); // e^(−2πi·m/n)
    for (qsizetype m = 0; m < n; ++m) {
        const long double a = -2.0L * std::numbers::pi_v<long double> * m / n;
        // The twiddle table is indexed by (j·k) mod n, so n entries cover every product.
        turn[m] = {std::cos(a), std::sin(a)};
    }
    long double worst = 0;
    long double largest = 0;
    for (qsizetype k = 0; k < n; ++k) {
        std::complex<long double> sum = 0;
        for (qsizetype j = 0; j < n; ++j)
            sum += std::complex<long double>(input[j].real(), input[j].imag()) * turn[(j * k) % n];
        largest = std::max(largest, std::abs(sum));
        worst = std::max(worst, std::abs(sum - std::complex<long double>(output[k].real(), output[k].imag())));
    }
    return double(worst / std::max(largest, 1e-300L));
}

} // namespace

TEST(fft_radix2, matches_a_naive_dft_and_refuses_other_lengths)
{
    QRandomGenerator random(33);
    // Sizes 1 to 4096, doubling. Random complex input in [−0.5, 0.5) on each part.
    for (qsizetype n = 1; n <= 4096; n *= 2) {
        SCOPED_TRACE(n);
        QList<std::complex<double>> data(n);
        for (auto& x : data)
            x = {random.generateDouble() - 0.5, random.generateDouble() - 0.5};
        const auto input = data;
        fft_radix2(data);
        EXPECT_LT(naive_error(input, data), 1e-9);
    }
    // Lengths 0 and lengths that are not powers of two must leave the data unchanged.
    for (qsizetype n : {0, 3, 6, 1000}) {
        SCOPED_TRACE(n);
        QList<std::complex<double>> data(n, {1.0, 2.0});
        const auto input = data;
        fft_radix2(data);
        EXPECT_EQ(data, input);
    }
}

TEST(hann_power_spectrum, agrees_with_numpy_and_refuses_what_it_cannot_index)
{
    QRandomGenerator random(7);
    std::vector<double> samples(256);
    for (double& x : samples)
        x = 3 + random.generateDouble() - 0.5;
    const QByteArray oracle = varn::test::python(QStringLiteral(R"(
import sys, numpy as np
x = np.array([float(v) for v in sys.stdin.read().split()])
n = len(x)
for hann in (True, False):
    w = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n) / (n - 1)) if hann else np.ones(n)
    X = np.fft.fft((x - x.mean()) * w)
    g = np.where(np.arange(n // 2 + 1) == n // 2, 1.0, 2.0)
    p = (np.abs(X[:n // 2 + 1]) * g / w.sum()) ** 2
    p[0] = 0
    print("\n".join(repr(v) for v in p))
)"), varn::test::format_numbers(samples));
    const std::vector<double> want = varn::test::parse_numbers(oracle);
    ASSERT_EQ(want.size(), 2u * 129);
    const QList<double> input(samples.begin(), samples.end());
    // The tolerance is relative to the largest power in either spectrum.
    const double scale = *std::max_element(want.begin(), want.end());
    for (const bool hann : {true, false}) {
        SCOPED_TRACE(hann ? "Hann" : "no window");
        const QList<double> got = hann_power_spectrum(input, 128, hann);
        ASSERT_EQ(got.size(), 129);
        for (int i = 0; i <= 128; ++i)
            EXPECT_NEAR(got[i], want[(hann ? 0 : 129) + i], 1e-12 * scale) << i;
    }
    // Fewer lines than n/2 are accepted: 16 lines give 17 values.
    EXPECT_EQ(hann_power_spectrum(input, 16, false).size(), 17);
    // The cases cover too many lines for 256 samples (129 > 128), a negative count, and sample
    // counts of 0, 6 and 255, which are not powers of two. Each returns an empty result.
    for (const auto& [n, lines] : std::vector<std::pair<int, int>>{{256, 129}, {256, -1}, {255, 4}, {0, 0}, {6, 1}}) {
        SCOPED_TRACE(QStringLiteral("%1 samples, %2 lines").arg(n).arg(lines).toStdString());
        EXPECT_TRUE(hann_power_spectrum(QList<double>(n, 1.0), lines, true).isEmpty());
    }
}

TEST(order_spectrum_accumulator, gives_the_amplitude_of_whole_order_sines_per_batch)
{
    const int s = 256;
    const int r = 4;
    // The last tone lies on line n / 2, which is not doubled.
    const std::vector<tone> tones{{3, 2.0, 0.3}, {7, 0.5, -1.1}, {128, 1.5, 0.5 * std::numbers::pi}};
    // S = 256 and R = 4 give an FFT of 1024 points. A maximum order of 1000 is capped at 128, so
    // there are 512 lines, each 1/4 order apart.
    auto a = configured(s, r, 1, 1000);
    const auto frame = batch(a, angle_revolution(s, tones), r);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->revolutions, r);
    EXPECT_EQ(frame->rpm, 600);
    EXPECT_TRUE(frame->angular_correction);
    const int lines = s * r / 2; // the maximum order is capped at S / 2
    ASSERT_EQ(frame->orders.size(), lines + 1);
    for (int i = 0; i <= lines; ++i)
        EXPECT_EQ(frame->orders[i], double(i) / r);

    ASSERT_EQ(frame->channels.size(), qsizetype(tones.size())); // the tacho has none
    for (size_t c = 0; c < tones.size(); ++c) {
        const order_spectrum_channel& ch = frame->channels[c];
        SCOPED_TRACE(ch.name.toStdString());
        EXPECT_EQ(ch.id, int(c) + 1);
        EXPECT_EQ(ch.unit, QStringLiteral("V"));
        EXPECT_EQ(ch.color, 0x102030 + int(c) + 1);
        ASSERT_EQ(ch.amplitudes.size(), lines + 1);
        const double amplitude = tones[c].amplitude;
        for (int i = 0; i <= lines; ++i) {
            if (i == tones[c].order * r)
                EXPECT_NEAR(ch.amplitudes[i], amplitude, 1e-9 * amplitude);
            else
                EXPECT_LE(ch.amplitudes[i], 1e-9 * amplitude) << "line " << i;
        }
    }
}

TEST(order_spectrum_accumulator, with_hann_from_time_samples_is_within_one_percent)
{
    // 1000 samples per revolution at 10 kHz (600 rpm), resampled to 1024.
    revolution_frame f;
    f.rate = 10000;
    f.tacho_channel = 0;
    f.channels = {channel(0, QList<double>(1000, 0.0)), channel(4, sine(1000, {3, 2.0, 0.7}, 1.0))};
    order_spectrum_accumulator a;
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(a.add_revolution_frame(f));
    const auto frame = a.add_revolution_frame(f);
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->rpm, 600);
    EXPECT_FALSE(frame->angular_correction);
    ASSERT_EQ(frame->orders.size(), 401);
    EXPECT_EQ(frame->orders.back(), 100);
    ASSERT_EQ(frame->channels.size(), 1);
    EXPECT_EQ(frame->channels[0].amplitudes[0], 0.0);
    EXPECT_NEAR(frame->channels[0].amplitudes[12], 2.0, 0.02);
}

TEST(order_spectrum_accumulator, averages_the_power_of_the_last_spectra)
{
    const int s = 64;
    const int r = 2;
    auto a = configured(s, r, 2, 10);
    const double amplitudes[] = {1.0, 3.0, 0.5};
    const double expected[] = {1.0, std::sqrt((1.0 + 9.0) / 2), std::sqrt((9.0 + 0.25) / 2)};
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        const auto frame = batch(a, angle_revolution(s, {{5, amplitudes[b]}}), r);
        ASSERT_TRUE(frame);
        EXPECT_NEAR(frame->channels[0].amplitudes[10], expected[b], 1e-12);
    }
}

TEST(order_spectrum_accumulator, reports_angular_correction_only_when_every_revolution_had_it)
{
    const int s = 64;
    const revolution_frame f = angle_revolution(s, {{5, 1.0}});
    auto a = configured(s, 4, 1, 10);
    // One uncorrected revolution among the four clears the flag for that batch only. The next
    // batch is fully corrected and reports true.
    for (const bool corrected : {true, false, true})
        EXPECT_FALSE(a.add_revolution(f, 600, corrected, false));
    auto frame = a.add_revolution(f, 600, true, false);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->angular_correction);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(a.add_revolution(f, 600, true, false));
    frame = a.add_revolution(f, 600, true, false);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->angular_correction);
}

TEST(order_spectrum_accumulator, skips_channels_that_miss_a_revolution_of_the_batch)
{
    const int s = 64;
    auto a = configured(s, 2, 1, 10);
    const revolution_frame both = angle_revolution(s, {{2, 1.0}, {3, 1.0}});
    revolution_frame first_only = both;
    first_only.channels.removeLast();
    first_only.tacho_channel = -1; // the tacho channel then counts as a channel too

    // Here the tacho counts as a data channel and channel 2 is missing. In the completed batch
    // only channel 1 was present as data in both revolutions.
    EXPECT_FALSE(a.add_revolution(first_only, 600, true, false));
    auto frame = a.add_revolution(both, 600, true, false);
    ASSERT_TRUE(frame);
    QList<int> ids;
    for (const auto& c : frame->channels)
        ids.append(c.id);
    EXPECT_EQ(ids, QList<int>({1})); // channel 2 came late, the tacho was a tacho in the second

    // A fresh batch of two complete revolutions keeps both data channels.
    EXPECT_FALSE(a.add_revolution(both, 600, true, false));
    frame = a.add_revolution(both, 600, true, false);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->channels.size(), 2);
}

TEST(order_spectrum_accumulator, revolutions_it_cannot_use_change_nothing)
{
    const int s = 64;
    const revolution_frame good = angle_revolution(s, {{2, 1.0}});
    revolution_frame wrong_length = angle_revolution(s + 1, {{2, 1.0}});
    // A frame with one sample, which cannot be resampled.
    revolution_frame one_sample;
    one_sample.rate = 1000;
    one_sample.channels = {channel(1, {1.0})};
    revolution_frame no_rate = good;
    no_rate.rate = 0;
    revolution_frame no_channels;
    no_channels.rate = 1000;
    struct
    {
        const char* name;
        std::function<std::optional<order_spectrum_frame>(order_spectrum_accumulator&)> add;
    } cases[]{
        {"rpm 0", [&](auto& a) { return a.add_revolution(good, 0, false, false); }},
        {"negative rpm", [&](auto& a) { return a.add_revolution(good, -600, false, false); }},
        {"NaN rpm", [&](auto& a) { return a.add_revolution(good, not_a_number, false, false); }},
        {"infinite rpm", [&](auto& a) { return a.add_revolution(good, infinity, false, false); }},
        {"no channel of the right length", [&](auto& a) { return a.add_revolution(wrong_length, 600, false, false); }},
        {"only the tacho", [&](auto& a) {
             revolution_frame tacho_only = good;
             tacho_only.channels.removeLast();
             return a.add_revolution(tacho_only, 600, false, false);
         }},
        {"a one-sample frame", [&](auto& a) { return a.add_revolution_frame(one_sample); }},
        {"a frame at rate 0", [&](auto& a) { return a.add_revolution_frame(no_rate); }},
        {"a frame without channels", [&](auto& a) { return a.add_revolution_frame(no_channels); }},
    };
    // One good revolution, the bad one, then three more good ones. The batch must complete with
    // exactly 4 revolutions, 600 rpm and correction true, so the rejected input was neither
    // counted nor allowed to clear the flag or reset the batch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = configured(s, 4, 1, 10);
        EXPECT_FALSE(a.add_revolution(good, 600, true, false));
        EXPECT_FALSE(c.add(a));
        EXPECT_FALSE(a.add_revolution(good, 600, true, false));
        EXPECT_FALSE(a.add_revolution(good, 600, true, false));
        const auto frame = a.add_revolution(good, 600, true, false);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->revolutions, 4);
        EXPECT_EQ(frame->rpm, 600);
        EXPECT_TRUE(frame->angular_correction);
    }
}

TEST(order_spectrum_accumulator, configure_brings_settings_into_range)
{
    const int big = std::numeric_limits<int>::max();
    struct
    {
        order_spectrum_configuration asked;
        order_spectrum_configuration stored;
    } cases[]{
        {{1000, 3, 0, 0.5}, {1024, 4, 1, 1}},
        {{1024, 4, 500, 100}, {1024, 4, 100, 100}},
        {{2048, 8, 16, 300.5}, {2048, 8, 16, 300.5}},
        {{0, 0, -5, not_a_number}, {1024, 4, 1, 1}},
        {{-8, -2, 4, infinity}, {1024, 4, 4, 512}},
        {{1, 1, 1, 100}, {1, 1, 1, 1}},
        {{1 << 20, 1 << 10, 4, 1e9}, {65536, 64, 4, 32768}},
        {{100000, 65, 4, 100}, {65536, 64, 4, 100}},
        {{big, big, big, -infinity}, {65536, 64, 100, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                         .arg(c.asked.samples_per_revolution)
                         .arg(c.asked.revolutions_per_fft)
                         .arg(c.asked.averages)
                         .arg(c.asked.maximum_order)
                         .toStdString());
        order_spectrum_accumulator a;
        a.configure(c.asked);
        const order_spectrum_configuration got = test_access::configuration(a);
        EXPECT_EQ(got.samples_per_revolution, c.stored.samples_per_revolution);
        EXPECT_EQ(got.revolutions_per_fft, c.stored.revolutions_per_fft);
        EXPECT_EQ(got.averages, c.stored.averages);
        EXPECT_EQ(got.maximum_order, c.stored.maximum_order);
    }
    // A default-constructed accumulator holds 1024, 4, 4 and 100.
    const order_spectrum_configuration start = test_access::configuration(order_spectrum_accumulator());
    EXPECT_EQ(start.samples_per_revolution, 1024);
    EXPECT_EQ(start.revolutions_per_fft, 4);
    EXPECT_EQ(start.averages, 4);
    EXPECT_EQ(start.maximum_order, 100);
}

TEST(order_spectrum_accumulator, the_same_configuration_keeps_a_half_filled_batch)
{
    const int s = 64;
    const revolution_frame f = angle_revolution(s, {{2, 1.0}});
    struct
    {
        const char* name;
        order_spectrum_configuration again;
        int revolutions_to_complete;
    } cases[]{
        {"same settings", {s, 4, 1, 10}, 2},
        {"the same after the rules", {s, 3, 0, 10 + 1e-12}, 2},
        {"another maximum order", {s, 4, 1, 10.001}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = configured(s, 4, 1, 10);
        a.add_revolution(f, 600, true, false);
        a.add_revolution(f, 600, true, false);
        a.configure(c.again);
        for (int i = 1; i < c.revolutions_to_complete; ++i)
            EXPECT_FALSE(a.add_revolution(f, 600, true, false));
        EXPECT_TRUE(a.add_revolution(f, 600, true, false));
    }
}

TEST(order_spectrum_accumulator, oversized_settings_work_at_their_caps)
{
    // Samples per revolution and revolutions per FFT asked far beyond the
    // caps, each with a huge maximum order: the batch completes at the
    // capped values and the line count follows the cap of S / 2.
    struct
    {
        order_spectrum_configuration asked;
        int samples;
        int revolutions;
    } cases[]{
        {{1 << 30, 1, 1, 1e300}, 65536, 1},
        {{64, 1 << 30, 1, 1e300}, 64, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        order_spectrum_accumulator a;
        a.configure(c.asked);
        const auto frame = batch(a, angle_revolution(c.samples, {{5, 1.0}}), c.revolutions);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->orders.size(), c.samples * c.revolutions / 2 + 1);
        EXPECT_EQ(frame->orders.back(), c.samples / 2);
        EXPECT_NEAR(frame->channels[0].amplitudes[5 * c.revolutions], 1.0, 1e-9);
    }
}
