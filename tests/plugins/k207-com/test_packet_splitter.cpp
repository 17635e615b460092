/*
 * Tests the ADC sample decoder and the packet splitter against packets built by the ADC simulator.
 * `split` feeds a byte stream to one `packet_splitter` in reads of chosen sizes and records each
 * delivered packet's counter, gap flag and whole wire bytes. A table test cuts reads inside magics
 * and packets and adds garbage, counter wraps, skips and repeats. A seeded fuzz test mangles
 * streams and compares the splitter's output with a direct scan, `packets_by_definition`. Both
 * tests check that the bytes the splitter keeps between reads stay below one packet.
 */
#include "k207-com/packet_format.h"
#include "k207-com/packet_splitter.h"
#include "simulator/adc_simulator.h"

#include "support/time_limit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using namespace varn::k207_com;
using varn::test::adc_simulator;

namespace {

// One delivered packet; the defaulted equality lets the fuzz test compare whole result vectors at
// once.
struct delivered
{
    std::uint32_t counter;
    bool gap;
    std::string packet;

    bool operator==(const delivered&) const = default;
};

// Feeds `stream` in reads of the given sizes (the last size repeats) and
// collects every packet with its whole wire bytes.
std::vector<delivered> split(const std::string& stream, const std::vector<std::size_t>& reads,
                             std::size_t* most_kept = nullptr)
{
    packet_splitter splitter;
    std::vector<delivered> out;
    std::size_t at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        // Read i uses reads[i], or the last size once i runs past the list, clipped to the bytes
        // left. With {100, packet_size} on two packets, the reads are 100, packet_size,
        // packet_size, then the remainder.
        const std::size_t n = std::min(reads[std::min(i, reads.size() - 1)], stream.size() - at);
        splitter.split_packets(stream.data() + at, n, [&](const unsigned char* payload, std::uint32_t counter, bool gap) {
            // The payload pointer lies header_size bytes past the packet's start, so stepping back
            // recovers the magic. From there the full packet_size bytes are copied for byte-exact
            // comparison.
            out.push_back({counter, gap, std::string(reinterpret_cast<const char*>(payload) - header_size, packet_size)});
        });
        at += n;
        // Sampled after every read, so `most_kept` holds the largest amount the splitter buffered
        // at any point.
        if (most_kept)
            *most_kept = std::max(*most_kept, splitter.buffered());
    }
    return out;
}

std::string packets(std::initializer_list<std::uint32_t> counters)
{
    std::string s;
    for (auto c : counters)
        s += adc_simulator::packet(c);
    return s;
}

} // namespace

TEST(k207_com_samples, words_decode_to_full_scale_fractions)
{
    const struct
    {
        unsigned char bytes[3];
        double value;
    } cases[] = {
        {{0xFF, 0xFF, 0x7F}, 8388607.0 / 8388608.0},
        {{0x00, 0x00, 0x80}, -1.0},
        {{0x01, 0x00, 0x00}, 0x1p-23},
        {{0xFF, 0xFF, 0xFF}, -0x1p-23},
        {{0x00, 0x00, 0x00}, 0.0},
    };
    // Each case is a little-endian 24-bit two's-complement word scaled by 2^-23. {0xFF,0xFF,0x7F}
    // is 8388607, so it decodes just under 1. {0x00,0x00,0x80} is -8388608, so it decodes to
    // exactly -1.
    for (const auto& c : cases)
        EXPECT_EQ(decode_sample(c.bytes), c.value) << int(c.bytes[0]) << ' ' << int(c.bytes[1]) << ' ' << int(c.bytes[2]);
}

TEST(k207_com_splitter, packets_are_cut_from_any_reads_sample_for_sample)
{
    const std::string one = adc_simulator::packet(5);
    const struct
    {
        const char* name;
        std::string stream;
        std::vector<std::size_t> reads;
        std::vector<std::pair<std::uint32_t, bool>> expected;
    } cases[] = {
        {"one packet in one read", one, {packet_size}, {{5, false}}},
        {"one byte per read", packets({5, 6}), {1}, {{5, false}, {6, false}}},
        {"two packets in one read", packets({5, 6}), {2 * packet_size}, {{5, false}, {6, false}}},
        {"read ends inside the magic", packets({5, 6}), {packet_size + 2, 3, 9000}, {{5, false}, {6, false}}},
        {"read ends inside the packet", packets({5, 6}), {100, packet_size}, {{5, false}, {6, false}}},
        {"garbage before and between packets", "xyzADC" + one + "AD\x01" "ADC" + adc_simulator::packet(6), {7},
         {{5, false}, {6, false}}},
        {"first packet is never a gap", packets({4000}), {packet_size}, {{4000, false}}},
        {"counter wraps without a gap", packets({0xFFFFFFFF, 0}), {1000}, {{0xFFFFFFFF, false}, {0, false}}},
        {"a skipped counter is a gap at the next", packets({5, 7, 8}), {4096}, {{5, false}, {7, true}, {8, false}}},
        {"a repeated counter is a gap", packets({5, 5}), {4096}, {{5, false}, {5, true}}},
        {"bytes without a magic", std::string(10000, 'D'), {333}, {}},
        {"partial packet at the end waits", one + one.substr(0, 2000), {700}, {{5, false}}},
    };
    // The garbage case puts "ADC" and "AD\x01", prefixes and near-misses of the magic, right
    // before real packets. The splitter must not lose the following packet's start when a partial
    // match fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t kept = 0;
        const auto out = split(c.stream, c.reads, &kept);
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].counter, c.expected[i].first);
            EXPECT_EQ(out[i].gap, c.expected[i].second);
            // Sample for sample against what the ADC put on the wire.
            double samples[samples_per_packet];
            decode_samples(reinterpret_cast<const unsigned char*>(out[i].packet.data()) + header_size, samples);
            for (std::uint64_t k = 0; k < samples_per_packet; ++k) {
                // Sample k belongs to frame k/2 of the packet; even k is channel 0 and odd k is
                // channel 1, the frame index modulo 2^23. For counter 5 and k = 3, the frame is
                // 5*480+1 = 2401, so the expected word is 2401.
                const std::uint64_t frame = std::uint64_t(out[i].counter) * adc_simulator::frames_per_packet + k / 2;
                const std::int32_t word = k % 2 == 0 ? adc_simulator::channel_0_word(frame)
                                                     : std::int32_t(frame % adc_simulator::ramp_modulus);
                ASSERT_EQ(samples[k], double(word) * 0x1p-23) << "sample " << k;
            }
        }
        // Even the case ending in a 2000-byte partial packet must hold fewer than packet_size
        // bytes.
        EXPECT_LT(kept, std::size_t(packet_size));
    }
}

