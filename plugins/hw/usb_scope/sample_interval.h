#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace varn::usb_scope {

// The streaming interval of the unit: `interval` steps of the driver's time
// unit (2 ns, 3 µs, 4 ms, 5 s); `multiplier` steps of that unit make a
// second.
struct sample_interval
{
    std::uint32_t interval = 0;
    std::int32_t units = 0;
    double multiplier = 1.0;

    double rate() const { return multiplier / double(interval); }
};

// The rate the unit streams at for a requested rate: below 10 Hz (or no
// number at all) it streams at 10 kHz.
inline double streaming_rate(double requested)
{
    return requested >= 10.0 ? requested : 10000.0;
}

// The coarsest time unit in which the requested rate's interval is at least
// one step, the interval truncated; none for rates above 1 GHz.
inline std::optional<sample_interval> choose_sample_interval(double requested)
{
    const double rate = streaming_rate(requested);
    const sample_interval units[] = {{0, 5, 1.0}, {0, 4, 1e3}, {0, 3, 1e6}, {0, 2, 1e9}};
    for (auto unit : units) {
        const double steps = std::trunc(unit.multiplier / rate);
        if (steps >= 1.0) {
            unit.interval = std::uint32_t(steps);
            return unit;
        }
    }
    return std::nullopt;
}

} // namespace varn::usb_scope
