/*
 * Implements the test controls over the single sim_world, each one holding its mutex through
 * locked for the whole step. Announcements are only queued here; a running connection applies them
 * at its next turn. The readers return copies of the recorded lists, so a test can inspect them
 * while the library keeps recording.
 */
#include "ADC/sim_adc.h"

#include "ADC/clusterStateStructure.h"
#include "ADC/sim_world.h"

using ADC::sim_world;

sim_world& sim_world::get()
{
    // A function-local static, so connections, state objects and tests share one instance, created
    // on first use.
    static sim_world world;
    return world;
}

namespace {

template <class F>
auto locked(F&& f)
{
    auto& w = sim_world::get();
    std::lock_guard lock(w.mutex);
    return f(w);
}

void announce(sim_world::announcement a)
{
    locked([&](sim_world& w) { w.pending.push_back(std::move(a)); });
}

} // namespace

// The state pointer is left alone, as it follows the life of a state object.
void sim_adc_reset()
{
    locked([](sim_world& w) {
        w.cluster = sim_adc_cluster{};
        w.pending.clear();
        w.fail_run = false;
        w.hand_out.clear();
        w.has_hand_out = false;
        w.events.clear();
        w.port_mode_calls.clear();
        w.controls.clear();
        w.run_calls = 0;
        w.turns = 0;
    });
}

void sim_adc_set_cluster(const sim_adc_cluster& cluster)
{
    locked([&](sim_world& w) { w.cluster = cluster; });
}

void sim_adc_announce_state(int state)
{
    announce({sim_world::announcement::state, state});
}

void sim_adc_announce_rate(int rate)
{
    announce({sim_world::announcement::rate, rate});
}

void sim_adc_announce_channels(int inputs_per_unit, bool has_pulse)
{
    announce({sim_world::announcement::channels, inputs_per_unit, has_pulse});
}

void sim_adc_announce_info(const QString& info)
{
    announce({sim_world::announcement::info, 0, false, info});
}

bool sim_adc_announcements_taken()
{
    return locked([](sim_world& w) {
        // False while any announcement waits in the queue, or while a live state object still has
        // one of its five flags raised.
        if (!w.pending.empty())
            return false;
        const auto* s = w.state;
        return !s || !(s->state_changed.load() || s->rate_changed.load() || s->name_changed.load() ||
                       s->count_changed.load() || s->info_changed.load());
    });
}

void sim_adc_fail_run(bool fail)
{
    locked([&](sim_world& w) { w.fail_run = fail; });
}

void sim_adc_hand_out(const std::vector<double>& values)
{
    locked([&](sim_world& w) {
        w.hand_out = values;
        w.has_hand_out = true;
    });
}

double sim_adc_value(int unit, int input, std::uint64_t frame)
{
    // E.g. unit 1, input 2, frame 500 gives 2000 + 2 + 0.0005 = 2002.0005, so a value shows where
    // and when it was read.
    return (unit + 1) * 1000.0 + input + double(frame) * 1e-6;
}

std::vector<std::string> sim_adc_events()
{
    return locked([](sim_world& w) { return w.events; });
}

std::vector<sim_adc_port_mode_call> sim_adc_port_mode_calls()
{
    return locked([](sim_world& w) { return w.port_mode_calls; });
}

std::vector<sim_adc_control> sim_adc_controls()
{
    return locked([](sim_world& w) { return w.controls; });
}

int sim_adc_run_calls()
{
    return locked([](sim_world& w) { return w.run_calls; });
}

int sim_adc_turns()
{
    return locked([](sim_world& w) { return w.turns; });
}

WRAPPERS::VARN::data::clusterStateStructure* sim_adc_state()
{
    return locked([](sim_world& w) { return w.state; });
}