// What the stream holds, by definition: from the start, the next magic
// with a whole packet behind it, again and again.
static std::vector<delivered> packets_by_definition(const std::string& stream)
{
    std::vector<delivered> out;
    bool have = false;
    std::uint32_t last = 0;
    for (std::size_t at = 0;;) {
        // A magic counts only with packet_size bytes behind it, mangled or not. The first magic
        // short of that ends the scan, since every later one has fewer bytes still.
        const std::size_t m = stream.find("ADC1", at);
        if (m == std::string::npos || stream.size() - m < std::size_t(packet_size))
            break;
        const auto counter = read_counter(reinterpret_cast<const unsigned char*>(stream.data()) + m + 4);
        // Unsigned arithmetic makes 0xFFFFFFFF followed by 0 consecutive. Any other step, a repeat
        // included, is a gap, though never on the first packet.
        out.push_back({counter, have && counter != last + 1, stream.substr(m, packet_size)});
        have = true;
        last = counter;
        // The scan resumes after the whole packet, so magics inside a taken packet never start
        // another.
        at = m + packet_size;
    }
    return out;
}

TEST(k207_com_splitter, mangled_streams_give_only_whole_packets_whatever_the_reads)
{
    constexpr unsigned seed = 20290;
    // The seed is printed so a failing round can be traced back to its exact stream.
    std::cout << "splitter fuzz seed " << seed << std::endl;
    ASSERT_TRUE(varn::test::ends_within(std::chrono::seconds(60), [] {
        std::mt19937 random(seed);
        auto pick = [&](std::size_t lo, std::size_t hi) {
            return std::uniform_int_distribution<std::size_t>(lo, hi)(random);
        };
        for (int round = 0; round < 300; ++round) {
            std::string stream;
            std::uint32_t counter = std::uint32_t(random());
            for (std::size_t n = pick(1, 12); n > 0; --n) {
                std::string p = adc_simulator::packet(counter++);
                // Cases 5 to 7 leave the packet untouched, so roughly three in eight packets
                // arrive clean.
                switch (pick(0, 7)) {
                case 0: // truncated
                    // Truncation keeps from 0 up to one byte short of a packet, possibly leaving a
                    // bare or partial magic.
                    p.resize(pick(0, p.size() - 1));
                    break;
                case 1: // a few bytes changed, the magic and counter too
                    for (std::size_t k = pick(1, 8); k > 0; --k)
                        p[pick(0, p.size() - 1)] = char(random());
                    break;
                case 2: // garbage, with stray magics in it
                    for (std::size_t k = pick(1, 3000); k > 0; --k)
                        stream += pick(0, 50) == 0 ? std::string("ADC1") : std::string(1, char(random()));
                    break;
                case 3: // an oversized run of magics
                    for (std::size_t k = pick(1, 20000); k > 0; --k)
                        stream += "ADC1";
                    break;
                case 4: // a run longer than any read, without a magic
                    // At 70000 to 140000 bytes, these runs are longer than the largest read of
                    // 65536.
                    stream.append(pick(70000, 140000), 'D');
                    break;
                default:
                    break;
                }
                stream += p;
            }
            std::vector<std::size_t> reads;
            for (std::size_t k = 0; k < 64; ++k)
                reads.push_back(pick(0, 10) == 0 ? pick(4000, 65536) : pick(1, 3000));
            std::size_t kept = 0;
            const auto chunked = split(stream, reads, &kept);
            const auto expected = packets_by_definition(stream);
            ASSERT_EQ(chunked.size(), expected.size()) << "round " << round;
            // Equal vectors mean the same packets in the same order, with matching counters, gap
            // flags and bytes.
            EXPECT_TRUE(chunked == expected) << "round " << round;
            // Never more than one partial packet kept between reads.
            EXPECT_LT(kept, std::size_t(packet_size)) << "round " << round;
        }
    })) << "the splitter did not finish in time";
}
