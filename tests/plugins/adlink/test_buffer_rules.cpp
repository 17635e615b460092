#include "adlink/buffer_rules.h"
#include "adlink/convert_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace varn::adlink;

TEST(adlink_buffer_rules, half_buffer_from_the_rate_and_the_driver_memory)
{
    constexpr std::uint64_t plenty = 1u << 30;
    const struct
    {
        double rate;
        std::uint64_t memory;
        int channels;
        int word;
        long long frames;
    } rows[] = {
        // A tenth of a second in blocks of 128 frames, rounded half away.
        {10000.0, plenty, 4, 4, 1024},
        {10000.0, plenty, 8, 2, 1024},
        {640.0, plenty, 4, 4, 128},
        {12800.0, plenty, 4, 4, 1280},
        {1919.0, plenty, 4, 4, 128},
        {1920.0, plenty, 4, 4, 256},
        // Below 640 Hz a tenth rounds to no block: one block all the same.
        {639.0, plenty, 4, 4, 128},
        {100.0, plenty, 4, 4, 128},
        {1e-3, plenty, 4, 4, 128},
        // 32-bit words: the buffer (32 bytes a frame) must fit, else
        // memory / 8 / channels in blocks.
        {10000.0, 32768, 4, 4, 1024},
        {10000.0, 32767, 4, 4, 1024},
        {10000.0, 8192, 4, 4, 256},
        {10000.0, 8192, 8, 4, 128},
        {10000.0, 3072, 4, 4, 128},
        {10000.0, 1000, 4, 4, 0},
        {10000.0, 1500, 4, 4, 0},
        {10000.0, 1024, 4, 4, 0},
        {10000.0, 0, 4, 4, 0},
        // 16-bit words: 16 bytes a frame, memory / 4 / channels, then 8.
        {10000.0, 16384, 4, 2, 1024},
        {10000.0, 16383, 4, 2, 1024},
        {10000.0, 8192, 4, 2, 512},
        {10000.0, 1000, 4, 2, 0},
        // Rates beyond reason stay within the memory.
        {1e300, 1u << 20, 4, 4, 32768},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << row.memory << " bytes, " << row.channels
                                        << " channels, " << row.word << "-byte words");
        EXPECT_EQ(half_buffer_frames(row.rate, row.memory, row.channels, row.word), row.frames);
    }
}

TEST(adlink_buffer_rules, rates_clock_divider_and_input_codes)
{
    for (double rate : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(usable_rate(rate)) << rate;
    EXPECT_TRUE(usable_rate(1e-9));

    EXPECT_EQ(clock_count(10000.0), 4000u);
    EXPECT_EQ(clock_count(3000.0), 13333u);
    EXPECT_EQ(clock_count(4e7 / 2.5), 3u) << "half away from zero";
    EXPECT_EQ(clock_count(4e7), 1u);
    EXPECT_EQ(clock_count(1e9), std::nullopt) << "divides the time base to nothing";
    EXPECT_EQ(clock_count(1e-3), std::nullopt) << "beyond the counter";

    EXPECT_EQ(channel_code(true, false), 0x14);
    EXPECT_EQ(channel_code(true, true), 0x14);
    EXPECT_EQ(channel_code(false, true), 0x18);
    EXPECT_EQ(channel_code(false, false), 0x28);
}

TEST(adlink_buffer_rules, a_pass_takes_the_frames_of_the_shortest_half)
{
    // Module 0's half holds three frames, module 1's two: no read past the
    // shorter, frames interleaved module by module.
    const std::vector<std::vector<std::int32_t>> halves{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                                        {100, 101, 102, 103, 104, 105, 106, 107}};
    // Handle 3 reads −4 V a word above 100, word 106 reads 99 V; word 5
    // cannot be converted.
    const auto scale = [](std::uint16_t handle, std::int32_t word, double* volts) {
        *volts = handle == 0 ? word / 10.0 : word == 106 ? 99.0 : -4.0 * (word - 100);
        return word == 5 ? std::int16_t(-1) : std::int16_t(0);
    };
    std::vector<double> samples{42.0};
    convert_pass(halves, std::vector<std::uint16_t>{0, 3}, scale, samples);
    EXPECT_EQ(samples, (std::vector<double>{0.0, 0.1, 0.2, 0.3, 0.0, -4.0, -8.0, -10.0, //
                                            0.4, 0.0, 0.6, 0.7, -10.0, -10.0, 10.0, -10.0}));
}
