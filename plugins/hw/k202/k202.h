#pragma once

#include "hw/hardware_interface.h"

#include <QtCore/QObject>

// Entry point of the 16-bit ADLINK module plug-in: devices of type "k202".
class k202 : public QObject, public varn::hardware_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.hardware" FILE "k202.json")
    Q_INTERFACES(varn::hardware_interface)

public:
    explicit k202(QObject* parent = nullptr);
    ~k202() override;

    QString type() const override;
    varn::hw::adc* create_adc(QObject* parent) override;
};
