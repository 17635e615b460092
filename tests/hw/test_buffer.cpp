/*
 * Tests for a ring of interleaved channel frames that hands out whole blocks through its pop
 * signal. Either its own thread or push itself emits pop, depending on the first constructor
 * argument. set(rate, seconds, channels) sizes the ring, set_data_block sets the block length in
 * seconds, pop_tail flushes what is left and lost_data reports an overrun. The collector copies
 * each popped block under a mutex so that tests can wait across threads. frames() builds
 * two-channel data whose second channel is the first plus a half, which lets
 * expect_channels_in_order catch a rotation.
 */
#include "hw/buffer.h"
#include "hw_fixtures.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using varn::hw::buffer;
using namespace varn::test;

namespace {

// Collects the blocks a ring hands out, on whatever thread it hands them.
struct collector
{
    std::mutex mutex;
    std::condition_variable cv;
    // One entry per pop emission, in arrival order; guarded by mutex because pop may fire on the
    // ring's thread.
    std::vector<std::vector<double>> blocks;

    explicit collector(buffer& ring)
    {
        // A direct connection runs the lambda on whichever thread emits pop, so the values are
        // copied before the emission returns.
        QObject::connect(&ring, &buffer::pop, &ring, [this](qreal* data, int size) {
            std::lock_guard lock(mutex);
            blocks.emplace_back(data, data + size);
            cv.notify_all();
        }, Qt::DirectConnection);
    }
    bool wait_for(size_t count, int ms = 10000)
    {
        std::unique_lock lock(mutex);
        // The predicate guards against spurious wakeups; false means the timeout passed with fewer
        // blocks.
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return blocks.size() >= count; });
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return blocks.size();
    }
    std::vector<double> all()
    {
        std::lock_guard lock(mutex);
        std::vector<double> v;
        for (const auto& b : blocks)
            v.insert(v.end(), b.begin(), b.end());
        return v;
    }
};

// Frames of two channels: channel 1 is always channel 0 plus a half.
std::vector<double> frames(int first, int count)
{
    std::vector<double> v;
    // For example, frames(3, 2) gives {3, 3.5, 4, 4.5}.
    for (int f = first; f < first + count; ++f) {
        v.push_back(f);
        v.push_back(f + 0.5);
    }
    return v;
}

void expect_channels_in_order(const std::vector<double>& v)
{
    // An odd length would leave a frame without its second channel.
    ASSERT_EQ(v.size() % 2, 0u);
    for (size_t i = 0; i < v.size(); i += 2)
        ASSERT_EQ(v[i + 1], v[i] + 0.5) << "frame " << i / 2 << " has its channels rotated";
}

} // namespace

TEST(buffer, geometry_and_block_quantisation)
{
    buffer ring(false, nullptr);
    EXPECT_EQ(ring.set_data_block(0.25), 0.25) << "before the first set the seconds are kept";
    EXPECT_EQ(ring.block_size(), 0);
    ring.set_data_block(0.1);
    // 1000 Hz × 10 s × 2 channels = 20000 values; a 0.1 s block is 100 frames, so 200 values.
    ring.set(1000, 10, 2);
    EXPECT_EQ(ring.size(), 20000u);
    EXPECT_EQ(ring.block_size(), 200);
    EXPECT_DOUBLE_EQ(ring.data_block(), 0.1);
    // 0.1234 s is rounded to whole frames: 123 frames at 1000 Hz, so 246 values.
    EXPECT_DOUBLE_EQ(ring.set_data_block(0.1234), 0.123);
    EXPECT_EQ(ring.block_size(), 246);
    // A block longer than the ring would never fill.
    EXPECT_DOUBLE_EQ(ring.set_data_block(50), 9.999);

    // The length is a whole number of frames whatever the rate.
    buffer odd(false, nullptr);
    odd.set(1000.05, 10, 3);
    // 1000.05 Hz × 10 s = 10000.5, rounded up to 10001 frames of 3 channels.
    EXPECT_EQ(odd.size(), 3u * 10001u);
    buffer empty(false, nullptr);
    empty.set(0, 10, 2);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_FALSE(empty.isRunning());
}

TEST(buffer, hands_out_whole_blocks_on_its_thread)
{
    buffer ring(false, nullptr);
    collector out(ring);
    ring.set(1000, 10, 2);
    auto first = frames(0, 75);
    ring.push(first.data(), int(first.size()));
    // Gives the ring's thread time to emit, if it wrongly took a part block.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(out.count(), 0u);
    auto second = frames(75, 50);
    ring.push(second.data(), int(second.size()));
    ASSERT_TRUE(out.wait_for(1));
    // 75 + 50 = 125 frames: one 100-frame block leaves and 25 frames (50 values) stay.
    EXPECT_EQ(out.blocks[0], frames(0, 100));
    EXPECT_EQ(ring.available(), 50);
}

