#pragma once

// The USB oscilloscope driver's calls that the usb_scope plug-in makes, as
// the plug-in sees them. This machine has no such driver: this library
// stands in for it and simulates one unit (sim_ps2000a.h steers it in
// tests). Every call answers a status, 0 for success and an error code
// otherwise.

#include <cstdint>

#if defined(PS2000A_LIBRARY)
#define PS2000A_API __attribute__((visibility("default")))
#else
#define PS2000A_API
#endif

extern "C" {

// Called by ps2000aGetStreamingLatestValues, on the calling thread, before
// it returns: `count` new samples of every channel lie in the channels'
// buffers from `start_index` on.
typedef void (*ps2000a_streaming_ready)(int16_t handle, int32_t count, uint32_t start_index, int16_t overflow,
                                        uint32_t trigger_at, int16_t triggered, int16_t auto_stop, void* parameter);

// Opens the first unit found and writes its handle (> 0); `serial` null.
PS2000A_API uint32_t ps2000aOpenUnit(int16_t* handle, int8_t* serial);
// Writes the zero-terminated text of `info` (3: the variant) into `text` of
// `length` bytes and the length it needs, terminator included, into
// `required`.
PS2000A_API uint32_t ps2000aGetUnitInfo(int16_t handle, int8_t* text, int16_t length, int16_t* required,
                                        uint32_t info);
PS2000A_API uint32_t ps2000aSetEts(int16_t handle, int32_t mode, int16_t cycles, int16_t interleave,
                                   int32_t* sample_time);
// `coupling` 0 AC, 1 DC; `range` 0 (±10 mV) to 11 (±50 V).
PS2000A_API uint32_t ps2000aSetChannel(int16_t handle, int32_t channel, int16_t enabled, int32_t coupling,
                                       int32_t range, float analogue_offset);
PS2000A_API uint32_t ps2000aSetTriggerChannelConditions(int16_t handle, void* conditions, int16_t count);
PS2000A_API uint32_t ps2000aSetTriggerChannelProperties(int16_t handle, void* properties, int16_t count,
                                                        int16_t aux_output, int32_t auto_trigger_ms);
// Registers the buffer that streaming fills with the channel's samples.
PS2000A_API uint32_t ps2000aSetDataBuffer(int16_t handle, int32_t channel, int16_t* buffer, int32_t length,
                                          uint32_t segment, int32_t ratio_mode);
// Starts streaming at `*interval` in `time_units` (2 ns, 3 µs, 4 ms, 5 s)
// and writes back the interval the unit uses.
PS2000A_API uint32_t ps2000aRunStreaming(int16_t handle, uint32_t* interval, int32_t time_units,
                                         uint32_t pre_trigger, uint32_t post_trigger, int16_t auto_stop,
                                         uint32_t ratio, int32_t ratio_mode, uint32_t overview_size);
// The largest ADC count; a sample of that count stands for the full range.
PS2000A_API uint32_t ps2000aMaximumValue(int16_t handle, int16_t* value);
PS2000A_API uint32_t ps2000aGetStreamingLatestValues(int16_t handle, ps2000a_streaming_ready ready,
                                                     void* parameter);
PS2000A_API uint32_t ps2000aStop(int16_t handle);
PS2000A_API uint32_t ps2000aCloseUnit(int16_t handle);
// The built-in generator: offset and peak-to-peak voltage in µV.
PS2000A_API uint32_t ps2000aSetSigGenBuiltInV2(int16_t handle, int32_t offset, uint32_t peak_to_peak, int16_t wave,
                                               double start_frequency, double stop_frequency, double increment,
                                               double dwell_time, int32_t sweep_type, int32_t operation,
                                               uint32_t shots, uint32_t sweeps, int32_t trigger_type,
                                               int32_t trigger_source, int16_t external_threshold);
}
