#include "support/python_oracle.h"

#include "gui/osc/statistic.h"

#include "math/moving/freq.h"
#include "math/moving/median.h"
#include "math/moving/offset.h"
#include "math/moving/period.h"
#include "math/window_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <random>

using namespace varn;
using gui::osc::statistic;

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The oracle: the library's sliding channel fed all the values with a
// window of them all (held to the longest window), its last output; for
// the crossing counts the level is the offset channel's last output.
double sliding(statistic kind, std::vector<double> values, double rate)
{
    auto last_output = [&](math::moving::data& channel) {
        channel.set_rate(rate);
        channel.set_time(std::min(double(values.size()) / rate, math::max_window_seconds));
        channel.set_data(values.begin(), values.end());
        return channel.empty() ? 0.0 : channel.back();
    };
    if (kind == statistic::median) {
        math::moving::median m(nullptr, false);
        return last_output(m);
    }
    math::moving::offset level(nullptr, false);
    const double dc = last_output(level);
    std::unique_ptr<math::moving::freq> f;
    if (kind == statistic::frequency)
        f = std::make_unique<math::moving::freq>(nullptr, false);
    else
        f = std::make_unique<math::moving::period>(nullptr, false);
    f->set_dc(dc);
    return last_output(*f);
}

std::vector<double> noisy_sine(size_t n, double hz, double rate, double noise, std::mt19937& gen)
{
    std::normal_distribution<double> jitter(0.0, noise);
    std::vector<double> ys(n);
    for (size_t i = 0; i < n; ++i)
        ys[i] = std::sin(2 * std::numbers::pi * hz * double(i) / rate) + jitter(gen);
    return ys;
}

} // namespace

// Median, frequency and period are worked out once over the window instead
// of sample by sample: over awkward stretches they must still give exactly
// what the sliding channel gives at its last sample.
TEST(osc_statistic, median_and_crossings_equal_the_sliding_channels_last_output)
{
    const unsigned seed = 3207101;
    std::printf("seed %u\n", seed);
    std::mt19937 gen(seed);

    std::vector<double> ties(999);
    std::uniform_int_distribution<int> step(-1, 1);
    for (double& y : ties)
        y = step(gen);
    std::vector<double> with_nan = noisy_sine(2000, 50.0, 10000.0, 0.05, gen);
    with_nan[700] = with_nan[1400] = not_a_number;
    std::vector<double> with_plus_inf = noisy_sine(500, 30.0, 1000.0, 0.1, gen);
    with_plus_inf[100] = infinity;
    std::vector<double> with_minus_inf = with_plus_inf;
    with_minus_inf[100] = -infinity;
    // 150 s at 10 Hz: the window holds the last 100 s. The older part swings
    // wider, slower and holds a NaN; sample 499 lies below the newer part's
    // middle and sample 500, the window's first, above it.
    std::vector<double> longer = noisy_sine(1500, 2.0, 10.0, 0.2, gen);
    for (size_t i = 0; i < 500; ++i)
        longer[i] = 10 * std::sin(2 * std::numbers::pi * 0.5 * double(i) / 10.0);
    longer[200] = not_a_number;
    longer[499] = -5.0;
    longer[500] = 0.9;

    const struct
    {
        const char* name;
        std::vector<double> values;
        double rate;
    } cases[] = {
        {"one", {5.0}, 1000.0},
        {"three", {1.0, 3.0, 2.0}, 1000.0},
        {"four, even count", {4.0, 1.0, 3.0, 2.0}, 1000.0},
        {"constant", std::vector<double>(1000, 0.5), 1000.0},
        {"two crossings at the very end", {0, 0, 0, 1, 0, 1}, 1000.0},
        {"noisy sine, odd count", noisy_sine(10001, 50.0, 10000.0, 0.3, gen), 10000.0},
        {"noisy sine, even count", noisy_sine(96000, 47.3, 96000.0, 0.05, gen), 96000.0},
        {"ties at the level", ties, 1000.0},
        {"NaN inside", with_nan, 10000.0},
        {"all NaN", std::vector<double>(10, not_a_number), 1000.0},
        {"+infinity inside", with_plus_inf, 1000.0},
        {"-infinity inside", with_minus_inf, 1000.0},
        {"longer than the longest window", longer, 10.0},
        {"a rate so low the window holds nothing", {1.0, 3.0, 2.0}, 1e-300},
        {"a rate the channel rounds to its default", noisy_sine(3000, 40.0, 100000.0, 0.01, gen), 100000.0 + 1e-10},
    };
    for (const auto& c : cases) {
        for (statistic kind : {statistic::median, statistic::frequency, statistic::period}) {
            std::vector<double> values = c.values;
            const double expected = sliding(kind, c.values, c.rate);
            const double got = gui::osc::compute_statistic(kind, values, c.rate);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(got)) << c.name << ", kind " << int(kind) << ": " << got;
            else
                EXPECT_EQ(got, expected) << c.name << ", kind " << int(kind);
            EXPECT_EQ(values.size(), c.values.size()) << c.name;
        }
    }
}

// Against numpy: the median of an even count with NaN left out, and the
// frequency from the upward crossings of the middle of the range.
TEST(osc_statistic, median_and_frequency_match_numpy)
{
    const unsigned seed = 3207102;
    std::printf("seed %u\n", seed);
    std::mt19937 gen(seed);
    const double rate = 8000.0;
    std::vector<double> ys = noisy_sine(4000, 123.0, rate, 0.02, gen);
    std::vector<double> gappy = ys;
    gappy[10] = gappy[2000] = not_a_number;

    const char* script = R"(
import sys, numpy as np
v = np.array([float(t) for t in sys.stdin.read().split()])
rate, n = v[0], int(v[1])
gappy, ys = v[2:2 + n], v[2 + n:]
level = (ys.min() + ys.max()) / 2
up = np.nonzero((ys[:-1] <= level) & (ys[1:] > level))[0] + 1
print(repr(np.nanmedian(gappy)))
print(repr((len(up) - 1) * rate / (up[-1] - up[0])))
)";
    std::vector<double> input{rate, double(gappy.size())};
    input.insert(input.end(), gappy.begin(), gappy.end());
    input.insert(input.end(), ys.begin(), ys.end());
    const auto numpy = test::parse_numbers(test::python(QString::fromUtf8(script), test::format_numbers(input)));
    ASSERT_EQ(numpy.size(), 2u);

    EXPECT_DOUBLE_EQ(gui::osc::compute_statistic(statistic::median, gappy, rate), numpy[0]);
    EXPECT_DOUBLE_EQ(gui::osc::compute_statistic(statistic::frequency, ys, rate), numpy[1]);
    EXPECT_NEAR(numpy[1], 123.0, 1.0);
    EXPECT_DOUBLE_EQ(gui::osc::compute_statistic(statistic::period, ys, rate), 1.0 / numpy[1]);
}
