#pragma once

#include <QtCore/QIODevice>

#include <cstdint>
#include <cstring>
#include <vector>

namespace varn::adcflow {

// Headerless frames of big-endian IEEE 754 single-precision values, one per
// channel.
inline double big_endian_float(const unsigned char* p)
{
    const std::uint32_t word = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
                               std::uint32_t(p[3]);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return double(value);
}

inline void decode_big_endian(const char* bytes, std::size_t values, double* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < values; ++i, p += 4)
        out[i] = big_endian_float(p);
}

// Reads every whole frame waiting in `in` into `samples` (interleaved, one
// value per channel) and leaves a partial frame for the next call; returns
// the frames read. `raw` and `samples` live across calls and only grow to
// what one call reads, so a bounded read buffer bounds them too.
inline qint64 read_whole_frames(QIODevice& in, int channels, std::vector<char>& raw, std::vector<double>& samples)
{
    if (channels <= 0)
        return 0;
    const qint64 frame = 4 * qint64(channels);
    const qint64 frames = in.bytesAvailable() / frame;
    if (frames <= 0)
        return 0;
    const qint64 bytes = frames * frame;
    raw.resize(std::size_t(bytes));
    if (in.read(raw.data(), bytes) != bytes)
        return 0;
    samples.resize(std::size_t(frames) * std::size_t(channels));
    decode_big_endian(raw.data(), samples.size(), samples.data());
    return frames;
}

} // namespace varn::adcflow
