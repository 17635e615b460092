#pragma once

#include "hw/hardware_interface.h"

#include <QtCore/QObject>

// Entry point of the ADC streamer plug-in: devices of type "ADCFlow".
class ADCFlow : public QObject, public varn::hardware_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.hardware" FILE "ADCFlow.json")
    Q_INTERFACES(varn::hardware_interface)

public:
    explicit ADCFlow(QObject* parent = nullptr);
    ~ADCFlow() override;

    QString type() const override;
    // The device has no parent whatever is given: the caller owns it.
    varn::hw::adc* create_adc(QObject* parent) override;
};
