#pragma once

#include "hw/hardware_interface.h"

#include <QtCore/QObject>

// Entry point of the USB-2405 plug-in: devices of type "k201".
class k201 : public QObject, public varn::hardware_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.hardware" FILE "k201.json")
    Q_INTERFACES(varn::hardware_interface)

public:
    explicit k201(QObject* parent = nullptr);
    ~k201() override;

    QString type() const override;
    varn::hw::adc* create_adc(QObject* parent) override;
};
