#pragma once

#include "packet_format.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varn::k207_com {

// Cuts the received byte stream into packets. A packet is recognised by its
// magic alone: bytes before the first magic and between packets are dropped,
// and a read that ends inside a packet (or inside a magic) leaves the part
// for the next read. After each call at most one partial packet is kept.
class packet_splitter
{
public:
    // Each complete packet goes to `decode(payload, counter, gap)`, in order;
    // `gap` when its counter is not one more than the last one's (never for
    // the first packet).
    template <class Decode>
    void split_packets(const char* data, std::size_t length, Decode&& decode)
    {
        if (length == 0)
            return;
        _bytes.insert(_bytes.end(), data, data + length);
        const std::string_view stream(_bytes.data(), _bytes.size());
        std::size_t position = 0;
        while (stream.size() - position >= magic.size()) {
            const std::size_t start = stream.find(magic, position);
            if (start == std::string_view::npos) {
                // A magic may straddle this read and the next.
                position = stream.size() - (magic.size() - 1);
                break;
            }
            if (stream.size() - start < std::size_t(packet_size)) {
                position = start;
                break;
            }
            const auto* packet = reinterpret_cast<const unsigned char*>(stream.data() + start);
            const std::uint32_t counter = read_counter(packet + magic.size());
            const bool gap = _have_counter && counter != std::uint32_t(_last_counter + 1);
            decode(packet + header_size, counter, gap);
            _have_counter = true;
            _last_counter = counter;
            position = start + packet_size;
        }
        _bytes.erase(_bytes.begin(), _bytes.begin() + std::ptrdiff_t(position));
    }

    // Bytes kept for the next read.
    std::size_t buffered() const { return _bytes.size(); }

private:
    std::vector<char> _bytes;
    std::uint32_t _last_counter = 0;
    bool _have_counter = false;
};

} // namespace varn::k207_com
