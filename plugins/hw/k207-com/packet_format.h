#pragma once

#include <cstdint>
#include <string_view>

// What the ADC sends: back-to-back packets of a magic, a counter and 960
// samples of two interleaved channels.
namespace varn::k207_com {

inline constexpr std::string_view magic{"ADC1", 4};
inline constexpr int header_size = 8;
inline constexpr int samples_per_packet = 960;
inline constexpr int packet_size = header_size + 3 * samples_per_packet; // 2888
inline constexpr int channels = 2;
inline constexpr double frame_rate = 96000.0;
// Host to ADC: single bytes.
inline constexpr char start_command = '3';
inline constexpr char stop_command = '4';

inline std::uint32_t read_counter(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// One little-endian 24-bit two's-complement sample, full scale mapped onto
// [-1, 1).
inline double decode_sample(const unsigned char* p)
{
    const std::int32_t raw = std::int32_t(p[0]) | std::int32_t(p[1]) << 8 | std::int32_t(p[2]) << 16;
    return double((raw ^ 0x800000) - 0x800000) * 0x1p-23;
}

// A packet's payload into `out`, in wire order (even: channel 0).
inline void decode_samples(const unsigned char* payload, double* out)
{
    for (int k = 0; k < samples_per_packet; ++k)
        out[k] = decode_sample(payload + 3 * k);
}

} // namespace varn::k207_com
