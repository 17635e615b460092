#include "hw/analog_input.h"
#include "hw/merger/inputs.h"
#include "hw_fixtures.h"
#include "support/device_rig.h"

#include <gtest/gtest.h>

#include <memory>

using namespace varn;
using namespace varn::test;
using varn::hw::merger::inputs;

namespace {

// A device rig whose k-th sample of channel c is 10 k + tag + c, so every
// value names its source and its index.
struct source : device_rig
{
    int tag;

    source(int channels, int tag_, double rate = 100.0)
        : device_rig(rate, channels, [tag_, rate](device* dev, int c) {
            auto in = new hw::analog_input(rate, QStringLiteral("s%1.%2").arg(tag_).arg(c), false, false, dev);
            in->set_color(0x102030 * (tag_ + c));
            return in;
        })
        , tag(tag_)
    {
    }
    double value(size_t c, size_t k) const { return 10.0 * double(k) + tag + double(c); }
    void feed(size_t n)
    {
        device_rig::feed(n, [this](int c, size_t k) { return value(size_t(c), k); }, n);
    }
};

struct merger : inputs
{
    using inputs::inputs;
    using inputs::size_to_send;
};

} // namespace

TEST(merger_inputs, frames_wait_for_the_slowest_source)
{
    source a(1, 1), b(1, 2);
    // With nothing to deliver the run ends at once and leaves the sources
    // writing: the ring is seen as it fills.
    merger m({a.input(0), b.input(0)}, 2000, 0);
    EXPECT_EQ(m.type(), "merger");
    a.feed(4);
    ASSERT_TRUE(m.start("m", 100.0));
    EXPECT_EQ(m.size_to_send(), 0u) << "blocks before the start are ignored";
    a.feed(3);
    b.feed(2);
    EXPECT_EQ(m.size_to_send(), 4u);
    b.feed(2);
    EXPECT_EQ(m.size_to_send(), 6u);
    m.stop();
}

TEST(merger_inputs, kth_sample_of_every_source_lands_in_frame_k)
{
    // Two channels of one device and one of another, in blocks of different
    // sizes and out of step.
    source a(2, 1), b(1, 5);
    merger m({a.input(1), b.input(0), a.input(0)}, 2000, 1500);
    auto dev = m.varn_device();
    ASSERT_EQ(dev->count_ai(), 3);
    EXPECT_EQ(dev->rate(), 100.0);
    EXPECT_EQ(dev->ai(0)->name(), "s1.1");
    EXPECT_EQ(dev->ai(1)->color(), b.input(0)->color());
    block_recorder rec(dev);
    ASSERT_TRUE(m.start("m", 100.0));
    while (a.fed() < 1600 || b.fed() < 1600) {
        if (a.fed() <= b.fed())
            a.feed(7);
        else
            b.feed(13);
    }
    ASSERT_TRUE(m.wait(QDeadlineTimer(5000)));
    m.stop();

    std::lock_guard lock(rec.mutex);
    // Blocks of 10 s, then the rest.
    EXPECT_EQ(rec.block_sizes, (std::vector<size_t>{1000, 500}));
    const std::pair<source*, size_t> columns[] = {{&a, 1}, {&b, 0}, {&a, 0}};
    for (size_t j = 0; j < 3; ++j) {
        ASSERT_EQ(rec.samples[j].size(), 1500u);
        for (size_t k = 0; k < 1500; ++k)
            ASSERT_EQ(rec.samples[j][k], columns[j].first->value(columns[j].second, k)) << "channel " << j << " frame " << k;
    }
}

TEST(merger_inputs, a_lapping_source_drops_whole_frames_and_is_logged)
{
    log_capture log;
    source a(1, 1), b(1, 2);
    merger m({a.input(0), b.input(0)}, 2000, 0);
    ASSERT_TRUE(m.start("m", 100.0));
    for (int i = 0; i < 25; ++i)
        a.feed(100);
    EXPECT_EQ(m.size_to_send(), 0u);
    EXPECT_EQ(log.lines_matching("merger lost buffer for input 0"), 1);
    // The other source catches up: a full ring, not an empty one.
    for (int i = 0; i < 25; ++i)
        b.feed(100);
    EXPECT_EQ(m.size_to_send(), 2u * 2000u);
    m.stop();
}

TEST(merger_inputs, without_sources_it_refuses_to_start)
{
    log_capture log;
    merger m({}, 2000, 100);
    EXPECT_EQ(m.varn_device()->count_ai(), 0);
    EXPECT_FALSE(m.start("m", 100.0));
    EXPECT_EQ(log.lines_matching("inputs::inputs init error: _inputs is empty"), 1);
}
