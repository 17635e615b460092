#pragma once

#include <atomic>

namespace WRAPPERS::VARN::data::modules {

// Settings of a cluster's signal output. Frequencies are in tenths of a
// hertz, the amplitude in millivolts. Hand-over as for the vibration module:
// value first, then the flag.
struct clusterStateStructure_dac
{
    bool present = false;
    bool enabled = false;
    int mode = 0;
    int ampl = 0;
    int hpf = 0;
    int lpf = 0;
    int freq = 0;
    bool stay_on = false;

    std::atomic<bool> enabled_changed{false};
    std::atomic<bool> mode_changed{false};
    std::atomic<bool> ampl_changed{false};
    std::atomic<bool> hpf_changed{false};
    std::atomic<bool> lpf_changed{false};
    std::atomic<bool> freq_changed{false};
    std::atomic<bool> stay_on_changed{false};
};

} // namespace WRAPPERS::VARN::data::modules
