#pragma once

#include <QtCore/QJsonArray>

#include <atomic>

namespace WRAPPERS::VARN::data::modules {

// Settings of a cluster's vibration module. The host writes a value and
// then raises its flag (release); the library clears the flag (acquire)
// and then takes the value over to the hardware.
struct clusterStateStructure_vibro
{
    bool present = false;
    int value_type = 0;
    int restore_mode = 0;
    float high_pass = 0;
    float low_pass = 0;
    float relay1lim = 0;
    float relay2lim = 0;
    float relay3lim = 0;
    int relay1Default = 0;
    int relay2Default = 0;
    int relay3Default = 0;
    int relay_ok_default = 0;
    int over_time = 5;
    int start_time = 0;
    int peak = 0;
    int rms = 0;
    int p2p = 0;
    int gap = 0;
    int dis = 0;
    bool filter_50 = false;
    int mediana_value = 0;
    // The measurement modes: objects with "text" and "data" (the mode code).
    QJsonArray value_type_items;
    float sensitivity = 0;
    int tacho_lables = 1;

    std::atomic<bool> value_type_changed{false};
    std::atomic<bool> restore_mode_changed{false};
    std::atomic<bool> high_pass_changed{false};
    std::atomic<bool> low_pass_changed{false};
    std::atomic<bool> relay1lim_changed{false};
    std::atomic<bool> relay2lim_changed{false};
    std::atomic<bool> relay3lim_changed{false};
    std::atomic<bool> relay1Default_changed{false};
    std::atomic<bool> relay2Default_changed{false};
    std::atomic<bool> relay3Default_changed{false};
    std::atomic<bool> relay_ok_default_changed{false};
    std::atomic<bool> over_time_changed{false};
    std::atomic<bool> start_time_changed{false};
    std::atomic<bool> peak_changed{false};
    std::atomic<bool> rms_changed{false};
    std::atomic<bool> p2p_changed{false};
    std::atomic<bool> gap_changed{false};
    std::atomic<bool> dis_changed{false};
    std::atomic<bool> filter_50_changed{false};
    std::atomic<bool> mediana_value_changed{false};
    std::atomic<bool> tacho_lables_changed{false};
    std::atomic<bool> sensitivity_changed{false};
};

} // namespace WRAPPERS::VARN::data::modules
