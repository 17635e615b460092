/*
 * Plug-in entry: reports type "k207" and makes a new device_k207 per create_adc call.
 */
#include "k207.h"

#include "device_k207.h"

k207::k207(QObject* parent)
    : QObject(parent)
{
}

k207::~k207() = default;

QString k207::type() const
{
    return QStringLiteral("k207");
}

varn::hw::adc* k207::create_adc(QObject* parent)
{
    return new device_k207(parent);
}
