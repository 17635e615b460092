/*
 * Simulates one oscilloscope unit behind the C entry points of its driver interface. Each entry
 * point takes the unit's lock and records its name and arguments through enter, which may hand
 * back an injected failure code. It then checks the handle and arguments and updates the shared
 * state. Streaming needs this order: open, register buffers with SetDataBuffer, RunStreaming, then
 * repeated GetStreamingLatestValues polls, which write samples into the buffers and call the
 * caller's callback; Stop or CloseUnit ends it. The sim_ps2000a_* functions change the behaviour
 * and read back the recorded calls and counters through steer.
 */
#include "ps2000a/sim_ps2000a.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace {

constexpr int max_channels = 10;
// The sample maximum reported by MaximumValue. It is also the point where handles wrap and the cap
// on the reported text length.
constexpr int16_t max_count = 32767;
// Range indices 0 to 11 are accepted; the same bound applies to waves (0 to 8).
constexpr int ranges = 12;
constexpr int waves = 9;
// The only info code that GetUnitInfo answers.
constexpr uint32_t variant_info = 3;
constexpr int32_t max_offset_uv = 2000000;
constexpr uint32_t max_peak_to_peak_uv = 4000000;

using clock_type = std::chrono::steady_clock;

// The buffer is the caller's memory and is only written through. Length is 0 whenever no buffer is
// set. Value matters only for constant content.
struct channel_state
{
    int16_t* buffer = nullptr;
    int32_t length = 0;
    sim_ps2000a_content content = sim_ps2000a_content::ramp;
    int16_t value = 0;
};

// The one simulated unit. Every call takes the lock; a poll lets it go
// while it waits and while the callback runs, and marks itself as in
// progress so that calls from other threads meanwhile are counted.
class unit
{
public:
    static unit& get()
    {
        // A function-local static, built once on first use, so every entry point and steering call
        // shares the same unit.
        static unit u;
        return u;
    }

    // Guards every member below; every entry point and steer holds it.
    std::mutex lock;

    // Steering.
    std::string variant = "2204A";
    // Absent makes OpenUnit answer not found, and busy makes it answer busy.
    bool absent = false;
    bool busy = false;
    std::set<std::pair<int, int>> refused_ranges;
    std::set<std::pair<int, int>> refused_couplings;
    // Maps a call name to the code that call returns before any other check.
    std::map<std::string, uint32_t> failures;
    bool real_time = true;
    // Samples added per poll when real_time is false.
    int step = 0;
    bool callback = true;
    // When nonzero, replaces the interval that the caller passes to RunStreaming.
    uint32_t used_interval = 0;
    std::chrono::microseconds poll_time{0};
    // When set, the next poll delivers exactly this count and start index once, instead of
    // producing samples.
    std::optional<std::pair<int32_t, uint32_t>> forced;

    // The unit.
    bool open = false;
    int16_t handle = 0;
    // Not touched by reset, so handles from successive opens keep advancing.
    int16_t next_handle = 1;
    std::array<channel_state, max_channels> channels{};
    bool streaming = false;
    double rate = 0.0;
    clock_type::time_point streaming_since;
    // Produced counts samples made since streaming began, and taken counts those written or
    // dropped. Position is the next write index in the ring.
    uint64_t produced = 0;
    uint64_t taken = 0;
    int64_t position = 0;

    // What was asked.
    std::vector<sim_ps2000a_call> calls;
    int polls = 0;
    int overlapping = 0;
    uint64_t dropped = 0;
    bool in_poll = false;
    std::thread::id poll_thread;

    // Clears steering, the open state, buffers, channel content (back to ramp) and the records. It
    // leaves next_handle, in_poll and the streaming counters, which RunStreaming restarts.
    void reset()
    {
        variant = "2204A";
        absent = busy = false;
        refused_ranges.clear();
        refused_couplings.clear();
        failures.clear();
        real_time = true;
        step = 0;
        callback = true;
        used_interval = 0;
        poll_time = std::chrono::microseconds(0);
        forced.reset();
        open = streaming = false;
        handle = 0;
        channels = {};
        calls.clear();
        polls = overlapping = 0;
        dropped = 0;
    }

