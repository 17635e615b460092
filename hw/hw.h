#pragma once

#include "hw/hw_export.h"

#include <QtCore/QMultiMap>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace varn::hw {

class adc;

// Registry of the device plug-ins of one directory, keyed by device type
// code. Filled once in the constructor.
class VARN_HW_EXPORT hw : public QObject
{
public:
    // The IID of a device plug-in's metadata.
    static constexpr const char* plugin_iid = "zandrel.hardware";

    hw(QString directory, QObject* parent);
    ~hw() override;

    // The folder "hw" beside the program: plug-ins are never taken from the
    // working directory.
    static QString default_directory();

    QList<QString> adcs() const;
    adc* create_adc(const QString& type, QObject* parent);

private:
    QMultiMap<QString, QObject*> _plugins;
};

} // namespace varn::hw
