#pragma once

#include "USB-DASK64/usb_dask.h"

#include <cstdint>

// The 16-bit module as the shared ADLINK device code drives it; its loop
// writes nothing to the debug output.
struct card_16bit
{
    using word = std::uint16_t;
    static constexpr std::uint16_t card_type = dask_card_16bit;
    static constexpr bool debug_output = false;
    static constexpr const char* name = "k202";

    static std::int16_t transfer(std::uint16_t handle, word* destination)
    {
        return UD_AI_AsyncDblBufferTransfer(handle, destination);
    }
    static std::int16_t scale(std::uint16_t handle, word raw, double* volts)
    {
        return UD_AI_VoltScale(handle, 1, raw, volts);
    }
    static std::int16_t release_port(std::uint16_t handle) { return UD_DIO_Config(handle, 0x30, 0x30); }
};
