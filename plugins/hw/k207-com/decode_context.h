#pragma once

#include "packet_format.h"

#include <QtCore/QElapsedTimer>

#include <array>

namespace varn::k207_com {

// What one thread run decodes with: the time since the last complete packet
// and the one array every packet's samples pass through.
struct decode_context
{
    QElapsedTimer watchdog;
    std::array<double, samples_per_packet> samples{};
};

} // namespace varn::k207_com
