#pragma once

#include "hw/hardware_interface.h"

#include <QtCore/QObject>

class ADCRack_device;

// Entry point of the networked ADC plug-in: devices of type "ADCRack".
class ADCRack : public QObject, public varn::hardware_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.hardware" FILE "ADCRack.json")
    Q_INTERFACES(varn::hardware_interface)

public:
    explicit ADCRack(QObject* parent = nullptr);
    ~ADCRack() override;

    QString type() const override;
    // The device has no parent whatever is given: the caller owns it.
    varn::hw::adc* create_adc(QObject* parent) override;

private:
    // The latest device made; never read again, never deleted here.
    ADCRack_device* last_device = nullptr;
};
