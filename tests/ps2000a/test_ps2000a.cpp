/*
 * Exercises a simulated ps2000a driver through its C-style calls, steering the simulation with the
 * sim_ps2000a_* switches. The fixture resets the simulation before and after each test, so a
 * variant, refusal, injected failure or open unit set in one test never reaches the next.
 * Streaming tests register plain arrays with ps2000aSetDataBuffer and poll with
 * ps2000aGetStreamingLatestValues. The record callback copies the reported window out of every
 * buffer at the moment it is called, so later circular overwrites cannot hide what a poll
 * delivered. Other tests check handle lifetime, argument limits, the call log and calls that
 * overlap a poll from another thread.
 */
#include "ps2000a/sim_ps2000a.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Filler put around buffers: a slot that still holds it afterwards was never written by the
// driver.
constexpr int16_t guard_value = 0x5a5a;

struct ps2000a_unit : ::testing::Test
{
    void SetUp() override { sim_ps2000a_reset(); }
    void TearDown() override { sim_ps2000a_reset(); }

    // Uses EXPECT rather than ASSERT, so a failed open lets the test go on with whatever handle
    // was written.
    int16_t open()
    {
        int16_t handle = 0;
        EXPECT_EQ(ps2000aOpenUnit(&handle, nullptr), 0u);
        return handle;
    }
};

// What each callback of a poll reported, and what the buffers held at that
// moment.
struct poll_record
{
    std::thread::id thread;
    int32_t count = 0;
    uint32_t start = 0;
    int16_t overflow = 0;
    std::vector<std::vector<int16_t>> seen;
};

struct stream_probe
{
    std::vector<int16_t*> buffers;
    std::vector<poll_record> calls;
};

// The parameter is the stream_probe given to the poll; for each buffer, in the order pushed, the
// samples in [start, start + count) are copied while the callback runs.
void record(int16_t, int32_t count, uint32_t start, int16_t overflow, uint32_t, int16_t, int16_t, void* parameter)
{
    auto probe = static_cast<stream_probe*>(parameter);
    poll_record r{std::this_thread::get_id(), count, start, overflow, {}};
    for (auto b : probe->buffers)
        r.seen.emplace_back(b + start, b + start + count);
    probe->calls.push_back(std::move(r));
}

} // namespace

// A failed open writes 0 to the handle, an open unit makes any second open busy, and each opening
// yields a new handle, so one closed earlier or closed twice is invalid.
TEST_F(ps2000a_unit, one_program_at_a_time_opens_the_unit)
{
    int16_t handle = -1;
    sim_ps2000a_set_absent(true);
    EXPECT_EQ(ps2000aOpenUnit(&handle, nullptr), sim_ps2000a_not_found);
    EXPECT_EQ(handle, 0);
    sim_ps2000a_set_absent(false);
    sim_ps2000a_set_busy(true);
    EXPECT_EQ(ps2000aOpenUnit(&handle, nullptr), sim_ps2000a_busy);
    sim_ps2000a_set_busy(false);

    const int16_t first = open();
    EXPECT_GT(first, 0);
    EXPECT_TRUE(sim_ps2000a_is_open());
    EXPECT_EQ(ps2000aOpenUnit(&handle, nullptr), sim_ps2000a_busy) << "the unit is busy while open";
    EXPECT_EQ(ps2000aCloseUnit(first), 0u);
    EXPECT_FALSE(sim_ps2000a_is_open());

    const int16_t second = open();
    EXPECT_NE(second, first);
    EXPECT_EQ(ps2000aStop(first), sim_ps2000a_invalid_handle) << "a handle of an earlier opening is stale";
    EXPECT_EQ(ps2000aCloseUnit(second), 0u);
    EXPECT_EQ(ps2000aCloseUnit(second), sim_ps2000a_invalid_handle);
}