    int channel_count() const
    {
        // Reads the channel count from the variant's second character: "2204A" gives 2. A short
        // variant or a non-digit there gives 0, which makes every channel invalid.
        return variant.size() > 1 && variant[1] >= '0' && variant[1] <= '9' ? variant[1] - '0' : 0;
    }

    bool valid(int16_t h) const { return open && h == handle && h > 0; }
    bool valid_channel(int32_t channel) const { return channel >= 0 && channel < channel_count(); }

    // Records the call; answers the code of a failure set for it, else 0.
    uint32_t enter(const char* name, std::vector<double> args)
    {
        // Only a call from another thread while a poll has let go of the lock counts as
        // overlapping. Calls that the callback makes on the polling thread do not.
        if (in_poll && std::this_thread::get_id() != poll_thread)
            ++overlapping;
        // Recorded before any check, so failed and invalid calls also appear in the record.
        calls.push_back({name, std::move(args)});
        const auto f = failures.find(name);
        return f == failures.end() ? 0 : f->second;
    }

    // Sample k of a channel. A ramp is (k + 1000·channel) mod 20000 − 10000; for example, channel
    // 1 at k = 0 gives −9000. A sine has a 64-sample period, amplitude 30000 and a phase of
    // channel radians.
    int16_t raw(int channel, uint64_t k) const
    {
        const auto& c = channels[std::size_t(channel)];
        switch (c.content) {
        case sim_ps2000a_content::ramp:
            return int16_t(int64_t((k + 1000u * uint64_t(channel)) % 20000u) - 10000);
        case sim_ps2000a_content::sine:
            return int16_t(std::lround(30000.0 * std::sin(2.0 * std::numbers::pi * double(k % 64u) / 64.0 + channel)));
        case sim_ps2000a_content::constant:
            return c.value;
        }
        return 0;
    }

    // The common length of the registered buffers: streaming writes at a
    // circular index below it.
    int64_t ring_length() const
    {
        // Channels without a buffer are skipped, and the shortest registered length wins. With
        // none registered the result is 0.
        int64_t length = 0;
        for (const auto& c : channels)
            if (c.buffer && c.length > 0)
                length = length == 0 ? c.length : std::min<int64_t>(length, c.length);
        return length;
    }

    // Produces what the clock or the step says, writes what fits before the
    // ring's end into every buffer; the count and the start index written,
    // and whether produced samples were lost.
    std::pair<int32_t, uint32_t> produce(bool& overflow)
    {
        if (real_time) {
            const double seconds = std::chrono::duration<double>(clock_type::now() - streaming_since).count();
            // The elapsed time times the rate, capped at 1e18 so the conversion fits in 64 bits.
            // The max keeps the count from going backwards.
            produced = std::max(produced, uint64_t(std::min(seconds * rate, 1e18)));
        } else {
            produced += uint64_t(step);
        }
        const int64_t length = ring_length();
        if (length <= 0)
            return {0, 0};
        uint64_t pending = produced - taken;
        overflow = pending > uint64_t(length);
        // Only the newest ring's worth is kept. For example, length 1000 and 1500 pending drops
        // and skips the oldest 500, and 1000 remain.
        if (overflow) {
            dropped += pending - uint64_t(length);
            taken += pending - uint64_t(length);
            pending = uint64_t(length);
        }
        // Writing stops at the ring's end and the rest waits for the next poll. For example,
        // position 800, length 1000 and 1000 pending writes 200 at index 800 and wraps to 0.
        // Indices start at taken, so the content continues across polls.
        const int64_t count = std::min<int64_t>(int64_t(pending), length - position);
        for (int j = 0; j < max_channels; ++j) {
            const auto& c = channels[std::size_t(j)];
            if (!c.buffer)
                continue;
            for (int64_t i = 0; i < count; ++i)
                c.buffer[position + i] = raw(j, taken + uint64_t(i));
        }
        const auto start = uint32_t(position);
        taken += uint64_t(count);
        position = (position + count) % length;
        return {int32_t(count), start};
    }
};

