#pragma once

// For tests only: steers the simulated modules behind usb_dask.h and shows
// what was asked of them. Tests link the same library that the plug-ins
// load, so both see one set of modules.

#include "USB-DASK64/usb_dask.h"

#include <cstdint>
#include <string>
#include <vector>

// Codes the simulated driver answers.
inline constexpr std::int16_t sim_dask_absent = -1;           // no such module attached
inline constexpr std::int16_t sim_dask_busy = -2;             // module already registered
inline constexpr std::int16_t sim_dask_no_handle = -3;        // all eight handles in use
inline constexpr std::int16_t sim_dask_unknown_card = -4;     // card type other than 7 or 8
inline constexpr std::int16_t sim_dask_not_registered = -5;   // handle not registered
inline constexpr std::int16_t sim_dask_invalid_argument = -6; // an argument out of range
inline constexpr std::int16_t sim_dask_wrong_card = -7;       // a call of the other card type
inline constexpr std::int16_t sim_dask_acquiring = -8;        // acquisition already runs

// One call as the driver received it: its name and its arguments in order,
// each as a number (pointers as 1 when given, 0 when null; the lists of
// UD_AI_ContReadMultiChannels spelled out, input_count entries each).
// Polls, transfers and conversions are counted, not recorded.
struct sim_dask_call
{
    std::string name;
    std::vector<double> args;
};

// Everything back as at load: every module of both card types attached with
// 1024 KB of driver memory, the default content, real-time production, no
// failures, calls forgotten, no handle registered.
USB_DASK64_API void sim_dask_reset();

USB_DASK64_API void sim_dask_set_present(std::uint16_t card_type, int module_number, bool present);
USB_DASK64_API void sim_dask_set_memory(std::uint16_t card_type, int module_number, std::uint32_t kilobytes);

// Real time: an acquisition produces frames as the wall clock runs at its
// rate (the shared clock's rate when clocked from the line). Instant: every
// poll that finds no filled half fills the next one at once, `halves` times
// per acquisition (negative: without end), after which the module produces
// nothing more but does not stop.
USB_DASK64_API void sim_dask_real_time();
USB_DASK64_API void sim_dask_instant(int halves = -1);

// What input `input` of a module reads: frame k reads volts[k mod size]
// (raw words[k mod size]). Volts beyond the raw range saturate. Without
// either, frame k of input i of module m reads
// −9 + ((k + 100 i + 1000 m) mod 1800) / 100 volts.
USB_DASK64_API void sim_dask_set_volts(std::uint16_t card_type, int module_number, int input,
                                       const std::vector<double>& volts);
USB_DASK64_API void sim_dask_set_words(std::uint16_t card_type, int module_number, int input,
                                       const std::vector<std::uint32_t>& words);
// The value the conversion gives for the word a card type's module produces
// for `volts`.
USB_DASK64_API double sim_dask_scaled(std::uint16_t card_type, double volts);

// The n-th call (1: the next one) of `call` on `handle` (−1: any handle)
// from now on answers `code` and does nothing else.
USB_DASK64_API void sim_dask_fail(const std::string& call, int handle, int nth, std::int16_t code);
// Halts the module's acquisition from outside, as if the module stopped by
// itself: later polls report it stopped.
USB_DASK64_API void sim_dask_halt(std::uint16_t card_type, int module_number);

USB_DASK64_API std::vector<sim_dask_call> sim_dask_calls();
USB_DASK64_API std::vector<sim_dask_call> sim_dask_calls_named(const std::string& name);
USB_DASK64_API void sim_dask_clear_calls();
// Polls of a handle since its last registration.
USB_DASK64_API long sim_dask_polls(int handle);
// The handle a module is registered under, −1 when it is not.
USB_DASK64_API int sim_dask_handle_of(std::uint16_t card_type, int module_number);
USB_DASK64_API bool sim_dask_is_acquiring(int handle);
// Halves lost because the caller copied them out too late.
USB_DASK64_API long sim_dask_overruns(int handle);
