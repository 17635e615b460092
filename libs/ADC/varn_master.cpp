/*
 * Maps the cluster wrapper onto the ADC base: construction passes kind "master" and the unit list,
 * so the first event names the units; run and checkControls forward to read and apply_controls,
 * and destroySlaves only records its event.
 */
#include "ADC/varn_master.h"

#include "ADC/sim_world.h"

namespace WRAPPERS::VARN {

varn_master::varn_master(unsigned short address, QList<QString>* addresses, data::clusterStateStructure* state,
                         QJsonValue* config, QObject* parent)
    : ::ADC::ADC("master", address, addresses, state, config, parent)
{
}

varn_master::~varn_master() = default;

bool varn_master::run(std::vector<double>* samples)
{
    return read(samples);
}

void varn_master::checkControls()
{
    apply_controls();
}

void varn_master::destroySlaves()
{
    ::ADC::sim_world::get().event("destroySlaves");
}

} // namespace WRAPPERS::VARN
