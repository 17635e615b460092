#pragma once

#include "ADC/adc_export.h"
#include "ADC/clusterStateStructure_dac.h"
#include "ADC/clusterStateStructure_vibro.h"
#include "ADC/port_mode.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>

namespace ADC {
class ADC;
}

namespace WRAPPERS::VARN::data {

// What a cluster and its host share. The library announces the cluster's
// name, rate, channel set, state and description: it stores the value(s)
// and then raises the matching flag (release); the host clears the flag
// (acquire) and then reads. The module settings travel the other way.
class ADC_API clusterStateStructure : public QObject,
                                      public modules::clusterStateStructure_vibro,
                                      public modules::clusterStateStructure_dac
{
    Q_OBJECT

public:
    explicit clusterStateStructure(QObject* parent = nullptr);
    ~clusterStateStructure() override;

    std::atomic<bool> state_changed{false};
    std::atomic<bool> rate_changed{false};
    std::atomic<bool> name_changed{false};
    // The channel set is (again) established: count_ai, inputs_per_unit,
    // has_pulse and port_modes are valid.
    std::atomic<bool> count_changed{false};
    std::atomic<bool> info_changed{false};

    // Analog inputs of one unit, its pulse input not counted.
    int inputs_per_unit = 0;
    // The cluster's state as a device status: 2 while samples flow.
    int state = 0;
    // Channels of the whole cluster, pulse inputs included.
    int count_ai = 0;
    // Samples per second per channel.
    int rate = 0;
    // Every unit has one pulse input after its analog inputs.
    bool has_pulse = false;
    // One entry per port, in port order.
    QList<port_mode>* port_modes = nullptr;

    // Records the mode for the library to apply to that port.
    void setPortMode(int port, bool coupling, bool iepe);
    QString getName() const;
    QString getClusterInfo() const;

private:
    friend class ::ADC::ADC;

    QList<port_mode> _port_modes;
    QString _name;
    QString _info;
};

} // namespace WRAPPERS::VARN::data
