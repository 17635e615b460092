/*
 * Declares the single record that the ADC connections, the state objects and the sim_adc test
 * functions share, reached through get().
 */
#pragma once

#include "ADC/sim_adc.h"

#include <QtCore/QString>

#include <mutex>
#include <vector>

namespace ADC {

// The simulation's shared state: what tests set and what the library
// records. Every member is used under `mutex`.
struct sim_world
{
    struct announcement
    {
        enum kind
        {
            state,
            rate,
            channels,
            info,
        };
        // number carries the rate, the inputs per unit or the state code; flag carries has_pulse
        // for channels; text is used only by info.
        announcement(kind what, int number = 0, bool flag = false, QString text = QString())
            : what(what)
            , number(number)
            , flag(flag)
            , text(std::move(text))
        {
        }
        kind what;
        int number;
        bool flag;
        QString text;
    };

    std::mutex mutex;
    sim_adc_cluster cluster;
    std::vector<announcement> pending;
    bool fail_run = false;
    std::vector<double> hand_out;
    bool has_hand_out = false;
    std::vector<std::string> events;
    std::vector<sim_adc_port_mode_call> port_mode_calls;
    std::vector<sim_adc_control> controls;
    int run_calls = 0;
    int turns = 0;
    WRAPPERS::VARN::data::clusterStateStructure* state = nullptr;

    static sim_world& get();
    // Takes the mutex itself, so it must not be called while the mutex is already held.
    void event(std::string text)
    {
        std::lock_guard lock(mutex);
        events.push_back(std::move(text));
    }
};

} // namespace ADC