TEST_F(ps2000a_unit, unit_info_writes_the_variant_within_the_given_length)
{
    // Length counts the terminator: "2405A" in 3 bytes gives "24", and required is 6, its 5
    // characters plus terminator. A 100-character variant in 80 bytes gives 79 characters,
    // required 101.
    const struct
    {
        std::string variant;
        int16_t length;
        std::string text;
        int16_t required;
    } rows[] = {
        {"2204A", 80, "2204A", 6},
        {"2405A", 80, "2405A", 6},
        {"2405A", 3, "24", 6},
        {"", 80, "", 1},
        {std::string(100, 'x'), 80, std::string(79, 'x'), 101},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variant);
        sim_ps2000a_set_variant(row.variant);
        const int16_t handle = open();
        // 81 slots, so for a length of 80 the slot at index 80 is a guard.
        std::array<int8_t, 81> text;
        // The mask keeps the filler within int8_t.
        text.fill(guard_value & 0x7f);
        int16_t required = 0;
        EXPECT_EQ(ps2000aGetUnitInfo(handle, text.data(), row.length, &required, 3), 0u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())), row.text);
        EXPECT_EQ(required, row.required);
        EXPECT_EQ(text[std::size_t(row.length)], guard_value & 0x7f) << "nothing past the given length";
        // A null buffer of length 0 still succeeds, so a caller can ask only for the required
        // length.
        EXPECT_EQ(ps2000aGetUnitInfo(handle, nullptr, 0, &required, 3), 0u);
        // Info kind 4 is rejected while kind 3 is served.
        EXPECT_EQ(ps2000aGetUnitInfo(handle, text.data(), 80, &required, 4), sim_ps2000a_invalid_argument);
        ps2000aCloseUnit(handle);
    }
}

TEST_F(ps2000a_unit, channels_take_only_what_the_unit_offers)
{
    // Channel 2 fails on the 2204A but channel 3 works on the 2405A; coupling above 1 or range
    // above 11 fails. Refusals are per channel: range 6 is refused only on channel 1 and coupling
    // 0 only on channel 0, so channel 1 with coupling 0 and range 11 succeeds.
    const struct
    {
        const char* variant;
        int32_t channel;
        int32_t coupling;
        int32_t range;
        uint32_t code;
    } rows[] = {
        {"2204A", 0, 1, 8, 0},
        {"2204A", 1, 0, 11, 0},
        {"2204A", 2, 1, 8, sim_ps2000a_invalid_argument},
        {"2405A", 3, 1, 0, 0},
        {"2405A", -1, 1, 8, sim_ps2000a_invalid_argument},
        {"2204A", 0, 2, 8, sim_ps2000a_invalid_argument},
        {"2204A", 0, 1, 12, sim_ps2000a_invalid_argument},
        {"2X04A", 0, 1, 8, sim_ps2000a_invalid_argument},
        {"2204A", 1, 1, 6, sim_ps2000a_refused},
        {"2204A", 0, 0, 8, sim_ps2000a_refused},
        {"2204A", 1, 0, 6, sim_ps2000a_refused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.variant) + " channel " + std::to_string(row.channel) + " coupling " +
                     std::to_string(row.coupling) + " range " + std::to_string(row.range));
        // Reset per row, because each row sets its own variant and refusals and opens again
        // without closing the last row's handle.
        sim_ps2000a_reset();
        sim_ps2000a_set_variant(row.variant);
        sim_ps2000a_refuse_range(1, 6);
        sim_ps2000a_refuse_coupling(0, 0);
        const int16_t handle = open();
        EXPECT_EQ(ps2000aSetChannel(handle, row.channel, 1, row.coupling, row.range, 0.0f), row.code);
        // One past the open handle is never a valid handle.
        EXPECT_EQ(ps2000aSetChannel(int16_t(handle + 1), 0, 1, 1, 8, 0.0f), sim_ps2000a_invalid_handle);
    }
}

// An injected code is returned on every call of that name until set to 0. The log keeps failed
// calls too, so three SetChannel entries appear, with arguments stored as doubles in call order.
TEST_F(ps2000a_unit, a_failing_call_answers_its_code_until_cleared_and_every_call_is_recorded)
{
    const int16_t handle = open();
    sim_ps2000a_fail("ps2000aSetChannel", 77);
    EXPECT_EQ(ps2000aSetChannel(handle, 0, 1, 1, 8, 0.0f), 77u);
    EXPECT_EQ(ps2000aSetChannel(handle, 1, 1, 0, 3, 0.0f), 77u);
    sim_ps2000a_fail("ps2000aSetChannel", 0);
    EXPECT_EQ(ps2000aSetChannel(handle, 0, 1, 1, 8, 0.0f), 0u);

    const auto calls = sim_ps2000a_calls_named("ps2000aSetChannel");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].args, (std::vector<double>{double(handle), 1, 1, 0, 3, 0}));
    EXPECT_EQ(sim_ps2000a_calls().front().name, "ps2000aOpenUnit");
}

