#pragma once

#include <cstdint>
#include <optional>

// The numbers an ADLINK plug-in programs into its modules, computed the same
// way by both plug-ins.
namespace varn::adlink {

// A rate a module can be started at: finite and above zero.
bool usable_rate(double rate);

// The fewest frames per channel a half holds unless the driver memory is
// short.
inline constexpr long long min_half_frames = 128;

// Frames per channel in one half of a module's double buffer: about a tenth
// of a second in whole blocks of 128 frames (at least one block), shrunk to
// what `memory_bytes` of driver memory holds for `channel_count` channels in
// all when the whole buffer (two halves of four inputs) would not fit.
// Zero or less when even that leaves nothing.
long long half_buffer_frames(double rate, std::uint64_t memory_bytes, int channel_count, int word_bytes);

// The divider of the 40 MHz time base that makes `rate` on the shared clock,
// rounded half away from zero; nothing when it does not fit the counter.
std::optional<std::uint32_t> clock_count(double rate);

// The input configuration code of a 32-bit module's input.
std::uint16_t channel_code(bool iepe, bool coupling);

} // namespace varn::adlink
