/*
 * Implements the usb_dask.h calls over one in-process driver object, with the sim_dask functions
 * that steer and inspect it. Each driver call but the conversions first passes enter, which
 * records it and answers any injected failure, then checks its arguments under the driver's lock.
 * An acquisition writes words into the caller's two-half ring as time passes, or poll by poll in
 * instant mode; a poll reports whether the next half is filled, and a transfer copies it out only
 * after that report. Line-clocked modules produce only while the driving handle's counter runs.
 * Conversions skip the lock, reading card types from atomics.
 */
#include "USB-DASK64/sim_dask.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Modules per card type and driver handles; registration answers absent for module numbers from 8
// up, and no handle when all eight are taken.
constexpr int module_count = 8;
constexpr int handle_count = 8;
// Inputs per module; an acquisition lists at most this many, each below it.
constexpr int input_count = 4;
// What UD_AI_InitialMemoryAllocated reports until sim_dask_set_memory changes it.
constexpr std::uint32_t default_memory_kb = 1024;
// Raw full scale: beyond the ±10 V the inputs are specified for.
constexpr double full_scale_volts = 12.5;
// The shared clock runs at this rate divided by the counter's count1, e.g. count1 40000 gives 1000
// frames per second.
constexpr double time_base_hz = 4e7;
// A 2405 acquisition whose trigger configuration gave this conversion source is clocked from the
// shared line.
constexpr std::uint16_t clock_line_source = 0x200;
// A DIO configuration with this first part marks the handle as driving the shared line.
constexpr std::uint16_t clock_line_driver = 0x33;
// The only values accepted for the counter mode of UD_GPTC_Setup, the parameter of
// UD_GPTC_Control, each range and the read mode of UD_AI_ContReadMultiChannels; other values
// answer invalid argument.
constexpr std::uint16_t counter_mode = 11;
constexpr std::uint16_t run_parameter = 2;
constexpr std::uint16_t known_range = 1;
constexpr std::uint16_t async_mode = 2;

using clock_type = std::chrono::steady_clock;

bool known_card(std::uint16_t card)
{
    return card == dask_card_2405 || card == dask_card_16bit;
}

std::size_t word_bytes(std::uint16_t card)
{
    // Words of a 2405 module take 4 bytes in the caller's buffer, those of the 16-bit card 2.
    return card == dask_card_2405 ? 4 : 2;
}

std::uint32_t encode(std::uint16_t card, double volts)
{
    const bool wide = card == dask_card_2405;
    const double steps = wide ? 2147483648.0 : 32768.0;
    // E.g. 16-bit card, 5 V: 5 / 12.5 × 32768 = 13107.2, rounded to 13107; NaN reads as 0 V.
    double x = std::isnan(volts) ? 0.0 : std::round(volts / full_scale_volts * steps);
    // Saturates at the raw range: 12.5 V would give 32768 and is held at 32767; negative words are
    // kept as two's complement in the low 16 or all 32 bits.
    x = std::clamp(x, -steps, steps - 1.0);
    return wide ? std::uint32_t(std::int32_t(x)) : std::uint32_t(std::uint16_t(std::int16_t(x)));
}

double scale32(std::uint32_t word)
{
    return double(std::int32_t(word)) / 2147483648.0 * full_scale_volts;
}

double scale16(std::uint16_t word)
{
    // Inverse of encode for the 16-bit card: 13107 gives 13107 / 32768 × 12.5 ≈ 4.99992 V, within
    // half a raw step of the 5 V encoded.
    return double(std::int16_t(word)) / 32768.0 * full_scale_volts;
}

struct module_info
{
    // Every module starts attached, so a reset driver answers registration for any module below 8
    // of a known card.
    bool present = true;
    std::uint32_t memory_kb = default_memory_kb;
    // Raw words per input, cycled frame by frame; empty: the default ramp.
    std::array<std::vector<std::uint32_t>, input_count> words;
};

struct handle_state
{
    // Card type 0 marks a free handle; state() and registration rely on it.
    std::uint16_t card = 0;
    int module = -1;

    // Must be set by UD_AI_AsyncDblBufferMode before an acquisition can start.
    bool double_buffer = false;
    std::uint16_t conversion_source = 0;
    bool drives_clock = false;
    // start_clock divides the time base by it, so UD_GPTC_Setup rejects 0 and UD_GPTC_Control
    // starts the clock only once it is set.
    std::uint32_t clock_count = 0;

