#include "core/analog_data.h"
#include "math/mathFunctions.h"
#include "math/moving/avg.h"
#include "math/moving/kurt.h"
#include "math/moving/max.h"
#include "math/moving/median.h"
#include "math/moving/min.h"
#include "math/moving/msd.h"
#include "math/moving/offset.h"
#include "math/moving/peak.h"
#include "math/moving/peak_to_peak.h"
#include "math/moving/rms.h"
#include "math/moving/var.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace varn;
namespace moving = varn::math::moving;
using varn::math::mathFunctions;

namespace {

using range = std::vector<double>;

// Each statistic with its brute-force value over one window of inputs.
struct statistic
{
    const char* name;
    std::function<moving::data*(analog_data*)> make;
    std::function<double(const range&)> brute;
};

// The oracles work in long double, so that they stay the more exact side
// even for values far from zero.
long double brute_mean(const range& w)
{
    long double s = 0;
    for (double x : w)
        s += x;
    return w.empty() ? 0 : s / w.size();
}

// Σ(x − mean)^k / n.
long double central_moment(const range& w, int k)
{
    const long double m = brute_mean(w);
    long double s = 0;
    for (double x : w) {
        long double p = 1;
        for (int j = 0; j < k; ++j)
            p *= x - m;
        s += p;
    }
    return s / w.size();
}

double brute_var(const range& w)
{
    return w.size() < 2 ? 0.0 : double(central_moment(w, 2) * w.size() / (w.size() - 1));
}

double brute_rms(const range& w)
{
    long double s = 0;
    for (double x : w)
        s += (long double)x * x;
    return w.empty() ? 0.0 : double(std::sqrt(s / w.size()));
}

double brute_kurt(const range& w)
{
    const long double n = w.size();
    if (w.size() < 4)
        return 0.0;
    const long double m2 = central_moment(w, 2);
    return double((central_moment(w, 4) / (m2 * m2) - 3 + 6 / (n + 1)) * (n * n - 1) / ((n - 2) * (n - 3)));
}

double brute_median(range w)
{
    std::sort(w.begin(), w.end());
    const size_t n = w.size();
    if (n == 0)
        return 0.0;
    return n % 2 ? w[n / 2] : (w[n / 2 - 1] + w[n / 2]) / 2.0;
}

template <class T>
std::function<moving::data*(analog_data*)> maker()
{
    return [](analog_data* source) { return new T(source, false); };
}

const std::vector<statistic>& statistics()
{
    using mf = mathFunctions;
    static const std::vector<statistic> all{
        {"avg", maker<moving::avg>(), [](const range& w) { return double(brute_mean(w)); }},
        {"rms", maker<moving::rms>(), brute_rms},
        {"var", maker<moving::var>(), brute_var},
        {"msd", maker<moving::msd>(), [](const range& w) { return std::sqrt(brute_var(w)); }},
        {"kurt", maker<moving::kurt>(), brute_kurt},
        {"max", maker<moving::max>(), [](const range& w) { return mf::max(w.begin(), w.end()); }},
        {"min", maker<moving::min>(), [](const range& w) { return mf::min(w.begin(), w.end()); }},
        {"peak_to_peak", maker<moving::peak_to_peak>(),
         [](const range& w) { return mf::max(w.begin(), w.end()) - mf::min(w.begin(), w.end()); }},
        {"offset", maker<moving::offset>(),
         [](const range& w) { return (mf::max(w.begin(), w.end()) + mf::min(w.begin(), w.end())) / 2.0; }},
        {"peak", maker<moving::peak>(),
         [](const range& w) { return (mf::max(w.begin(), w.end()) - mf::min(w.begin(), w.end())) / 2.0; }},
        {"median", maker<moving::median>(), brute_median},
    };
    return all;
}

// Delivers `input` to `source` in blocks whose lengths cycle through
// `blocks`, calling `between(position)` before each block; returns the output
// of `channel`, one sample per input sample.
range run(analog_data& source, moving::data& channel, const range& input, const std::vector<size_t>& blocks,
          const std::function<void(size_t)>& between = {})
{
    range output;
    for (size_t pos = 0, b = 0; pos < input.size(); ++b) {
        const size_t n = std::min(blocks[b % blocks.size()], input.size() - pos);
        if (between)
            between(pos);
        source.assign(input.begin() + std::ptrdiff_t(pos), input.begin() + std::ptrdiff_t(pos + n));
        source.set_data(source.begin(), source.end());
        EXPECT_EQ(channel.size(), n);
        output.insert(output.end(), channel.begin(), channel.end());
        pos += n;
    }
    return output;
}

// Output of a fresh channel of statistic `s` with a window of `window`
// samples at 1000 Hz, fed `input` in blocks of the given lengths.
range sliding(const statistic& s, const range& input, size_t window, const std::vector<size_t>& blocks)
{
    analog_data source(1000.0);
    auto channel = s.make(&source);
    channel->set_time(window / 1000.0);
    return run(source, *channel, input, blocks);
}

// The statistic over the window that ends at sample i and starts no earlier
// than `start`, and the largest magnitude in that window.
std::pair<double, double> expected_at(const statistic& s, const range& input, size_t i, size_t window, size_t start = 0)
{
    const size_t first = std::max(start, i + 1 >= window ? i + 1 - window : 0);
    const range w(input.begin() + std::ptrdiff_t(first), input.begin() + std::ptrdiff_t(i + 1));
    double magnitude = 0.0;
    for (double x : w)
        magnitude = std::max(magnitude, std::abs(x));
    return {s.brute(w), magnitude};
}

// Within 1e-9 of the expected value, relative to the value or, for values
// near zero, to the magnitude of the data in the window (kurtosis has no
// unit: relative to 1).
::testing::AssertionResult matches(const statistic& s, double actual, std::pair<double, double> expected)
{
    const auto [value, magnitude] = expected;
    const double scale = std::max(std::abs(value), s.name == std::string("kurt") ? 1.0 : magnitude);
    if (std::isnan(value) ? std::isnan(actual) : std::abs(actual - value) <= 1e-9 * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " against " << value;
}

range random_input(size_t n, double offset, quint32 seed)
{
    QRandomGenerator random(seed);
    range x(n);
    for (auto& v : x)
        v = offset + random.generateDouble() * 20.0 - 7.0 + (random.generateDouble() < 0.02 ? 40.0 : 0.0);
    return x;
}

} // namespace

// Every statistic against a brute-force window over seeded random input:
// through the filling phase, with blocks that split windows anywhere, and
// across a change of the window length, after which it starts again from the
// values that arrive next. The offset of 10^6 is where running power sums
// without a shift lose every digit of the variance.
TEST(moving_statistics, equal_a_brute_force_window)
{
    constexpr double rate = 1000.0;
    const std::vector<size_t> blocks{7, 1, 50, 13, 0, 200, 99, 101, 3, 64};
    const std::vector<std::pair<size_t, size_t>> windows{{1, 3}, {3, 100}, {100, 1}};
    for (double offset : {0.0, 1e6}) {
        const range input = random_input(1500, offset, 4711);
        for (const auto& s : statistics()) {
            for (const auto& window : windows) {
                const size_t first = window.first, second = window.second;
                SCOPED_TRACE(testing::Message() << s.name << " offset " << offset << " windows " << first << ", " << second);
                analog_data source(rate);
                auto channel = s.make(&source);
                channel->set_time(double(first) / rate);
                ASSERT_EQ(channel->values_size(), int(first));
                const size_t change = 900;
                bool changed = false;
                const range output = run(source, *channel, input, blocks, [&](size_t pos) {
                    if (!changed && pos >= change) {
                        channel->set_time(double(second) / rate);
                        changed = true;
                    }
                });
                ASSERT_EQ(output.size(), input.size());
                size_t change_at = 0;
                for (size_t pos = 0, b = 0; pos < input.size(); pos += blocks[b++ % blocks.size()])
                    if (pos >= change) {
                        change_at = pos;
                        break;
                    }
                for (size_t i = 0; i < input.size(); ++i) {
                    const auto expected = i < change_at ? expected_at(s, input, i, first)
                                                        : expected_at(s, input, i, second, change_at);
                    ASSERT_TRUE(matches(s, output[i], expected)) << "sample " << i;
                }
            }
        }
    }
}

// A burst of NaN and infinities spoils what it touches, and nothing after it
// has left the window.
TEST(moving_statistics, recover_once_a_non_finite_burst_has_left_the_window)
{
    constexpr size_t window = 50;
    range input = random_input(400, 0.0, 17);
    const size_t burst = 150;
    const double inf = std::numeric_limits<double>::infinity();
    const range bad{std::numeric_limits<double>::quiet_NaN(), inf, -inf, inf, std::numeric_limits<double>::quiet_NaN()};
    std::copy(bad.begin(), bad.end(), input.begin() + burst);
    for (const auto& s : statistics()) {
        SCOPED_TRACE(s.name);
        const range output = sliding(s, input, window, {33, 17});
        for (size_t i = 0; i < input.size(); ++i) {
            if (i >= burst && i < burst + bad.size() + window - 1)
                continue;
            ASSERT_TRUE(matches(s, output[i], expected_at(s, input, i, window))) << "sample " << i;
        }
        // While the NaN is in the window the sums and the extremes say so.
        if (s.name != std::string("median")) {
            EXPECT_TRUE(std::isnan(output[burst + window - 1])) << output[burst + window - 1];
        }
    }
}

// Running sums that are only ever added to and subtracted from keep the
// rounding of every value that passed through them: after a step from 10^8
// down to values near 1 they would be off in the seventh digit for good. Taken
// afresh from the window once per window length, they settle within two
// window lengths.
TEST(moving_statistics, settle_after_a_step_of_eight_orders_of_magnitude)
{
    constexpr size_t window = 100;
    constexpr size_t step = 700;
    range input = random_input(2000, 0.0, 99);
    for (size_t i = 0; i < step; ++i)
        input[i] += 1e8;
    for (const auto& s : statistics()) {
        SCOPED_TRACE(s.name);
        const range output = sliding(s, input, window, {64, 37});
        for (size_t i = 0; i < input.size(); ++i) {
            if (i >= step && i <= step + 2 * window)
                continue;
            ASSERT_TRUE(matches(s, output[i], expected_at(s, input, i, window))) << "sample " << i;
        }
    }
}

// 10^8 samples of DC 1000 with a small ripple through the variance, the
// statistic that drifts first, since it is a small difference of two large
// sums: the last window is as exact as the first. The blocks go straight into
// the channel to keep the run short.
TEST(moving_statistics, do_not_drift_over_1e8_samples)
{
    constexpr double rate = 100000.0;
    constexpr size_t window = 1000;
    constexpr size_t block = 100000;
    constexpr size_t total = 100000000;
    analog_data source(rate);
    auto channel = new moving::var(&source, false);
    channel->set_time(window / rate);
    range samples(block);
    for (size_t i = 0; i < block; ++i)
        samples[i] = 1000.0 + 0.1 * double((i * 7919) % 1009) / 1009.0;
    for (size_t done = 0; done < total; done += block)
        channel->set_data(samples.begin(), samples.end());
    const range last(samples.end() - window, samples.end());
    const double expected = brute_var(last);
    EXPECT_NEAR(channel->back_value(), expected, 1e-9 * expected);
}

TEST(moving_statistics, window_of_no_sample_gives_zeros_and_empty_blocks_pass)
{
    analog_data source(1000.0);
    auto channel = new moving::avg(&source, false);
    QSignalSpy delivered(channel, &analog_data::data_changed);
    channel->set_time(0.0004);
    EXPECT_EQ(channel->count(), 0u);
    source.assign({1, 2, 3});
    source.set_data(source.begin(), source.end());
    EXPECT_EQ(std::vector<double>(channel->begin(), channel->end()), (range{0, 0, 0}));
    source.clear();
    source.set_data(source.begin(), source.end());
    EXPECT_TRUE(channel->empty());
    EXPECT_EQ(delivered.count(), 2);
}

TEST(moving_statistics, window_length_changes_only_for_a_new_valid_length)
{
    analog_data source(1000.0);
    auto channel = new moving::avg(&source, false);
    EXPECT_EQ(channel->values_size(), 1000);
    QSignalSpy changed(channel, &moving::data::time_changed);
    channel->set_time(0.003);
    source.assign({1, 2, 3, 4});
    source.set_data(source.begin(), source.end());
    EXPECT_EQ(channel->back_value(), 3.0);

    channel->set_time(0.003 + 1e-10);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(channel->real_count(), 3);
    EXPECT_EQ(channel->value_at(0), 2.0);

    // Out of range from any entry point: the window stays.
    channel->set_time(-1.0);
    channel->set_time(std::numeric_limits<double>::quiet_NaN());
    channel->set_time(101.0);
    EXPECT_TRUE(channel->set_parameter(QStringLiteral("window"), 1e9));
    QDomDocument doc;
    auto e = doc.createElement(QStringLiteral("child"));
    for (const char* bad : {"1e9", "abc", "-2"}) {
        e.setAttribute(QStringLiteral("time"), QString::fromLatin1(bad));
        channel->load(e);
    }
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(channel->values_size(), 3);

    EXPECT_TRUE(channel->set_parameter(QStringLiteral("window"), 2.0));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(channel->real_count(), 0);
    EXPECT_DOUBLE_EQ(channel->time(), 2.0);
    const auto row = channel->settings().value(QStringLiteral("20_window")).toObject();
    EXPECT_EQ(row.value(QStringLiteral("value")).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("min")).toDouble(), 0.1);
    EXPECT_EQ(row.value(QStringLiteral("max")).toDouble(), 100.0);
    EXPECT_EQ(row.value(QStringLiteral("prec")).toInt(), 3);

    e.setAttribute(QStringLiteral("time"), 0.25);
    channel->load(e);
    EXPECT_EQ(channel->values_size(), 250);
    QDomElement saved = doc.createElement(QStringLiteral("child"));
    channel->save(saved);
    EXPECT_EQ(saved.attribute(QStringLiteral("time")).toDouble(), 0.25);
}

TEST(moving_statistics, source_without_rate_keeps_no_window_until_it_has_one)
{
    analog_data device_input(static_cast<data_model_node*>(nullptr), false);
    auto channel = new moving::median(&device_input, false);
    EXPECT_EQ(channel->values_size(), 0);
    channel->set_time(0.5);
    EXPECT_EQ(channel->values_size(), 0);
    device_input.set_rate(100.0);
    EXPECT_DOUBLE_EQ(channel->get_rate(), 100.0);
    channel->set_time(0.5);
    EXPECT_EQ(channel->values_size(), 50);
}
