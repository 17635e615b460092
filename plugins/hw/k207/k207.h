#pragma once

#include "hw/hardware_interface.h"

#include <QtCore/QObject>

// Entry point of the audio-interface ADC plug-in: devices of type "k207".
// The serial-port ADC plug-in has a class of this name too; the two
// libraries keep their symbols hidden, so neither binds to the other's.
class k207 : public QObject, public varn::hardware_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.hardware" FILE "k207.json")
    Q_INTERFACES(varn::hardware_interface)

public:
    explicit k207(QObject* parent = nullptr);
    ~k207() override;

    QString type() const override;
    varn::hw::adc* create_adc(QObject* parent) override;
};