template <class T>
double given(T* p)
{
    // Only whether the pointer is null is recorded, as 1 or 0.
    return p ? 1.0 : 0.0;
}

} // namespace

extern "C" {

uint32_t ps2000aOpenUnit(int16_t* handle, int8_t* serial)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    // An injected failure still zeroes a given handle.
    if (const auto code = u.enter("ps2000aOpenUnit", {given(handle), given(serial)})) {
        if (handle)
            *handle = 0;
        return code;
    }
    if (!handle)
        return sim_ps2000a_invalid_argument;
    *handle = 0;
    if (u.absent)
        return sim_ps2000a_not_found;
    if (u.busy || u.open)
        return sim_ps2000a_busy;
    u.open = true;
    u.handle = u.next_handle;
    // Wraps from 32767 back to 1, so a handle is never 0 or negative.
    u.next_handle = u.next_handle == max_count ? 1 : int16_t(u.next_handle + 1);
    *handle = u.handle;
    return 0;
}

// Answers only the variant text. The required length counts the terminator, and the text is cut to
// length − 1 characters and terminated. For example, "2204A" with length 4 gives "220" and
// required 6.
uint32_t ps2000aGetUnitInfo(int16_t handle, int8_t* text, int16_t length, int16_t* required, uint32_t info)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code = u.enter("ps2000aGetUnitInfo", {double(handle), given(text), double(length),
                                                         given(required), double(info)}))
        return code;
    if (!u.valid(handle))
        return sim_ps2000a_invalid_handle;
    if (info != variant_info || (text && length <= 0))
        return sim_ps2000a_invalid_argument;
    const std::size_t size = u.variant.size();
    if (required)
        *required = int16_t(std::min<std::size_t>(size + 1, std::size_t(max_count)));
    if (text) {
        const std::size_t n = std::min(size, std::size_t(length - 1));
        std::memcpy(text, u.variant.data(), n);
        text[n] = 0;
    }
    return 0;
}

uint32_t ps2000aSetEts(int16_t handle, int32_t mode, int16_t cycles, int16_t interleave, int32_t* sample_time)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code = u.enter("ps2000aSetEts", {double(handle), double(mode), double(cycles),
                                                    double(interleave), given(sample_time)}))
        return code;
    // Only records the call and checks the handle.
    return u.valid(handle) ? 0 : sim_ps2000a_invalid_handle;
}

// Nothing is stored. Valid arguments can still be refused through the steered range and coupling
// sets.
uint32_t ps2000aSetChannel(int16_t handle, int32_t channel, int16_t enabled, int32_t coupling, int32_t range,
                           float analogue_offset)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code = u.enter("ps2000aSetChannel", {double(handle), double(channel), double(enabled),
                                                        double(coupling), double(range), double(analogue_offset)}))
        return code;
    if (!u.valid(handle))
        return sim_ps2000a_invalid_handle;
    if (!u.valid_channel(channel) || coupling < 0 || coupling > 1 || range < 0 || range >= ranges)
        return sim_ps2000a_invalid_argument;
    if (u.refused_ranges.count({channel, range}) || u.refused_couplings.count({channel, coupling}))
        return sim_ps2000a_refused;
    return 0;
}

// This call and the trigger-properties call below only check the handle.
uint32_t ps2000aSetTriggerChannelConditions(int16_t handle, void* conditions, int16_t count)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code =
            u.enter("ps2000aSetTriggerChannelConditions", {double(handle), given(conditions), double(count)}))
        return code;
    return u.valid(handle) ? 0 : sim_ps2000a_invalid_handle;
}

