/*
 * Computes the numbers programmed into the ADLINK modules: each half buffer's size in frames, the
 * clock divider and an input configuration code. Half sizes come in whole blocks of
 * min_half_frames. The block count is capped at most_blocks so the byte products below cannot
 * overflow.
 */
#include "adlink/buffer_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varn::adlink {

namespace {

constexpr double time_base_hz = 4e7;
constexpr long long block_frames = min_half_frames;
// Far above any memory a driver reports, and far from overflowing the
// products below.
constexpr double most_blocks = 1e15;

long long whole_blocks(double frames)
{
    // Rounds to the nearest whole block. 1000 frames are 7.8 blocks, giving 8 × 128 = 1024 frames.
    return std::llround(std::min(frames / double(block_frames), most_blocks)) * block_frames;
}

} // namespace

bool usable_rate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

long long half_buffer_frames(double rate, std::uint64_t memory_bytes, int channel_count, int word_bytes)
{
    long long s = std::max(whole_blocks(std::floor(rate / 10.0)), block_frames);
    const auto word = std::uint64_t(std::max(word_bytes, 1));
    // The full double buffer takes 8·word·s bytes: two halves of four inputs each.
    if (8 * word * std::uint64_t(s) > memory_bytes) {
        const auto channels = std::uint64_t(std::max(channel_count, 1));
        s = whole_blocks(double(memory_bytes / (2 * word) / channels));
        if (4 * word * std::uint64_t(s) > memory_bytes)
            --s;
    }
    return s;
}

std::optional<std::uint32_t> clock_count(double rate)
{
    // 40e6 / 48000 = 833.33, which rounds to 833. A NaN or infinite count fails the range test
    // below.
    const double count = std::round(time_base_hz / rate);
    if (!(count >= 1.0 && count <= double(std::numeric_limits<std::uint32_t>::max())))
        return std::nullopt;
    return std::uint32_t(count);
}

std::uint16_t channel_code(bool iepe, bool coupling)
{
    constexpr std::uint16_t iepe_on = 0x04, iepe_off = 0x08, ac = 0x10, ac_dc = 0x20;
    if (iepe)
        return iepe_on | ac;
    return iepe_off | (coupling ? ac : ac_dc);
}

} // namespace varn::adlink
