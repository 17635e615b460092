/*
 * Tests the two parts of USB scope streaming that run without a driver. choose_sample_interval
 * turns a requested rate into a whole interval count plus a time-unit code. append_samples
 * converts raw int16 counts from per-channel buffers into scaled doubles and appends them to the
 * vector a stream_context points at. The second test draws random channel counts, buffer lengths,
 * counts and start indices, then recomputes the expected frames on its own to compare.
 */
#include "usb_scope/sample_interval.h"
#include "usb_scope/stream_context.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

using namespace varn::usb_scope;

TEST(usb_scope_interval, coarsest_unit_with_a_whole_step)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double rate;
        std::uint32_t interval;
        std::int32_t units;
    } rows[] = {
        {3000.0, 333, 3},  {100.0, 10, 4},  {20e6, 50, 2}, {10.0, 100, 4}, {1e9, 1, 2},
        // Below 10 Hz, and for no rate at all, the unit streams at 10 kHz.
        {9.99, 100, 3},    {1.0, 100, 3},   {0.0, 100, 3}, {-5.0, 100, 3}, {nan, 100, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        // The rate() checks below show that unit code 4 gives 1000 steps per second and code 3
        // gives 1e6. So 100 Hz is a whole 10 steps of code 4. 3000 Hz would be 333.3 steps of code
        // 3, which is cut to 333, making rate() 1e6 / 333, about 3003 Hz.
        const auto chosen = choose_sample_interval(row.rate);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->interval, row.interval);
        EXPECT_EQ(chosen->units, row.units);
    }
    EXPECT_DOUBLE_EQ(choose_sample_interval(3000.0)->rate(), 1e6 / 333.0);
    EXPECT_EQ(choose_sample_interval(100.0)->rate(), 100.0);
    // Exactly 1e9 still gets an interval of 1; anything above it, including infinity, gets an
    // empty optional.
    for (double rate : {1.5e9, inf})
        EXPECT_FALSE(choose_sample_interval(rate).has_value()) << rate;
}

// The callback's arguments come from the driver: whatever count and start
// index it claims, the conversion reads inside the buffers only and hands
// on exactly the samples that lie there.
TEST(usb_scope_callback, any_count_and_start_index_stay_inside_the_buffers)
{
    std::mt19937 random(36);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline caps a round at ten seconds, so a slow machine may run fewer than 3000 rounds.
    for (int round = 0; round < 3000 && std::chrono::steady_clock::now() < deadline; ++round) {
        const int channels = pick(1, 4);
        std::vector<std::vector<std::int16_t>> buffers(static_cast<std::size_t>(channels));
        // Mostly one length, as the device registers them; now and then not.
        const int common = pick(0, 40);
        for (auto& b : buffers) {
            // One buffer in five gets a length of its own. That makes the shortest buffer, not the
            // first one, the bound on the frames.
            b.resize(std::size_t(pick(0, 4) == 0 ? pick(0, 40) : common));
            for (auto& v : b)
                v = std::int16_t(pick(-32768, 32767));
        }
        std::vector<double> samples(static_cast<std::size_t>(pick(0, 3)), -1.0);
        const std::size_t before = samples.size();
        stream_context context;
        // One round in four sets max_value between -2 and 1, so a zero or negative divisor must
        // append nothing.
        context.max_value = std::int16_t(pick(0, 3) == 0 ? pick(-2, 1) : 32767);
        context.buffers = &buffers;
        context.samples = &samples;
        for (int j = 0; j < channels; ++j)
            context.scales.push_back(std::ldexp(1.0, pick(-6, 6)));

        const std::int32_t counts[] = {pick(-50, 60), std::numeric_limits<std::int32_t>::max(),
                                       std::numeric_limits<std::int32_t>::min()};
        const std::uint32_t starts[] = {std::uint32_t(pick(0, 50)), std::numeric_limits<std::uint32_t>::max()};
        // About one round in six uses INT32 max or min as the count. Likewise, about one in six
        // uses UINT32 max as the start, which must not wrap round to a small index.
        const std::int32_t count = counts[pick(0, 5) == 0 ? pick(1, 2) : 0];
        const std::uint32_t start = starts[pick(0, 5) == 0 ? 1 : 0];
        append_samples(context, count, start);

        std::size_t length = buffers.front().size();
        for (const auto& b : buffers)
            length = std::min(length, b.size());
        // Frames are 0 when count or max_value is not positive, or when start is at or past the
        // shortest buffer's end. Otherwise count is cut to what lies after start: length 40, start
        // 30 and count 60 give 10.
        const std::size_t frames =
            count <= 0 || context.max_value <= 0 || start >= length ? 0
                                                                    : std::min<std::size_t>(std::size_t(count), length - start);
        ASSERT_EQ(samples.size(), before + frames * std::size_t(channels))
            << "count " << count << " start " << start << " length " << length;
        // Samples already in the vector must be left untouched, so the function only appends.
        for (std::size_t i = 0; i < before; ++i)
            ASSERT_EQ(samples[i], -1.0) << "what was there stays";
        // The output is interleaved: frame k holds channels 0 to n-1 in order, each being the
        // count times its scale divided by max_value.
        for (std::size_t k = 0; k < frames; ++k)
            for (std::size_t j = 0; j < std::size_t(channels); ++j)
                ASSERT_EQ(samples[before + k * std::size_t(channels) + j],
                          double(buffers[j][start + k]) * context.scales[j] / double(context.max_value));
    }
}