    // The acquisition: the caller's buffer, `half` frames per half.
    bool acquiring = false;
    unsigned char* buffer = nullptr;
    // Frames per half; the ring holds two halves, 2 × half × channels words.
    std::uint64_t half = 0;
    int channels = 0;
    // The module input read by each channel, in channel order.
    std::array<std::uint16_t, input_count> inputs{};
    double rate = 0.0;
    // Clocked from the shared line, and whether that clock runs for it.
    bool external = false;
    bool clocked = false;
    clock_type::time_point since;
    // Frames already written when clocking began; advance adds elapsed seconds × rate to it.
    std::uint64_t origin = 0;
    std::uint64_t produced = 0;
    // Counts halves, not frames: half number taken is the next to hand out, and it sits at ring
    // half taken % 2.
    std::uint64_t taken = 0;
    // A poll reported the next half ready: the next transfer takes it. A
    // half that fills between a poll and its transfer waits for the next
    // poll, as on the card, so modules read in turn never slip apart.
    bool reported = false;
    // Halves instant mode may still fill for this acquisition, copied from instant_halves at its
    // start; negative means without end.
    int budget = -1;
    // The last half reported filled, kept when the acquisition stops.
    int last_half = -1;
    // A copy of the last half handed out, or of half 0 when none was, so a transfer after a halt
    // still has data.
    std::vector<unsigned char> held;

    // Polls and overruns are reset with the rest of the state at each registration.
    long polls = 0;
    long overruns = 0;
};

struct card_clock
{
    // The handle whose counter runs the clock; only it can stop it.
    int master = -1;
    bool running = false;
    double rate = 0.0;
};

struct injected_failure
{
    std::string call;
    int handle;
    // Calls still to pass before the failure fires; it fires when this reaches 0.
    int remaining;
    std::int16_t code;
};

// The simulated modules. Every call takes the lock but the conversions,
// which read only the card type of each handle.
class driver
{
public:
    static driver& get()
    {
        static driver d;
        return d;
    }

    std::mutex lock;
    // Card type per handle, 0 when free, mirrored so the conversions can check registration
    // without the lock.
    std::array<std::atomic<std::uint16_t>, handle_count> registered{};
    // Raised while a conversion failure may be armed, so conversions otherwise skip the lock
    // entirely.
    std::atomic<bool> conversion_failures{false};

    std::map<std::uint16_t, std::array<module_info, module_count>> modules;
    std::array<handle_state, handle_count> handles{};
    std::map<std::uint16_t, card_clock> clocks;
    bool real_time = true;
    int instant_halves = -1;
    std::vector<injected_failure> failures;
    std::vector<sim_dask_call> calls;

    driver() { reset(); }

    void reset()
    {
        modules.clear();
        // Assigning {} gives eight modules with the module_info defaults for each card type.
        modules[dask_card_2405] = {};
        modules[dask_card_16bit] = {};
        for (auto& h : handles)
            h = handle_state{};
        for (auto& r : registered)
            r.store(0);
        clocks.clear();
        real_time = true;
        instant_halves = -1;
        failures.clear();
        conversion_failures.store(false);
        calls.clear();
    }

    handle_state* state(std::uint16_t handle)
    {
        // Null for a handle out of range or not registered.
        return handle < handle_count && handles[handle].card != 0 ? &handles[handle] : nullptr;
    }

    int handle_of(std::uint16_t card, int module) const
    {
        for (int h = 0; h < handle_count; ++h)
            if (handles[std::size_t(h)].card == card && handles[std::size_t(h)].module == module)
                return h;
        return -1;
    }

    // Records the call unless it is one of the frequent ones; answers the
    // code of a failure injected for it, else 0.
    std::int16_t enter(const char* name, int handle, std::vector<double> args, bool record = true)
    {
        if (record)
            calls.push_back({name, std::move(args)});
        std::int16_t code = 0;
        for (auto it = failures.begin(); it != failures.end();) {
            // Every matching failure counts down on each call, so several armed for the same call
            // count in parallel; each that reaches 0 is removed, and the first in list order sets
            // the answer. E.g. nth 2: the next call counts 2 to 1 and goes on, the one after
            // answers the code.
            if (it->call == name && (it->handle < 0 || it->handle == handle) && --it->remaining == 0) {
                if (code == 0)
                    code = it->code;
                it = failures.erase(it);
            } else {
                ++it;
            }
        }
        return code;
    }

    std::uint32_t word(const handle_state& h, int channel, std::uint64_t frame) const
    {
        const int input = h.inputs[std::size_t(channel)];
        // The channel maps to its configured input; words set for that input are cycled frame by
        // frame.
        const auto& words = modules.at(h.card)[std::size_t(h.module)].words[std::size_t(input)];
        if (!words.empty())
            return words[frame % words.size()];
        // Default ramp, e.g. module 2, input 1, frame 5: k = (5 + 100 + 2000) mod 1800 = 305,
        // giving −9 + 3.05 = −5.95 V.
        const auto k = (frame + 100u * std::uint64_t(input) + 1000u * std::uint64_t(h.module)) % 1800u;
        return encode(h.card, -9.0 + double(k) / 100.0);
    }

