#pragma once

#include <array>
#include <vector>

namespace varn::adlink {

// Module numbers a plug-in has buffers for.
inline constexpr int module_slots = 8;

// The double buffers the driver writes into, one per module number, shared
// by every device of the plug-in that holds this code (each plug-in library
// keeps its own table). A module number is registered by one device at a
// time, so each buffer has one user.
template <class Word>
std::array<std::vector<Word>, module_slots>& module_buffers()
{
    static std::array<std::vector<Word>, module_slots> buffers;
    return buffers;
}

} // namespace varn::adlink
