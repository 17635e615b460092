#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

namespace varn {

namespace hw {
class adc;
}

// What a device plug-in's root object implements: the type code of its
// devices and a factory for its acquisition objects.
class hardware_interface
{
public:
    virtual ~hardware_interface() = default;
    virtual QString type() const = 0;
    // A new acquisition object of the plug-in's family; the caller owns it.
    virtual hw::adc* create_adc(QObject* parent) { return nullptr; }
};

} // namespace varn

#define VARN_HARDWARE_INTERFACE_IID "zandrel.hardware_interface/0.0"
Q_DECLARE_INTERFACE(varn::hardware_interface, VARN_HARDWARE_INTERFACE_IID)