    // Writes frames up to `target` into the caller's ring (no more than one
    // ring's worth: older frames would be overwritten anyway) and skips the
    // halves the writing has lapped.
    void produce_to(handle_state& h, std::uint64_t target)
    {
        // Nothing to write without a running acquisition, a buffer or new frames.
        if (!h.acquiring || !h.buffer || target <= h.produced)
            return;
        const std::uint64_t ring = 2 * h.half;
        // E.g. half 100 (ring 200), produced 50, target 450: writing starts at frame 250, since
        // frames 50 to 249 would be overwritten by 250 to 449.
        const std::uint64_t from = std::max(h.produced, target > ring ? target - ring : 0);
        const std::size_t bytes = word_bytes(h.card);
        for (std::uint64_t f = from; f < target; ++f) {
            // Frame f lands at ring position f mod ring, channels interleaved within the frame.
            unsigned char* at = h.buffer + (f % ring) * std::uint64_t(h.channels) * bytes;
            for (int c = 0; c < h.channels; ++c, at += bytes) {
                const std::uint32_t w = word(h, c, f);
                if (bytes == 4) {
                    std::memcpy(at, &w, 4);
                } else {
                    const auto w16 = std::uint16_t(w);
                    std::memcpy(at, &w16, 2);
                }
            }
        }
        h.produced = target;
        // More than two halves ahead of the caller: the unread halves are lost. Continuing the
        // example with taken 0: newest = 450 / 100 − 1 = 3, so 3 overruns are counted and half 3
        // is the next to hand out.
        if (h.produced > (h.taken + 2) * h.half) {
            const std::uint64_t newest = h.produced / h.half - 1;
            h.overruns += long(newest - h.taken);
            h.taken = newest;
        }
    }

    void advance(handle_state& h)
    {
        // Instant mode writes only in polls, and an acquisition waiting for the shared clock
        // writes nothing.
        if (!real_time || !h.acquiring || !h.clocked)
            return;
        // A clock-line acquisition follows the card's shared clock rate, any other its own
        // requested rate.
        const double rate = h.external ? clocks[h.card].rate : h.rate;
        const double seconds = std::chrono::duration<double>(clock_type::now() - h.since).count();
        // The frame count is capped at 1e15 before the conversion to an integer.
        produce_to(h, h.origin + std::uint64_t(std::min(seconds * rate, 1e15)));
    }

    // True when the next untaken half is completely written.
    bool half_filled(const handle_state& h) const { return h.acquiring && h.produced >= (h.taken + 1) * h.half; }

    std::size_t half_bytes(const handle_state& h) const
    {
        return std::size_t(h.half) * std::size_t(h.channels) * word_bytes(h.card);
    }

    void start_clocked(handle_state& h)
    {
        // Counting restarts from now at the frames already written, so earlier frames are kept and
        // not produced again.
        h.clocked = true;
        h.since = clock_type::now();
        h.origin = h.produced;
    }

    void stop_clocked(handle_state& h)
    {
        // Frames due up to the stop are written first.
        advance(h);
        h.clocked = false;
    }

    void start_clock(int master)
    {
        auto& m = handles[std::size_t(master)];
        auto& clock = clocks[m.card];
        // A running clock keeps its master and rate; a second start changes nothing.
        if (clock.running)
            return;
        clock = {master, true, time_base_hz / double(m.clock_count)};
        // Acquisitions of the same card waiting on the line start counting from now.
        for (auto& h : handles)
            if (h.card == m.card && h.acquiring && h.external && !h.clocked)
                start_clocked(h);
    }

    void stop_clock_of(int handle)
    {
        const auto card = handles[std::size_t(handle)].card;
        auto it = clocks.find(card);
        // Only the master handle stops the clock; calls from other handles or with no running
        // clock change nothing.
        if (it == clocks.end() || !it->second.running || it->second.master != handle)
            return;
        // Each clocked line acquisition of the card is brought up to date and then stops counting;
        // it stays acquiring and produces again once the clock restarts.
        for (auto& h : handles)
            if (h.card == card && h.external && h.clocked)
                stop_clocked(h);
        it->second = {};
    }

    void halt(handle_state& h)
    {
        advance(h);
        if (!h.acquiring)
            return;
        // The half last handed out, or half 0 before any, is copied into held for transfers after
        // the stop.
        h.held.clear();
        if (h.buffer) {
            const auto* at = h.buffer + std::size_t(std::max(h.last_half, 0)) * half_bytes(h);
            h.held.assign(at, at + half_bytes(h));
        }
        // The caller may free its buffer from now on.
        h.acquiring = false;
        h.buffer = nullptr;
    }

