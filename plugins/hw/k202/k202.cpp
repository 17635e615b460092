/*
 * Plug-in entry for type "k202": each create_adc call makes a new device_k202 under the given
 * parent.
 */
#include "k202.h"

#include "device_k202.h"

k202::k202(QObject* parent)
    : QObject(parent)
{
}

k202::~k202() = default;

QString k202::type() const
{
    return QStringLiteral("k202");
}

varn::hw::adc* k202::create_adc(QObject* parent)
{
    return new device_k202(parent);
}
