#pragma once

#include "hw/hardware_interface.h"

#include <QtCore/QObject>

// Entry point of the USB oscilloscope plug-in: devices of type "usb_scope",
// with an input ("adc") and a signal generator ("dac").
class pico : public QObject, public varn::hardware_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.hardware" FILE "pico.json")
    Q_INTERFACES(varn::hardware_interface)

public:
    explicit pico(QObject* parent = nullptr);
    ~pico() override;

    QString type() const override;
    varn::hw::adc* create_adc(QObject* parent) override;
};