    std::int16_t transfer(std::uint16_t handle, void* destination, std::uint16_t card, const char* name)
    {
        // Transfers are not recorded, but injected failures still apply before any check.
        if (const auto code = enter(name, handle, {double(handle), destination ? 1.0 : 0.0}, false))
            return code;
        auto* h = state(handle);
        if (!h)
            return sim_dask_not_registered;
        if (h->card != card)
            return sim_dask_wrong_card;
        if (!destination)
            return sim_dask_invalid_argument;
        advance(*h);
        // A reported, filled half is handed out: e.g. taken 3 copies ring half 1 and moves taken
        // to 4.
        if (h->reported && half_filled(*h)) {
            h->reported = false;
            h->last_half = int(h->taken % 2);
            ++h->taken;
            std::memcpy(destination, h->buffer + std::size_t(h->last_half) * half_bytes(*h), half_bytes(*h));
        } else if (h->acquiring) {
            // Without a fresh report the last half handed out (or half 0) is copied again and
            // nothing is consumed.
            const int half = std::max(h->last_half, 0);
            std::memcpy(destination, h->buffer + std::size_t(half) * half_bytes(*h), half_bytes(*h));
        } else if (!h->held.empty()) {
            // After a halt the held copy answers; a handle with no held copy answers invalid
            // argument.
            std::memcpy(destination, h->held.data(), h->held.size());
        } else {
            return sim_dask_invalid_argument;
        }
        return 0;
    }

    // Validates a configuration call of one card type.
    std::int16_t configure(const char* name, std::uint16_t handle, std::vector<double> args, std::uint16_t card,
                           handle_state*& h)
    {
        // Injected failures answer before any check; card 0 accepts either card type.
        if (const auto code = enter(name, handle, std::move(args)))
            return code;
        h = state(handle);
        if (!h)
            return sim_dask_not_registered;
        if (card != 0 && h->card != card)
            return sim_dask_wrong_card;
        return 0;
    }
};

template <class F>
auto locked(F&& f)
{
    auto& d = driver::get();
    std::lock_guard guard(d.lock);
    return f(d);
}

template <class T>
double given(T* p)
{
    return p ? 1.0 : 0.0;
}

std::int16_t conversion_failure(const char* name, std::uint16_t handle)
{
    auto& d = driver::get();
    // Without an armed conversion failure the lock is skipped.
    if (!d.conversion_failures.load())
        return 0;
    return locked([&](driver& dr) {
        const auto code = dr.enter(name, handle, {}, false);
        // After this call the flag stays raised only while a conversion failure of either kind
        // remains armed.
        const bool more = std::any_of(dr.failures.begin(), dr.failures.end(), [](const injected_failure& f) {
            return f.call == "UD_AI_VoltScale32" || f.call == "UD_AI_VoltScale";
        });
        dr.conversion_failures.store(more);
        return code;
    });
}

std::uint16_t registered_card(std::uint16_t handle)
{
    return handle < handle_count ? driver::get().registered[handle].load() : 0;
}

} // namespace

