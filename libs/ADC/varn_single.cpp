/*
 * Maps the single-unit wrapper onto the ADC base with no unit list, so the cluster counts one
 * unit; run and checkControls forward to read and apply_controls.
 */
#include "ADC/varn_single.h"

namespace WRAPPERS::VARN {

varn_single::varn_single(unsigned short address, data::clusterStateStructure* state, QJsonValue* config,
                         QObject* parent)
    : ::ADC::ADC("single", address, nullptr, state, config, parent)
{
}

varn_single::~varn_single() = default;

bool varn_single::run(std::vector<double>* samples)
{
    return read(samples);
}

void varn_single::checkControls()
{
    apply_controls();
}

} // namespace WRAPPERS::VARN