TEST_F(ps2000a_unit, streaming_writes_each_poll_circularly_and_calls_back_once_on_the_calling_thread)
{
    const int16_t handle = open();
    constexpr int length = 10;
    // Each buffer with a guard after its end.
    std::vector<std::vector<int16_t>> storage(2, std::vector<int16_t>(length + 2, guard_value));
    stream_probe probe;
    for (int j = 0; j < 2; ++j) {
        probe.buffers.push_back(storage[std::size_t(j)].data());
        ASSERT_EQ(ps2000aSetDataBuffer(handle, j, probe.buffers.back(), length, 0, 0), 0u);
    }
    sim_ps2000a_set_content(1, sim_ps2000a_content::sine);
    sim_ps2000a_step_mode(4);
    // Requests 333 but the unit reports 400 as the interval in use.
    sim_ps2000a_set_used_interval(400);

    uint32_t interval = 333;
    // Polling before RunStreaming gives not_streaming instead of calling back.
    EXPECT_EQ(ps2000aGetStreamingLatestValues(handle, record, &probe), sim_ps2000a_not_streaming);
    ASSERT_EQ(ps2000aRunStreaming(handle, &interval, 3, 10, 20, 0, 1, 0, length), 0u);
    EXPECT_EQ(interval, 400u) << "the interval in use is written back";
    // The log keeps the interval as requested, 333, not the 400 written back.
    EXPECT_EQ(sim_ps2000a_calls_named("ps2000aRunStreaming").back().args,
              (std::vector<double>{double(handle), 333, 3, 10, 20, 0, 1, 0, length}));
    EXPECT_EQ(ps2000aRunStreaming(handle, &interval, 3, 10, 20, 0, 1, 0, length), sim_ps2000a_already_streaming);

    // A poll without a callback produces nothing.
    sim_ps2000a_set_callback(false);
    EXPECT_EQ(ps2000aGetStreamingLatestValues(handle, record, &probe), 0u);
    EXPECT_TRUE(probe.calls.empty());
    sim_ps2000a_set_callback(true);

    // Steps of 4 into buffers of 10: the third poll stops at the end and the
    // fourth takes the rest from index 0.
    const std::pair<int32_t, uint32_t> expected[] = {{4, 0}, {4, 4}, {2, 8}, {6, 0}, {4, 6}};
    // Absolute index of the next sample across all polls, used to ask sim_ps2000a_raw for the
    // value expected on each channel.
    uint64_t k = 0;
    for (const auto& e : expected) {
        const std::size_t before = probe.calls.size();
        EXPECT_EQ(ps2000aGetStreamingLatestValues(handle, record, &probe), 0u);
        ASSERT_EQ(probe.calls.size(), before + 1) << "one callback, before the poll returns";
        const auto& r = probe.calls.back();
        // The callback runs inside the poll, on the thread that polls.
        EXPECT_EQ(r.thread, std::this_thread::get_id());
        EXPECT_EQ(std::make_pair(r.count, r.start), e);
        for (int j = 0; j < 2; ++j)
            for (int32_t i = 0; i < r.count; ++i)
                EXPECT_EQ(r.seen[std::size_t(j)][std::size_t(i)], sim_ps2000a_raw(j, k + uint64_t(i)))
                    << "channel " << j << " sample " << k + uint64_t(i);
        k += uint64_t(r.count);
    }
    for (const auto& s : storage)
        EXPECT_EQ(s[length], guard_value) << "nothing past a buffer's end";

    // Stop ends streaming in the simulation state.
    EXPECT_EQ(ps2000aStop(handle), 0u);
    EXPECT_FALSE(sim_ps2000a_is_streaming());
}