extern "C" {

std::int16_t UD_Register_Card(std::uint16_t card_type, std::uint16_t module_number)
{
    return locked([&](driver& d) -> std::int16_t {
        // Checks in order: injected failure, card type, module number and presence, existing
        // registration; the lowest free handle is then given out as the non-negative answer.
        if (const auto code = d.enter("UD_Register_Card", -1, {double(card_type), double(module_number)}))
            return code;
        if (!known_card(card_type))
            return sim_dask_unknown_card;
        if (module_number >= module_count || !d.modules[card_type][module_number].present)
            return sim_dask_absent;
        if (d.handle_of(card_type, module_number) >= 0)
            return sim_dask_busy;
        for (int h = 0; h < handle_count; ++h) {
            auto& s = d.handles[std::size_t(h)];
            if (s.card != 0)
                continue;
            // A fresh state clears what a previous holder of the handle left, polls and overruns
            // included.
            s = handle_state{};
            s.card = card_type;
            s.module = module_number;
            d.registered[std::size_t(h)].store(card_type);
            return std::int16_t(h);
        }
        return sim_dask_no_handle;
    });
}

std::int16_t UD_Release_Card(std::uint16_t handle)
{
    return locked([&](driver& d) -> std::int16_t {
        if (const auto code = d.enter("UD_Release_Card", handle, {double(handle)}))
            return code;
        auto* h = d.state(handle);
        if (!h)
            return sim_dask_not_registered;
        // Stops the shared clock if this handle drives it, halts any acquisition and then wipes
        // the state, held copy included.
        d.stop_clock_of(handle);
        d.halt(*h);
        *h = handle_state{};
        d.registered[handle].store(0);
        return 0;
    });
}

std::int16_t UD_AI_2405_Chan_Config(std::uint16_t handle, std::uint16_t input0, std::uint16_t input1,
                                    std::uint16_t input2, std::uint16_t input3)
{
    // Only records the call and checks the handle and card type; the inputs given are not kept.
    return locked([&](driver& d) {
        handle_state* h = nullptr;
        return d.configure("UD_AI_2405_Chan_Config", handle,
                           {double(handle), double(input0), double(input1), double(input2), double(input3)},
                           dask_card_2405, h);
    });
}

std::int16_t UD_AI_Channel_Config(std::uint16_t handle, std::uint16_t input0, std::uint16_t input1,
                                  std::uint16_t input2, std::uint16_t input3)
{
    return locked([&](driver& d) {
        handle_state* h = nullptr;
        return d.configure("UD_AI_Channel_Config", handle,
                           {double(handle), double(input0), double(input1), double(input2), double(input3)},
                           dask_card_16bit, h);
    });
}

namespace {

std::int16_t trigger_config(const char* name, std::uint16_t card, std::uint16_t handle,
                            std::uint16_t conversion_source, std::uint16_t trigger_mode,
                            std::uint16_t trigger_control, std::uint32_t retrigger_count, std::uint32_t delay1,
                            std::uint32_t delay2, std::uint32_t trigger_level)
{
    return locked([&](driver& d) {
        handle_state* h = nullptr;
        const auto code = d.configure(name, handle,
                                      {double(handle), double(conversion_source), double(trigger_mode),
                                       double(trigger_control), double(retrigger_count), double(delay1),
                                       double(delay2), double(trigger_level)},
                                      card, h);
        // The conversion source is kept only on success and is read when the next acquisition
        // starts.
        if (code == 0)
            h->conversion_source = conversion_source;
        return code;
    });
}

std::int16_t dio_config(const char* name, std::uint16_t card, std::uint16_t handle, std::uint16_t part1,
                        std::uint16_t part2)
{
    return locked([&](driver& d) {
        handle_state* h = nullptr;
        const auto code = d.configure(name, handle, {double(handle), double(part1), double(part2)}, card, h);
        if (code != 0)
            return code;
        // Any other first part also stops the card's clock if this handle was its master.
        h->drives_clock = part1 == clock_line_driver;
        if (!h->drives_clock)
            d.stop_clock_of(handle);
        return std::int16_t(0);
    });
}

} // namespace

std::int16_t UD_AI_2405_Trig_Config(std::uint16_t handle, std::uint16_t conversion_source,
                                    std::uint16_t trigger_mode, std::uint16_t trigger_control,
                                    std::uint32_t retrigger_count, std::uint32_t delay1, std::uint32_t delay2,
                                    std::uint32_t trigger_level)
{
    return trigger_config("UD_AI_2405_Trig_Config", dask_card_2405, handle, conversion_source, trigger_mode,
                          trigger_control, retrigger_count, delay1, delay2, trigger_level);
}

std::int16_t UD_AI_Trigger_Config(std::uint16_t handle, std::uint16_t conversion_source, std::uint16_t trigger_mode,
                                  std::uint16_t trigger_control, std::uint32_t retrigger_count, std::uint32_t delay1,
                                  std::uint32_t delay2, std::uint32_t trigger_level)
{
    return trigger_config("UD_AI_Trigger_Config", dask_card_16bit, handle, conversion_source, trigger_mode,
                          trigger_control, retrigger_count, delay1, delay2, trigger_level);
}

std::int16_t UD_DIO_2405_Config(std::uint16_t handle, std::uint16_t part1, std::uint16_t part2)
{
    return dio_config("UD_DIO_2405_Config", dask_card_2405, handle, part1, part2);
}

std::int16_t UD_DIO_Config(std::uint16_t handle, std::uint16_t part1, std::uint16_t part2)
{
    return dio_config("UD_DIO_Config", dask_card_16bit, handle, part1, part2);
}

std::int16_t UD_GPTC_Setup(std::uint16_t handle, std::uint16_t counter, std::uint16_t mode, std::uint16_t source,
                           std::uint16_t polarity, std::uint32_t count1, std::uint32_t count2, std::uint32_t pulses)
{
    return locked([&](driver& d) -> std::int16_t {
        handle_state* h = nullptr;
        const auto code = d.configure("UD_GPTC_Setup", handle,
                                      {double(handle), double(counter), double(mode), double(source),
                                       double(polarity), double(count1), double(count2), double(pulses)},
                                      0, h);
        if (code != 0)
            return code;
        // Only counter 0 in the accepted mode with a non-zero count is taken; the other arguments
        // are only recorded.
        if (counter != 0 || mode != counter_mode || count1 == 0)
            return sim_dask_invalid_argument;
        h->clock_count = count1;
        return 0;
    });
}

std::int16_t UD_GPTC_Control(std::uint16_t handle, std::uint16_t counter, std::uint16_t parameter,
                             std::uint16_t value)
{
    return locked([&](driver& d) -> std::int16_t {
        handle_state* h = nullptr;
        const auto code = d.configure("UD_GPTC_Control", handle,
                                      {double(handle), double(counter), double(parameter), double(value)}, 0, h);
        if (code != 0)
            return code;
        if (counter != 0 || parameter != run_parameter || value > 1)
            return sim_dask_invalid_argument;
        // 0 stops the clock (master only); 1 starts it only for a handle that drives the line and
        // has a count, otherwise it answers 0 and changes nothing.
        if (value == 0)
            d.stop_clock_of(handle);
        else if (h->drives_clock && h->clock_count > 0)
            d.start_clock(handle);
        return 0;
    });
}

std::int16_t UD_GPTC_Clear(std::uint16_t handle, std::uint16_t counter)
{
    return locked([&](driver& d) -> std::int16_t {
        handle_state* h = nullptr;
        const auto code = d.configure("UD_GPTC_Clear", handle, {double(handle), double(counter)}, 0, h);
        if (code != 0)
            return code;
        if (counter != 0)
            return sim_dask_invalid_argument;
        // Clearing stops the clock if this handle is its master and forgets the count, so a later
        // start needs a new setup.
        d.stop_clock_of(handle);
        h->clock_count = 0;
        return 0;
    });
}

std::int16_t UD_AI_AsyncDblBufferMode(std::uint16_t handle, std::uint8_t enable)
{
    return locked([&](driver& d) {
        handle_state* h = nullptr;
        const auto code = d.configure("UD_AI_AsyncDblBufferMode", handle, {double(handle), double(enable)}, 0, h);
        if (code == 0)
            h->double_buffer = enable != 0;
        return code;
    });
}

std::int16_t UD_AI_InitialMemoryAllocated(std::uint16_t handle, std::uint32_t* kilobytes)
{
    return locked([&](driver& d) -> std::int16_t {
        handle_state* h = nullptr;
        const auto code =
            d.configure("UD_AI_InitialMemoryAllocated", handle, {double(handle), given(kilobytes)}, 0, h);
        if (code != 0)
            return code;
        if (!kilobytes)
            return sim_dask_invalid_argument;
        *kilobytes = d.modules[h->card][std::size_t(h->module)].memory_kb;
        return 0;
    });
}

std::int16_t UD_AI_DDS_ActualRate_Get(std::uint16_t handle, double rate, double* actual)
{
    return locked([&](driver& d) -> std::int16_t {
        handle_state* h = nullptr;
        const auto code = d.configure("UD_AI_DDS_ActualRate_Get", handle, {double(handle), rate, given(actual)}, 0, h);
        if (code != 0)
            return code;
        // The requested rate is answered unchanged once it is positive and finite.
        if (!actual || !(rate > 0.0) || !std::isfinite(rate))
            return sim_dask_invalid_argument;
        *actual = rate;
        return 0;
    });
}

std::int16_t UD_AI_ContReadMultiChannels(std::uint16_t handle, std::uint16_t input_count_, std::uint16_t* inputs,
                                         std::uint16_t* ranges, void* buffer, std::uint32_t length, double rate,
                                         std::uint16_t mode)
{
    return locked([&](driver& d) -> std::int16_t {
        std::vector<double> args{double(handle), double(input_count_)};
        // With both lists given and no more than four inputs they are recorded entry by entry,
        // else each as 1 or 0.
        const bool lists = inputs && ranges && input_count_ <= input_count;
        for (auto* list : {inputs, ranges}) {
            if (lists)
                for (int i = 0; i < input_count_; ++i)
                    args.push_back(double(list[i]));
            else
                args.push_back(given(list));
        }
        args.insert(args.end(), {given(buffer), double(length), rate, double(mode)});
        handle_state* h = nullptr;
        if (const auto code = d.configure("UD_AI_ContReadMultiChannels", handle, std::move(args), 0, h))
            return code;
        // A second start on an acquiring handle is refused before its arguments are checked.
        if (h->acquiring)
            return sim_dask_acquiring;
        // length counts words over both halves, so it must split evenly into two halves of whole
        // frames.
        if (!lists || input_count_ == 0 || !buffer || length == 0 || length % (2u * input_count_) != 0 ||
            !(rate > 0.0) || !std::isfinite(rate) || mode != async_mode || !h->double_buffer)
            return sim_dask_invalid_argument;
        for (int i = 0; i < input_count_; ++i)
            if (inputs[i] >= input_count || ranges[i] != known_range)
                return sim_dask_invalid_argument;
        h->acquiring = true;
        h->buffer = static_cast<unsigned char*>(buffer);
        h->channels = input_count_;
        // E.g. 4 inputs and length 8000: 8000 / 4 / 2 = 1000 frames per half.
        h->half = length / input_count_ / 2u;
        std::copy(inputs, inputs + input_count_, h->inputs.begin());
        h->rate = rate;
        h->produced = h->taken = h->origin = 0;
        h->reported = false;
        h->last_half = -1;
        h->held.clear();
        // The instant-mode budget is fixed at start; sim_dask_instant afterwards changes only the
        // budgets of later acquisitions.
        h->budget = d.instant_halves;
        h->external = h->card == dask_card_2405 && h->conversion_source == clock_line_source;
        h->clocked = false;
        // A clock-line acquisition whose clock is not yet running waits, unclocked, until
        // start_clock.
        if (!h->external || d.clocks[h->card].running)
            d.start_clocked(*h);
        return 0;
    });
}

std::int16_t UD_AI_AsyncDblBufferHalfReady(std::uint16_t handle, std::uint8_t* half_ready, std::uint8_t* stopped)
{
    return locked([&](driver& d) -> std::int16_t {
        if (const auto code = d.enter("UD_AI_AsyncDblBufferHalfReady", handle, {}, false))
            return code;
        auto* h = d.state(handle);
        if (!h)
            return sim_dask_not_registered;
        if (!half_ready || !stopped)
            return sim_dask_invalid_argument;
        // Counted only for registered handles and given pointers.
        ++h->polls;
        d.advance(*h);
        // Instant mode: a poll that finds no filled half writes exactly the next one, while the
        // budget lasts.
        if (!d.real_time && h->acquiring && h->clocked && !d.half_filled(*h) && h->budget != 0) {
            d.produce_to(*h, (h->taken + 1) * h->half);
            if (h->budget > 0)
                --h->budget;
        }
        // The report is what the next transfer honours; stopped is answered from whether the
        // acquisition still runs.
        h->reported = d.half_filled(*h);
        *half_ready = h->reported ? 1 : 0;
        *stopped = h->acquiring ? 0 : 1;
        return 0;
    });
}

std::int16_t UD_AI_AsyncDblBufferTransfer32(std::uint16_t handle, std::uint32_t* destination)
{
    return locked([&](driver& d) {
        return d.transfer(handle, destination, dask_card_2405, "UD_AI_AsyncDblBufferTransfer32");
    });
}

std::int16_t UD_AI_AsyncDblBufferTransfer(std::uint16_t handle, std::uint16_t* destination)
{
    return locked([&](driver& d) {
        return d.transfer(handle, destination, dask_card_16bit, "UD_AI_AsyncDblBufferTransfer");
    });
}

std::int16_t UD_AI_AsyncClear(std::uint16_t handle, std::uint32_t* count)
{
    return locked([&](driver& d) -> std::int16_t {
        if (const auto code = d.enter("UD_AI_AsyncClear", handle, {double(handle), given(count)}))
            return code;
        auto* h = d.state(handle);
        if (!h)
            return sim_dask_not_registered;
        d.halt(*h);
        // The count is every frame written, capped at UINT32_MAX; the handle stays registered.
        if (count)
            *count = std::uint32_t(std::min<std::uint64_t>(h->produced, UINT32_MAX));
        return 0;
    });
}

std::int16_t UD_AI_VoltScale32(std::uint16_t handle, std::uint16_t range, std::uint16_t input_type,
                               std::uint32_t word, double* volts)
{
    // No lock is taken: the checks read only the atomic card type, after any injected failure.
    if (const auto code = conversion_failure("UD_AI_VoltScale32", handle))
        return code;
    const auto card = registered_card(handle);
    if (card == 0)
        return sim_dask_not_registered;
    if (card != dask_card_2405)
        return sim_dask_wrong_card;
    if (range != known_range || input_type != 0 || !volts)
        return sim_dask_invalid_argument;
    *volts = scale32(word);
    return 0;
}

std::int16_t UD_AI_VoltScale(std::uint16_t handle, std::uint16_t range, std::uint16_t word, double* volts)
{
    if (const auto code = conversion_failure("UD_AI_VoltScale", handle))
        return code;
    const auto card = registered_card(handle);
    if (card == 0)
        return sim_dask_not_registered;
    if (card != dask_card_16bit)
        return sim_dask_wrong_card;
    if (range != known_range || !volts)
        return sim_dask_invalid_argument;
    *volts = scale16(word);
    return 0;
}

} // extern "C"

