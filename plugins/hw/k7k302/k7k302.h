#pragma once

#include "hw/hardware_interface.h"

#include <QtCore/QObject>

// Entry point of the Wi-Fi vibration sensor plug-in: devices of type
// "k7k302". Its metadata carries the sensor's settings form too.
class k7k302 : public QObject, public varn::hardware_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.hardware" FILE "k7k302.json")
    Q_INTERFACES(varn::hardware_interface)

public:
    explicit k7k302(QObject* parent = nullptr);
    ~k7k302() override;

    QString type() const override;
    varn::hw::adc* create_adc(QObject* parent) override;
};