TEST_F(ps2000a_unit, real_time_streaming_follows_the_clock_and_drops_what_a_late_poll_missed)
{
    const int16_t handle = open();
    constexpr int length = 100;
    std::vector<int16_t> buffer(length);
    stream_probe probe{{buffer.data()}, {}};
    ASSERT_EQ(ps2000aSetDataBuffer(handle, 0, buffer.data(), length, 0, 0), 0u);
    // 1 ms per sample.
    uint32_t interval = 1;
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(ps2000aRunStreaming(handle, &interval, 4, 10, 20, 0, 1, 0, length), 0u);

    int64_t taken = 0;
    const auto limit = begun + std::chrono::seconds(5);
    // Polls every 2 ms until 30 samples have arrived or 5 seconds pass.
    while (taken < 30 && std::chrono::steady_clock::now() < limit) {
        ps2000aGetStreamingLatestValues(handle, record, &probe);
        taken = 0;
        for (const auto& c : probe.calls)
            taken += c.count;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double elapsed_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    ASSERT_GE(taken, 30);
    // At 1 ms per sample, the total may exceed the elapsed milliseconds by at most one sample.
    EXPECT_LE(double(taken), elapsed_ms + 1.0) << "no sample before its time";
    // Polling this often keeps every sample.
    EXPECT_EQ(sim_ps2000a_dropped(), 0u);

    // Three buffer lengths of time without a poll: the oldest samples go.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * length));
    probe.calls.clear();
    ps2000aGetStreamingLatestValues(handle, record, &probe);
    EXPECT_GT(sim_ps2000a_dropped(), 0u);
    ASSERT_EQ(probe.calls.size(), 1u);
    // Overflow is 1 after a loss, and the delivered window still lies inside the buffer.
    EXPECT_EQ(probe.calls.front().overflow, 1);
    EXPECT_LE(probe.calls.front().start + uint32_t(probe.calls.front().count), uint32_t(length));
}

TEST_F(ps2000a_unit, a_call_from_another_thread_during_a_poll_is_counted)
{
    const int16_t handle = open();
    std::vector<int16_t> buffer(10);
    ASSERT_EQ(ps2000aSetDataBuffer(handle, 0, buffer.data(), 10, 0, 0), 0u);
    uint32_t interval = 1;
    ASSERT_EQ(ps2000aRunStreaming(handle, &interval, 4, 10, 20, 0, 1, 0, 10), 0u);

    // inside tells the main thread the callback has started; the shared future lets the callback
    // wait until the main thread releases it.
    struct hand_over
    {
        std::promise<void> inside;
        std::promise<void> done;
        std::shared_future<void> finished = done.get_future().share();
    } h;
    // Arranged so the poll calls the callback, which the test needs to reach its blocking point.
    sim_ps2000a_force_callback(3, 0);
    std::thread poller([&] {
        ps2000aGetStreamingLatestValues(
            handle,
            [](int16_t handle, int32_t, uint32_t, int16_t, uint32_t, int16_t, int16_t, void* parameter) {
                auto h = static_cast<hand_over*>(parameter);
                int16_t value = 0;
                // The polling thread's own calls do not count.
                ps2000aMaximumValue(handle, &value);
                h->inside.set_value();
                h->finished.wait();
            },
            &h);
    });
    h.inside.get_future().wait();
    // Nothing counts yet: the only call made during the poll came from the polling thread.
    EXPECT_EQ(sim_ps2000a_overlapping_calls(), 0);
    int16_t value = 0;
    // A call overlapping the poll still succeeds and gives 32767.
    EXPECT_EQ(ps2000aMaximumValue(handle, &value), 0u);
    EXPECT_EQ(value, 32767);
    h.done.set_value();
    poller.join();
    // The overlapping call is counted once the poll has finished.
    EXPECT_EQ(sim_ps2000a_overlapping_calls(), 1);
    ps2000aMaximumValue(handle, &value);
    // A call made after the poll ended adds nothing.
    EXPECT_EQ(sim_ps2000a_overlapping_calls(), 1);
}

TEST_F(ps2000a_unit, the_generator_takes_waves_and_levels_within_its_limits)
{
    // Accepted limits shown by the rows: offset within ±2000000, peak-to-peak up to 4000000, wave
    // 0 to 8, frequency not negative; one past any of them is invalid_argument.
    const struct
    {
        int32_t offset;
        uint32_t peak_to_peak;
        int16_t wave;
        double frequency;
        uint32_t code;
    } rows[] = {
        {0, 2000000, 0, 100.0, 0},
        {-2000000, 4000000, 8, 0.03, 0},
        {0, 0, 0, 0.0, 0},
        {0, 4000001, 0, 100.0, sim_ps2000a_invalid_argument},
        {2000001, 0, 0, 100.0, sim_ps2000a_invalid_argument},
        {0, 1000, 9, 100.0, sim_ps2000a_invalid_argument},
        {0, 1000, -1, 100.0, sim_ps2000a_invalid_argument},
        {0, 1000, 1, -1.0, sim_ps2000a_invalid_argument},
    };
    // With no unit open, handle 0 is invalid.
    EXPECT_EQ(ps2000aSetSigGenBuiltInV2(0, 0, 0, 0, 1.0, 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0), sim_ps2000a_invalid_handle)
        << "no unit open";
    const int16_t handle = open();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wave);
        EXPECT_EQ(ps2000aSetSigGenBuiltInV2(handle, row.offset, row.peak_to_peak, row.wave, row.frequency,
                                            row.frequency, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                  row.code);
    }
}
