#pragma once

// For tests only: sets up the simulated cluster behind the ADC library,
// makes it announce changes and shows what was asked of it. Tests link the
// same library that the plug-in loads, so both see one simulation.

#include "ADC/adc_export.h"
#include "ADC/port_mode.h"

#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <string>
#include <vector>

namespace WRAPPERS::VARN::data {
class clusterStateStructure;
}

struct sim_adc_cluster
{
    QString name = QStringLiteral("sim rack");
    int rate = 1000;
    int inputs_per_unit = 4;
    bool has_pulse = true;
    // By port; ports past the list have both off.
    QList<WRAPPERS::VARN::data::port_mode> port_modes;
    QString info = QStringLiteral("sim rack: all units online");
    // State 2 is announced at start, so samples flow at once.
    bool stream = true;
    // Taken by state objects made from now on.
    bool vibro_present = false;
    bool dac_present = false;
    QJsonArray value_type_items;
};

struct sim_adc_port_mode_call
{
    int port;
    bool coupling;
    bool iepe;
};

// A setting the library took over in checkControls.
struct sim_adc_control
{
    std::string name;
    double value;
    bool on_wrapper_thread;
};

// Everything back as at load: the default cluster, nothing pending, nothing
// recorded.
ADC_API void sim_adc_reset();
// The cluster that the next start announces.
ADC_API void sim_adc_set_cluster(const sim_adc_cluster& cluster);

// Announcements, made by the running wrapper on its own thread at its next
// turn.
ADC_API void sim_adc_announce_state(int state);
ADC_API void sim_adc_announce_rate(int rate);
// The channel set again: units × (inputs + pulse) channels.
ADC_API void sim_adc_announce_channels(int inputs_per_unit, bool has_pulse);
ADC_API void sim_adc_announce_info(const QString& info);
// True when every announcement has been made and the host has cleared its
// flag.
ADC_API bool sim_adc_announcements_taken();

// Every later run fails (returns false, nothing read) until cleared.
ADC_API void sim_adc_fail_run(bool fail);
// The next run that would succeed returns exactly these values.
ADC_API void sim_adc_hand_out(const std::vector<double>& values);
// What the cluster reads on input `input` of the unit at position `unit`
// (0 first) at frame `frame` (frames count from the first one read after
// start; the pulse input is input inputs_per_unit).
ADC_API double sim_adc_value(int unit, int input, std::uint64_t frame);

// The wrappers' lives: "single <address>", "master <address> <units,...>",
// "address <text>", "start", "stop", "destroySlaves", "deleted".
ADC_API std::vector<std::string> sim_adc_events();
ADC_API std::vector<sim_adc_port_mode_call> sim_adc_port_mode_calls();
ADC_API std::vector<sim_adc_control> sim_adc_controls();
ADC_API int sim_adc_run_calls();
// Turns of the running wrapper (each processing of its thread's events).
ADC_API int sim_adc_turns();
// The newest live state object, null when there is none.
ADC_API WRAPPERS::VARN::data::clusterStateStructure* sim_adc_state();