uint32_t ps2000aSetTriggerChannelProperties(int16_t handle, void* properties, int16_t count, int16_t aux_output,
                                            int32_t auto_trigger_ms)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code = u.enter("ps2000aSetTriggerChannelProperties",
                                  {double(handle), given(properties), double(count), double(aux_output),
                                   double(auto_trigger_ms)}))
        return code;
    return u.valid(handle) ? 0 : sim_ps2000a_invalid_handle;
}

// Keeps the caller's pointer: polls write into it until it is replaced, until a null buffer
// unregisters it (whatever the length), or until CloseUnit. Only segment 0 is accepted.
uint32_t ps2000aSetDataBuffer(int16_t handle, int32_t channel, int16_t* buffer, int32_t length, uint32_t segment,
                              int32_t ratio_mode)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code = u.enter("ps2000aSetDataBuffer", {double(handle), double(channel), given(buffer),
                                                           double(length), double(segment), double(ratio_mode)}))
        return code;
    if (!u.valid(handle))
        return sim_ps2000a_invalid_handle;
    if (!u.valid_channel(channel) || (buffer && length <= 0) || segment != 0)
        return sim_ps2000a_invalid_argument;
    auto& c = u.channels[std::size_t(channel)];
    c.buffer = buffer;
    c.length = buffer ? length : 0;
    return 0;
}

// A null interval is recorded as −1. Checks run in order: handle, already streaming, arguments,
// then at least one buffer.
uint32_t ps2000aRunStreaming(int16_t handle, uint32_t* interval, int32_t time_units, uint32_t pre_trigger,
                             uint32_t post_trigger, int16_t auto_stop, uint32_t ratio, int32_t ratio_mode,
                             uint32_t overview_size)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code = u.enter("ps2000aRunStreaming",
                                  {double(handle), interval ? double(*interval) : -1.0, double(time_units),
                                   double(pre_trigger), double(post_trigger), double(auto_stop), double(ratio),
                                   double(ratio_mode), double(overview_size)}))
        return code;
    if (!u.valid(handle))
        return sim_ps2000a_invalid_handle;
    if (u.streaming)
        return sim_ps2000a_already_streaming;
    if (!interval || *interval == 0 || time_units < 0 || time_units > 5 || overview_size == 0 || ratio == 0)
        return sim_ps2000a_invalid_argument;
    if (u.ring_length() == 0)
        return sim_ps2000a_no_buffer;
    // The steered interval is written back to the caller, who then sees the interval actually
    // used.
    if (u.used_interval)
        *interval = u.used_interval;
    // Time units count in thousands from femtoseconds (0) to seconds (5).
    u.rate = 1.0 / (double(*interval) * std::pow(10.0, 3 * time_units - 15));
    u.streaming = true;
    u.streaming_since = clock_type::now();
    // Each run starts counting afresh, while dropped keeps its total.
    u.produced = u.taken = 0;
    u.position = 0;
    return 0;
}

uint32_t ps2000aMaximumValue(int16_t handle, int16_t* value)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code = u.enter("ps2000aMaximumValue", {double(handle), given(value)}))
        return code;
    if (!u.valid(handle))
        return sim_ps2000a_invalid_handle;
    if (!value)
        return sim_ps2000a_invalid_argument;
    *value = max_count;
    return 0;
}

