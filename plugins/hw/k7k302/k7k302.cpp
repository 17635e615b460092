/*
 * Plug-in entry point: reports the device type "k7k302" and makes a device_k7k302 owned by the
 * given parent.
 */
#include "k7k302.h"

#include "device_k7k302.h"

k7k302::k7k302(QObject* parent)
    : QObject(parent)
{
}

k7k302::~k7k302() = default;

QString k7k302::type() const
{
    return QStringLiteral("k7k302");
}

varn::hw::adc* k7k302::create_adc(QObject* parent)
{
    return new device_k7k302(parent);
}
