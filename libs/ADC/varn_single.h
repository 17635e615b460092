#pragma once

#include "ADC/ADC.h"

namespace WRAPPERS::VARN {

// The connection to one unit.
class ADC_API varn_single : public ::ADC::ADC
{
    Q_OBJECT

public:
    varn_single(unsigned short address, data::clusterStateStructure* state, QJsonValue* config,
                QObject* parent = nullptr);
    ~varn_single() override;

    // True when `samples` now holds new whole frames, one value per channel
    // each, channels in port order.
    bool run(std::vector<double>* samples);
    // Takes over every setting whose flag is raised and clears the flag.
    void checkControls();
};

} // namespace WRAPPERS::VARN