TEST(buffer, short_blocks_all_leave_in_each_pass)
{
    // 1 ms blocks at 10 kHz: ten of them arrive per 10 ms poll.
    buffer ring(false, nullptr);
    collector out(ring);
    ring.set_data_block(0.001);
    // 0.001 s at 10 kHz is 10 frames, so 20 values; 20 chunks of 500 frames make 1000 blocks.
    ring.set(10000, 10, 2);
    ASSERT_EQ(ring.block_size(), 20);
    for (int chunk = 0; chunk < 20; ++chunk) {
        auto v = frames(chunk * 500, 500);
        ring.push(v.data(), int(v.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(out.wait_for(1000));
    EXPECT_EQ(out.all(), frames(0, 10000));
}

TEST(buffer, data_block_zero_hands_out_everything_stored)
{
    buffer ring(true, nullptr);
    collector out(ring);
    // With a zero block length, the push of 7 frames leaves as one block of all 14 values, inside
    // the push.
    ring.set_data_block(0);
    ring.set(100, 10, 2);
    auto v = frames(0, 7);
    ring.push(v.data(), int(v.size()));
    ASSERT_EQ(out.count(), 1u);
    EXPECT_EQ(out.blocks[0], v);
}

TEST(buffer, synchronous_ring_hands_out_inside_the_append)
{
    buffer ring(true, nullptr);
    collector out(ring);
    std::vector<double> before(10, 1.0);
    ring.push(before.data(), 10);
    EXPECT_EQ(out.count(), 0u) << "nothing happens before the ring is sized";

    ring.set(1000, 10, 2);
    EXPECT_FALSE(ring.isRunning());
    auto v = frames(0, 250);
    // 250 frames are two 100-frame blocks handed out inside push, leaving 50 frames (100 values).
    ring.push(v.data(), int(v.size()));
    ASSERT_EQ(out.count(), 2u);
    EXPECT_EQ(out.blocks[1], frames(100, 100));
    EXPECT_EQ(ring.available(), 100);
    // Flushes the remaining 50 frames as a short block.
    ring.pop_tail();
    ASSERT_EQ(out.count(), 3u);
    EXPECT_EQ(out.blocks[2], frames(200, 50));
}

TEST(buffer, overruns_are_reported_and_keep_the_newest_values_in_channel_order)
{
    struct overrun_case
    {
        const char* what;
        int block_frames;
        int first_frames; // appended before the overrun (whole blocks leave at once)
        // Frames appended in the push that overruns the ring.
        int append_frames;
    };
    // A ring of 1000.05 Hz × 10 s × 2 channels holds 10001 frames; after an
    // overrun it keeps its newest 10000 frames (one frame less than its
    // length, so that the read and write positions never meet).
    const std::vector<overrun_case> cases{
        {"lap past the reader", 9000, 8000, 5000},
        {"lap landing exactly on the reader", 2000, 3000, 9001},
        {"append of the whole ring", 20000, 0, 10001},
        {"append larger than the ring", 9000, 3000, 25000},
    };
    log_capture log;
    for (const auto& c : cases) {
        buffer ring(true, nullptr);
        collector out(ring);
        QSignalSpy lost(&ring, &buffer::lost_data);
        // Block length in seconds chosen so that each block holds exactly block_frames frames.
        ring.set_data_block(double(c.block_frames) / 1000.05);
        ring.set(1000.05, 10, 2);
        // 10001 frames × 2 channels.
        ASSERT_EQ(ring.size(), 20002u);
        auto a = frames(0, c.first_frames);
        ring.push(a.data(), int(a.size()));
        EXPECT_EQ(lost.count(), 0) << c.what;
        // Values delivered before the overrun are dropped from the check, so only the data kept
        // after it is measured.
        const size_t before = out.all().size();
        // Starting at 100000 keeps the second append distinct from the first. For example, in the
        // first case 8000 frames wait, being less than a 9000-frame block; 5000 more make 13000,
        // which exceeds the ring.
        auto b = frames(100000, c.append_frames);
        ring.push(b.data(), int(b.size()));
        EXPECT_EQ(lost.count(), 1) << c.what;
        ring.pop_tail();
        auto got = out.all();
        got.erase(got.begin(), got.begin() + std::ptrdiff_t(before));
        expect_channels_in_order(got);
        EXPECT_EQ(got.size(), 2u * 10000u) << c.what;
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[got.size() - 2], 100000 + c.append_frames - 1) << c.what << ": the newest frame is kept";
        int jumps = 0;
        for (size_t i = 2; i < got.size(); i += 2)
            jumps += got[i] != got[i - 2] + 1 ? 1 : 0;
        EXPECT_LE(jumps, 1) << c.what << ": one discontinuity at most";
    }
    // One log line for each of the four overruns.
    EXPECT_EQ(log.lines_matching(QStringLiteral("]::[adc]::lost buffer")), 4);
}

TEST(buffer, a_live_ring_survives_an_overrun_in_channel_order)
{
    // The consumer is held up while the producer laps it.
    buffer ring(false, nullptr);
    std::mutex gate;
    std::vector<double> seen;
    // The test holds the gate, so the first pop blocks inside the callback and the consumer stalls
    // while 30000 frames are pushed into a 10001-frame ring.
    std::unique_lock hold(gate);
    QObject::connect(&ring, &buffer::pop, &ring, [&](qreal* data, int size) {
        std::lock_guard pass(gate);
        seen.insert(seen.end(), data, data + size);
    }, Qt::DirectConnection);
    QSignalSpy lost(&ring, &buffer::lost_data);
    ring.set(1000.05, 10, 2);
    for (int chunk = 0; chunk < 30; ++chunk) {
        auto v = frames(chunk * 1000, 1000);
        ring.push(v.data(), int(v.size()));
    }
    hold.unlock();
    auto tail = frames(30000, 1000);
    // The last frame pushed is 30999, which the check at the end expects to survive.
    ring.push(tail.data(), int(tail.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The thread is stopped before pop_tail, so the remainder is flushed on this thread.
    ring.stop_thread();
    ring.pop_tail();
    EXPECT_GE(lost.count(), 1);
    std::lock_guard pass(gate);
    expect_channels_in_order(seen);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[seen.size() - 2], 30999);
}
