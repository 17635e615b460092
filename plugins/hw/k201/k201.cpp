/*
 * Plug-in entry for type "k201": each create_adc call makes a new device_k201 under the given
 * parent.
 */
#include "k201.h"

#include "device_k201.h"

k201::k201(QObject* parent)
    : QObject(parent)
{
}

k201::~k201() = default;

QString k201::type() const
{
    return QStringLiteral("k201");
}

varn::hw::adc* k201::create_adc(QObject* parent)
{
    return new device_k201(parent);
}