namespace {

module_info* module_at(driver& d, std::uint16_t card, int module)
{
    // Unknown card types and module numbers out of range give null, and the setters then do
    // nothing.
    if (!known_card(card) || module < 0 || module >= module_count)
        return nullptr;
    return &d.modules[card][std::size_t(module)];
}

} // namespace

void sim_dask_reset()
{
    locked([](driver& d) { d.reset(); });
}

void sim_dask_set_present(std::uint16_t card_type, int module_number, bool present)
{
    locked([&](driver& d) {
        if (auto m = module_at(d, card_type, module_number))
            m->present = present;
    });
}

void sim_dask_set_memory(std::uint16_t card_type, int module_number, std::uint32_t kilobytes)
{
    locked([&](driver& d) {
        if (auto m = module_at(d, card_type, module_number))
            m->memory_kb = kilobytes;
    });
}

void sim_dask_real_time()
{
    locked([](driver& d) { d.real_time = true; });
}

void sim_dask_instant(int halves)
{
    locked([&](driver& d) {
        d.real_time = false;
        d.instant_halves = halves;
    });
}

void sim_dask_set_volts(std::uint16_t card_type, int module_number, int input, const std::vector<double>& volts)
{
    std::vector<std::uint32_t> words;
    // Volts are encoded for the card type, so they saturate at its raw range before being stored
    // as words.
    for (double v : volts)
        words.push_back(encode(card_type, v));
    sim_dask_set_words(card_type, module_number, input, words);
}