uint32_t ps2000aGetStreamingLatestValues(int16_t handle, ps2000a_streaming_ready ready, void* parameter)
{
    auto& u = unit::get();
    // A unique_lock, because the poll lets go of the lock while sleeping and during the callback.
    std::unique_lock guard(u.lock);
    if (const auto code = u.enter("ps2000aGetStreamingLatestValues", {double(handle), given(ready), given(parameter)}))
        return code;
    if (!u.valid(handle))
        return sim_ps2000a_invalid_handle;
    if (!u.streaming)
        return sim_ps2000a_not_streaming;
    if (!ready)
        return sim_ps2000a_invalid_argument;
    // Counted only after the handle, streaming and callback checks pass.
    ++u.polls;
    u.in_poll = true;
    u.poll_thread = std::this_thread::get_id();
    // Sleeps with the lock released, so calls from other threads proceed meanwhile and are counted
    // as overlapping.
    if (u.poll_time.count() > 0) {
        const auto time = u.poll_time;
        guard.unlock();
        std::this_thread::sleep_for(time);
        guard.lock();
    }
    std::optional<std::pair<int32_t, uint32_t>> call;
    bool overflow = false;
    // A forced delivery is used once, even with the callback disabled. It writes no samples and
    // reports no overflow. Streaming is checked again because a Stop during the sleep can end it.
    if (u.forced) {
        call = u.forced;
        u.forced.reset();
    } else if (u.callback && u.streaming) {
        const auto written = u.produce(overflow);
        // A poll that writes nothing makes no callback.
        if (written.first > 0)
            call = written;
    }
    if (call) {
        // Runs unlocked, so the callback may call entry points without deadlock.
        guard.unlock();
        ready(handle, call->first, call->second, overflow ? int16_t(1) : int16_t(0), 0, 0, 0, parameter);
        guard.lock();
    }
    u.in_poll = false;
    // Answers 0 whether or not anything was delivered.
    return 0;
}

uint32_t ps2000aStop(int16_t handle)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code = u.enter("ps2000aStop", {double(handle)}))
        return code;
    if (!u.valid(handle))
        return sim_ps2000a_invalid_handle;
    // Buffers and the handle stay, so streaming can start again.
    u.streaming = false;
    return 0;
}

uint32_t ps2000aCloseUnit(int16_t handle)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code = u.enter("ps2000aCloseUnit", {double(handle)}))
        return code;
    if (!u.valid(handle))
        return sim_ps2000a_invalid_handle;
    // Drops every buffer pointer, and the handle stops being valid.
    u.open = u.streaming = false;
    u.handle = 0;
    for (auto& c : u.channels)
        c.buffer = nullptr, c.length = 0;
    return 0;
}

// Only validates; nothing is stored. Frequencies must be finite and non-negative, and the offset
// and peak-to-peak values must stay within the limits above.
uint32_t ps2000aSetSigGenBuiltInV2(int16_t handle, int32_t offset, uint32_t peak_to_peak, int16_t wave,
                                   double start_frequency, double stop_frequency, double increment, double dwell_time,
                                   int32_t sweep_type, int32_t operation, uint32_t shots, uint32_t sweeps,
                                   int32_t trigger_type, int32_t trigger_source, int16_t external_threshold)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    if (const auto code = u.enter("ps2000aSetSigGenBuiltInV2",
                                  {double(handle), double(offset), double(peak_to_peak), double(wave), start_frequency,
                                   stop_frequency, increment, dwell_time, double(sweep_type), double(operation),
                                   double(shots), double(sweeps), double(trigger_type), double(trigger_source),
                                   double(external_threshold)}))
        return code;
    if (!u.valid(handle))
        return sim_ps2000a_invalid_handle;
    const auto frequency_ok = [](double f) { return std::isfinite(f) && f >= 0.0; };
    if (wave < 0 || wave >= waves || std::abs(offset) > max_offset_uv || peak_to_peak > max_peak_to_peak_uv ||
        !frequency_ok(start_frequency) || !frequency_ok(stop_frequency))
        return sim_ps2000a_invalid_argument;
    return 0;
}

} // extern "C"

namespace {

// Runs f on the unit under its lock and returns f's result. f must not call steer or an entry
// point, because the mutex is not recursive.
template <class F>
auto steer(F&& f)
{
    auto& u = unit::get();
    std::lock_guard guard(u.lock);
    return f(u);
}

} // namespace

void sim_ps2000a_reset()
{
    steer([](unit& u) { u.reset(); });
}

void sim_ps2000a_set_variant(const std::string& variant)
{
    steer([&](unit& u) { u.variant = variant; });
}

