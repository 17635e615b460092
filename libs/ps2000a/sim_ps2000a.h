#pragma once

// For tests only: steers the simulated unit behind ps2000a.h and shows what
// was asked of it. Tests link the same library that the plug-in loads, so
// both see one unit.

#include "ps2000a/ps2000a.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Error codes of the simulated unit.
inline constexpr uint32_t sim_ps2000a_not_found = 1;
inline constexpr uint32_t sim_ps2000a_busy = 2;
inline constexpr uint32_t sim_ps2000a_invalid_handle = 3;
inline constexpr uint32_t sim_ps2000a_invalid_argument = 4;
inline constexpr uint32_t sim_ps2000a_refused = 5;
inline constexpr uint32_t sim_ps2000a_not_streaming = 6;
inline constexpr uint32_t sim_ps2000a_no_buffer = 7;
inline constexpr uint32_t sim_ps2000a_already_streaming = 8;

// One call as the unit received it: its name and its arguments in order,
// each as a number (pointers as 1 when given, 0 when null; the interval of
// ps2000aRunStreaming as asked).
struct sim_ps2000a_call
{
    std::string name;
    std::vector<double> args;
};

// What fills a channel's samples; sample k of channel j counts from the
// start of streaming.
enum class sim_ps2000a_content
{
    ramp,     // ((k + 1000 × j) mod 20000) − 10000
    sine,     // round(30000 × sin(2π k / 64 + j))
    constant, // the given value
};

// Everything back as at load: one unit "2204A" present and closed, ramps on
// every channel, real-time streaming, no refusals, calls forgotten.
PS2000A_API void sim_ps2000a_reset();

PS2000A_API void sim_ps2000a_set_variant(const std::string& variant);
// No unit attached: opening fails with sim_ps2000a_not_found.
PS2000A_API void sim_ps2000a_set_absent(bool absent);
// The unit held by another program: opening fails with sim_ps2000a_busy.
PS2000A_API void sim_ps2000a_set_busy(bool busy);
// ps2000aSetChannel of that channel with that range (or coupling) answers
// sim_ps2000a_refused.
PS2000A_API void sim_ps2000a_refuse_range(int channel, int range);
PS2000A_API void sim_ps2000a_refuse_coupling(int channel, int coupling);
// Every later call of that name answers `code` (0: answers normally again).
PS2000A_API void sim_ps2000a_fail(const std::string& call, uint32_t code);

// Streaming: in real time the unit produces samples as the wall clock runs
// at the interval in use; in step mode each poll produces `samples` more.
PS2000A_API void sim_ps2000a_real_time();
PS2000A_API void sim_ps2000a_step_mode(int samples);
// Polls that call no callback and produce nothing (false) or normal polls.
PS2000A_API void sim_ps2000a_set_callback(bool enabled);
// The interval ps2000aRunStreaming writes back (0: the one asked for).
PS2000A_API void sim_ps2000a_set_used_interval(uint32_t interval);
// Time each poll spends inside the driver before it calls back.
PS2000A_API void sim_ps2000a_set_poll_time(std::chrono::microseconds time);
// The next poll calls back with exactly these arguments, writing nothing.
PS2000A_API void sim_ps2000a_force_callback(int32_t count, uint32_t start_index);
PS2000A_API void sim_ps2000a_set_content(int channel, sim_ps2000a_content content, int16_t value = 0);
// Sample k of channel j as the unit produces it.
PS2000A_API int16_t sim_ps2000a_raw(int channel, uint64_t k);

PS2000A_API std::vector<sim_ps2000a_call> sim_ps2000a_calls();
PS2000A_API std::vector<sim_ps2000a_call> sim_ps2000a_calls_named(const std::string& name);
PS2000A_API void sim_ps2000a_clear_calls();
PS2000A_API int sim_ps2000a_polls();
PS2000A_API bool sim_ps2000a_is_open();
PS2000A_API bool sim_ps2000a_is_streaming();
// A thread is inside ps2000aGetStreamingLatestValues.
PS2000A_API bool sim_ps2000a_in_poll();
// Calls made from another thread while one thread was inside
// ps2000aGetStreamingLatestValues (its callback included).
PS2000A_API int sim_ps2000a_overlapping_calls();
// Samples produced in real time that were overwritten before a poll took
// them.
PS2000A_API uint64_t sim_ps2000a_dropped();