void sim_dask_set_words(std::uint16_t card_type, int module_number, int input,
                        const std::vector<std::uint32_t>& words)
{
    // An input out of range is ignored without taking the lock.
    if (input < 0 || input >= input_count)
        return;
    locked([&](driver& d) {
        if (auto m = module_at(d, card_type, module_number))
            m->words[std::size_t(input)] = words;
    });
}

double sim_dask_scaled(std::uint16_t card_type, double volts)
{
    const auto w = encode(card_type, volts);
    // The 16-bit word is cut to its low 16 bits before scaling, as the transfers write it.
    return card_type == dask_card_2405 ? scale32(w) : scale16(std::uint16_t(w));
}

void sim_dask_fail(const std::string& call, int handle, int nth, std::int16_t code)
{
    // A count below 1 or a code of 0 arms nothing.
    if (nth < 1 || code == 0)
        return;
    locked([&](driver& d) {
        d.failures.push_back({call, handle, nth, code});
        // Arming a conversion failure raises the flag that makes conversions take the lock.
        if (call == "UD_AI_VoltScale32" || call == "UD_AI_VoltScale")
            d.conversion_failures.store(true);
    });
}

void sim_dask_halt(std::uint16_t card_type, int module_number)
{
    locked([&](driver& d) {
        const int h = d.handle_of(card_type, module_number);
        // A module that is not registered is left alone.
        if (h >= 0)
            d.halt(d.handles[std::size_t(h)]);
    });
}

