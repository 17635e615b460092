#pragma once

#include "hw/analog_input.h"

namespace WRAPPERS::VARN::data {
class clusterStateStructure;
}

// One port of a unit. Every IEPE and coupling choice made through `set_mode`
// is handed to the cluster before the channel takes it.
class ADCRack_analog_input : public varn::hw::analog_input
{
public:
    ADCRack_analog_input(double rate, QString name, varn::device* node,
                         WRAPPERS::VARN::data::clusterStateStructure* cluster_state, int port);
    ~ADCRack_analog_input() override;

    void set_mode(bool iepe, bool coupling) override;

private:
    WRAPPERS::VARN::data::clusterStateStructure* cluster_state;
    int port;
};
