#pragma once

// The calls of the ADLINK USB DAQ driver library that the k201 and k202
// plug-ins make, as the plug-ins see them. This machine has no such driver:
// this library stands in for it and simulates up to eight modules of each of
// the two card types (sim_dask.h steers it in tests). Every call answers a
// 16-bit code, 0 for success and a negative code otherwise.
//
// A module is registered by card type and module number and then named by
// the handle (0 to 7) that registration returns. Continuous acquisition
// writes frames of the module's inputs into a double buffer that the caller
// provides; the caller polls for a filled half and copies it out.

#include <cstdint>

#if defined(USB_DASK64_LIBRARY)
#define USB_DASK64_API __attribute__((visibility("default")))
#else
#define USB_DASK64_API
#endif

// Card types.
inline constexpr std::uint16_t dask_card_2405 = 7;  // four inputs, 32-bit words
inline constexpr std::uint16_t dask_card_16bit = 8; // four inputs, 16-bit words

extern "C" {

// A module's handle (0 to 7), or a negative code: no such module attached, the
// module already registered, every handle in use, an unknown card type.
USB_DASK64_API std::int16_t UD_Register_Card(std::uint16_t card_type, std::uint16_t module_number);
// Stops any acquisition of the module and frees its handle.
USB_DASK64_API std::int16_t UD_Release_Card(std::uint16_t handle);

// Input configuration of a four-input 32-bit module: one code per input.
USB_DASK64_API std::int16_t UD_AI_2405_Chan_Config(std::uint16_t handle, std::uint16_t input0, std::uint16_t input1,
                                                   std::uint16_t input2, std::uint16_t input3);
// Conversion clock and trigger of a 32-bit module. A conversion source of
// 0x200 takes the conversions from the shared clock line, which the module
// whose digital port drives it (0x33) generates with its counter 0.
USB_DASK64_API std::int16_t UD_AI_2405_Trig_Config(std::uint16_t handle, std::uint16_t conversion_source,
                                                   std::uint16_t trigger_mode, std::uint16_t trigger_control,
                                                   std::uint32_t retrigger_count, std::uint32_t delay1,
                                                   std::uint32_t delay2, std::uint32_t trigger_level);
// The same for the other card type.
USB_DASK64_API std::int16_t UD_AI_Channel_Config(std::uint16_t handle, std::uint16_t input0, std::uint16_t input1,
                                                 std::uint16_t input2, std::uint16_t input3);
USB_DASK64_API std::int16_t UD_AI_Trigger_Config(std::uint16_t handle, std::uint16_t conversion_source,
                                                 std::uint16_t trigger_mode, std::uint16_t trigger_control,
                                                 std::uint32_t retrigger_count, std::uint32_t delay1,
                                                 std::uint32_t delay2, std::uint32_t trigger_level);
// Digital port configuration: 0x33, 0x30 drives the shared clock line.
USB_DASK64_API std::int16_t UD_DIO_2405_Config(std::uint16_t handle, std::uint16_t part1, std::uint16_t part2);
USB_DASK64_API std::int16_t UD_DIO_Config(std::uint16_t handle, std::uint16_t part1, std::uint16_t part2);

// Counter 0: mode 11 divides the 40 MHz time base by `count1`; control
// parameter 2 with 1 runs it, with 0 holds it; clear resets it.
USB_DASK64_API std::int16_t UD_GPTC_Setup(std::uint16_t handle, std::uint16_t counter, std::uint16_t mode,
                                          std::uint16_t source, std::uint16_t polarity, std::uint32_t count1,
                                          std::uint32_t count2, std::uint32_t pulses);
USB_DASK64_API std::int16_t UD_GPTC_Control(std::uint16_t handle, std::uint16_t counter, std::uint16_t parameter,
                                            std::uint16_t value);
USB_DASK64_API std::int16_t UD_GPTC_Clear(std::uint16_t handle, std::uint16_t counter);

// Double-buffered continuous acquisition: switched on (1) or off (0).
USB_DASK64_API std::int16_t UD_AI_AsyncDblBufferMode(std::uint16_t handle, std::uint8_t enable);
// The driver memory available for the double buffer, in KB.
USB_DASK64_API std::int16_t UD_AI_InitialMemoryAllocated(std::uint16_t handle, std::uint32_t* kilobytes);
// The rate the module's clock can make of `rate`.
USB_DASK64_API std::int16_t UD_AI_DDS_ActualRate_Get(std::uint16_t handle, double rate, double* actual);
// Starts acquiring `input_count` inputs (their numbers and range codes in
// the two lists) at `rate` frames per second into `buffer`, `length` words
// long (32-bit words for a 2405 module, 16-bit otherwise), which it fills
// half by half, frame by frame; synchronous mode 2 returns at once. A module
// clocked from the shared line waits for that clock.
USB_DASK64_API std::int16_t UD_AI_ContReadMultiChannels(std::uint16_t handle, std::uint16_t input_count,
                                                        std::uint16_t* inputs, std::uint16_t* ranges, void* buffer,
                                                        std::uint32_t length, double rate, std::uint16_t mode);
// Whether the half to copy next is filled, and whether the acquisition has
// stopped.
USB_DASK64_API std::int16_t UD_AI_AsyncDblBufferHalfReady(std::uint16_t handle, std::uint8_t* half_ready,
                                                          std::uint8_t* stopped);
// Copies the filled half (the last filled one when none is ready) into
// `destination`, and marks it copied.
USB_DASK64_API std::int16_t UD_AI_AsyncDblBufferTransfer32(std::uint16_t handle, std::uint32_t* destination);
USB_DASK64_API std::int16_t UD_AI_AsyncDblBufferTransfer(std::uint16_t handle, std::uint16_t* destination);
// Stops the acquisition; `count` receives the frames it wrote.
USB_DASK64_API std::int16_t UD_AI_AsyncClear(std::uint16_t handle, std::uint32_t* count);

// A raw word in volts for range code 1 (input type 0 for 32-bit words).
USB_DASK64_API std::int16_t UD_AI_VoltScale32(std::uint16_t handle, std::uint16_t range, std::uint16_t input_type,
                                              std::uint32_t word, double* volts);
USB_DASK64_API std::int16_t UD_AI_VoltScale(std::uint16_t handle, std::uint16_t range, std::uint16_t word,
                                            double* volts);
}