std::vector<sim_dask_call> sim_dask_calls()
{
    return locked([](driver& d) { return d.calls; });
}

std::vector<sim_dask_call> sim_dask_calls_named(const std::string& name)
{
    return locked([&](driver& d) {
        std::vector<sim_dask_call> named;
        std::copy_if(d.calls.begin(), d.calls.end(), std::back_inserter(named),
                     [&](const sim_dask_call& c) { return c.name == name; });
        return named;
    });
}

void sim_dask_clear_calls()
{
    locked([](driver& d) { d.calls.clear(); });
}

long sim_dask_polls(int handle)
{
    // Handles out of range answer 0.
    return locked([&](driver& d) { return handle >= 0 && handle < handle_count ? d.handles[std::size_t(handle)].polls : 0L; });
}

int sim_dask_handle_of(std::uint16_t card_type, int module_number)
{
    return locked([&](driver& d) { return d.handle_of(card_type, module_number); });
}

bool sim_dask_is_acquiring(int handle)
{
    return locked([&](driver& d) { return handle >= 0 && handle < handle_count && d.handles[std::size_t(handle)].acquiring; });
}

long sim_dask_overruns(int handle)
{
    return locked([&](driver& d) { return handle >= 0 && handle < handle_count ? d.handles[std::size_t(handle)].overruns : 0L; });
}
