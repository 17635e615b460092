#pragma once

#include "ADC/ADC.h"

#include <QtCore/QList>

namespace WRAPPERS::VARN {

// The connection to a cluster: unit after unit in the order of `addresses`
// (kept by pointer), each with its analog inputs and then its pulse input.
class ADC_API varn_master : public ::ADC::ADC
{
    Q_OBJECT

public:
    varn_master(unsigned short address, QList<QString>* addresses, data::clusterStateStructure* state,
                QJsonValue* config, QObject* parent = nullptr);
    ~varn_master() override;

    bool run(std::vector<double>* samples);
    void checkControls();
    // Releases the per-unit connections; call after `stop`, before deleting.
    void destroySlaves();
};

} // namespace WRAPPERS::VARN
