#pragma once

#include <QtCore/QtEndian>

#include <bit>
#include <cstdint>
#include <cstring>

namespace varn::k7k302 {

// A measurement frame: "FRAME\r", two unused bytes, the samples per axis and
// the batch number (uint32 each), then x, y and z of every sample as
// little-endian floats.
inline constexpr int frame_size = 10768;
inline constexpr int head_size = 6;
inline constexpr std::uint32_t samples_per_frame = 896;
inline constexpr int values_per_frame = 3 * int(samples_per_frame);
inline constexpr int samples_offset = 16;
inline constexpr char frame_head[] = "FRAME\r";

static_assert(samples_offset + 4 * values_per_frame == frame_size);

inline bool is_frame_header(const char* frame)
{
    return std::memcmp(frame, frame_head, head_size) == 0;
}

inline std::uint32_t samples_per_axis(const char* frame)
{
    return qFromLittleEndian<std::uint32_t>(frame + 8);
}

inline std::uint32_t batch_number(const char* frame)
{
    return qFromLittleEndian<std::uint32_t>(frame + 12);
}

// The frame's 2688 values in channel order x, y, z, widened to double.
inline void decode_samples(const char* frame, double* out)
{
    const char* p = frame + samples_offset;
    for (int i = 0; i < values_per_frame; ++i, p += 4)
        out[i] = double(std::bit_cast<float>(qFromLittleEndian<std::uint32_t>(p)));
}

} // namespace varn::k7k302
