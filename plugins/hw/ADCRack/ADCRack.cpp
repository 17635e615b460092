/*
 * Plug-in entry point: it names the device type and makes ADCRack devices without a parent.
 */
#include "ADCRack.h"

#include "ADCRack_device.h"

ADCRack::ADCRack(QObject* parent)
    : QObject(parent)
{
}

ADCRack::~ADCRack() = default;

QString ADCRack::type() const
{
    return QStringLiteral("ADCRack");
}

varn::hw::adc* ADCRack::create_adc(QObject*)
{
    last_device = new ADCRack_device(nullptr);
    return last_device;
}
