/*
 * Each mode change goes to the shared cluster state for this port before the base channel records
 * it. The cluster state is never deleted here.
 */
#include "ADCRack_analog_input.h"

#include "ADC/clusterStateStructure.h"

ADCRack_analog_input::ADCRack_analog_input(double rate, QString name, varn::device* node,
                                           WRAPPERS::VARN::data::clusterStateStructure* cluster_state, int port)
    : analog_input(rate, std::move(name), true, true, node)
    , cluster_state(cluster_state)
    , port(port)
{
}

ADCRack_analog_input::~ADCRack_analog_input() = default;

void ADCRack_analog_input::set_mode(bool iepe, bool coupling)
{
    // The library takes coupling before IEPE.
    cluster_state->setPortMode(port, coupling, iepe);
    analog_input::set_mode(iepe, coupling);
}
