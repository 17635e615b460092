#pragma once

#include "ADC/adc_export.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <vector>

class QJsonValue;

namespace WRAPPERS::VARN::data {
class clusterStateStructure;
}

namespace ADC {

// A connection to a unit or a cluster of units. It lives on the thread that
// made it and works only while that thread's events are processed: after
// `start` the cluster announces itself through the state object, samples
// are read with the wrappers' `run` and the host's settings are taken over
// with their `checkControls`.
class ADC_API ADC : public QObject
{
    Q_OBJECT

public:
    ~ADC() override;

    // Connect to this address instead of the numeric one.
    void setConnectionAddress(QString address);
    void start();
    void stop();

protected:
    // `addresses` null: one unit; else the cluster's units in order.
    ADC(const char* kind, unsigned short address, const QList<QString>* addresses,
        WRAPPERS::VARN::data::clusterStateStructure* state, QJsonValue* config, QObject* parent);

    bool read(std::vector<double>* samples);
    void apply_controls();

private:
    struct simulation;

    void take_announcements();
    int units() const;

    std::unique_ptr<simulation> _sim;
};

} // namespace ADC
