#pragma once

#include "USB-DASK64/usb_dask.h"

#include <cstdint>

// The USB-2405 module as the shared ADLINK device code drives it: 32-bit
// raw words.
struct card_2405
{
    using word = std::uint32_t;
    static constexpr std::uint16_t card_type = dask_card_2405;
    static constexpr bool debug_output = true;
    static constexpr const char* name = "k201";

    static std::int16_t transfer(std::uint16_t handle, word* destination)
    {
        return UD_AI_AsyncDblBufferTransfer32(handle, destination);
    }
    static std::int16_t scale(std::uint16_t handle, word raw, double* volts)
    {
        return UD_AI_VoltScale32(handle, 1, 0, raw, volts);
    }
    static std::int16_t release_port(std::uint16_t handle) { return UD_DIO_2405_Config(handle, 0x30, 0x30); }
};
