/*
 * Creates the host's state object and registers it in sim_world as the newest one, seeding module
 * presence and the measurement modes from the cluster configured at that moment. The destructor
 * unregisters it only if no newer object has replaced it, and setPortMode just records the call
 * for tests, leaving port_modes as the connection announced them.
 */
#include "ADC/clusterStateStructure.h"

#include "ADC/sim_world.h"

namespace WRAPPERS::VARN::data {

clusterStateStructure::clusterStateStructure(QObject* parent)
    : QObject(parent)
{
    // The public pointer aims at the private list that the connection fills on each channel
    // announcement.
    port_modes = &_port_modes;
    auto& w = ::ADC::sim_world::get();
    std::lock_guard lock(w.mutex);
    // Which modules the cluster has is known before it is connected.
    modules::clusterStateStructure_vibro::present = w.cluster.vibro_present;
    modules::clusterStateStructure_dac::present = w.cluster.dac_present;
    value_type_items = w.cluster.value_type_items;
    w.state = this;
}

clusterStateStructure::~clusterStateStructure()
{
    auto& w = ::ADC::sim_world::get();
    std::lock_guard lock(w.mutex);
    if (w.state == this)
        w.state = nullptr;
}

void clusterStateStructure::setPortMode(int port, bool coupling, bool iepe)
{
    auto& w = ::ADC::sim_world::get();
    std::lock_guard lock(w.mutex);
    w.port_mode_calls.push_back({port, coupling, iepe});
}

QString clusterStateStructure::getName() const
{
    return _name;
}

QString clusterStateStructure::getClusterInfo() const
{
    return _info;
}

} // namespace WRAPPERS::VARN::data
