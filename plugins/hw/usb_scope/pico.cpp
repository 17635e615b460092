/*
 * Plug-in entry object that reports the "usb_scope" type and makes a new device_pico, a child of
 * the given parent, for each input device requested.
 */
#include "pico.h"

#include "device_pico.h"

pico::pico(QObject* parent)
    : QObject(parent)
{
}

pico::~pico() = default;

QString pico::type() const
{
    return QStringLiteral("usb_scope");
}

varn::hw::adc* pico::create_adc(QObject* parent)
{
    return new device_pico(parent);
}