void sim_ps2000a_set_absent(bool absent)
{
    steer([&](unit& u) { u.absent = absent; });
}

void sim_ps2000a_set_busy(bool busy)
{
    steer([&](unit& u) { u.busy = busy; });
}

void sim_ps2000a_refuse_range(int channel, int range)
{
    steer([&](unit& u) { u.refused_ranges.insert({channel, range}); });
}

void sim_ps2000a_refuse_coupling(int channel, int coupling)
{
    steer([&](unit& u) { u.refused_couplings.insert({channel, coupling}); });
}

void sim_ps2000a_fail(const std::string& call, uint32_t code)
{
    // A code of 0 removes the failure. Any other code stays in force for every later call of that
    // name until it is cleared or reset.
    steer([&](unit& u) {
        if (code)
            u.failures[call] = code;
        else
            u.failures.erase(call);
    });
}

void sim_ps2000a_real_time()
{
    steer([](unit& u) { u.real_time = true; });
}

void sim_ps2000a_step_mode(int samples)
{
    steer([&](unit& u) {
        u.real_time = false;
        // A negative count becomes 0, so polls then produce nothing new.
        u.step = std::max(samples, 0);
    });
}

void sim_ps2000a_set_callback(bool enabled)
{
    steer([&](unit& u) { u.callback = enabled; });
}

void sim_ps2000a_set_used_interval(uint32_t interval)
{
    steer([&](unit& u) { u.used_interval = interval; });
}

void sim_ps2000a_set_poll_time(std::chrono::microseconds time)
{
    steer([&](unit& u) { u.poll_time = time; });
}

// Applies to the next poll only.
void sim_ps2000a_force_callback(int32_t count, uint32_t start_index)
{
    steer([&](unit& u) { u.forced = std::make_pair(count, start_index); });
}

void sim_ps2000a_set_content(int channel, sim_ps2000a_content content, int16_t value)
{
    // A channel outside 0 to 9 is ignored. The content lasts across runs until reset.
    if (channel < 0 || channel >= max_channels)
        return;
    steer([&](unit& u) {
        u.channels[std::size_t(channel)].content = content;
        u.channels[std::size_t(channel)].value = value;
    });
}

int16_t sim_ps2000a_raw(int channel, uint64_t k)
{
    if (channel < 0 || channel >= max_channels)
        return 0;
    // Uses the same function as produce, so sample k of a stream can be predicted.
    return steer([&](unit& u) { return u.raw(channel, k); });
}

std::vector<sim_ps2000a_call> sim_ps2000a_calls()
{
    // Returns a copy taken under the lock.
    return steer([](unit& u) { return u.calls; });
}

std::vector<sim_ps2000a_call> sim_ps2000a_calls_named(const std::string& name)
{
    return steer([&](unit& u) {
        std::vector<sim_ps2000a_call> named;
        std::copy_if(u.calls.begin(), u.calls.end(), std::back_inserter(named),
                     [&](const sim_ps2000a_call& c) { return c.name == name; });
        return named;
    });
}

void sim_ps2000a_clear_calls()
{
    steer([](unit& u) { u.calls.clear(); });
}

int sim_ps2000a_polls()
{
    return steer([](unit& u) { return u.polls; });
}

bool sim_ps2000a_is_open()
{
    return steer([](unit& u) { return u.open; });
}

bool sim_ps2000a_is_streaming()
{
    return steer([](unit& u) { return u.streaming; });
}

bool sim_ps2000a_in_poll()
{
    // True while a poll sleeps or runs its callback.
    return steer([](unit& u) { return u.in_poll; });
}

int sim_ps2000a_overlapping_calls()
{
    return steer([](unit& u) { return u.overlapping; });
}

uint64_t sim_ps2000a_dropped()
{
    // The total of skipped samples since the last reset, across runs.
    return steer([](unit& u) { return u.dropped; });
}
