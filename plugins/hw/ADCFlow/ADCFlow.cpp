/*
 * Plug-in factory that names its device type and hands out new ADCFlow devices.
 */
#include "ADCFlow.h"

#include "ADCFlow_device.h"

ADCFlow::ADCFlow(QObject* parent)
    : QObject(parent)
{
}

ADCFlow::~ADCFlow() = default;

QString ADCFlow::type() const
{
    return QStringLiteral("ADCFlow");
}

varn::hw::adc* ADCFlow::create_adc(QObject*)
{
    return new ADCFlow_device(nullptr);
}
