// A device plug-in as the hardware families ship them: its device is the
// software generator under another type code.
#include "hw/generator.h"
#include "hw/hardware_interface.h"

#include <QtCore/QtPlugin>

namespace {

class test_device : public varn::hw::generator
{
public:
    using generator::generator;
    // The acquisition thread calls virtual functions of this object: it
    // is stopped here, before this class's part of the object goes.
    ~test_device() override { stop(); }
    QString type() const override { return QStringLiteral(VARN_TEST_TYPE); }
};

} // namespace

class test_device_plugin : public QObject, public varn::hardware_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.hardware" FILE "device_plugin.json")
    Q_INTERFACES(varn::hardware_interface)

public:
    QString type() const override { return QStringLiteral(VARN_TEST_TYPE); }
    varn::hw::adc* create_adc(QObject* parent) override { return new test_device(parent); }
};

#include "device_plugin.moc"
