// A device plug-in whose plug-in class carries the serial ADC's class name,
// as the audio-interface ADC's does. Loaded beside it, each library must run
// its own code.
#include "hw/generator.h"
#include "hw/hardware_interface.h"

#include <QtCore/QtPlugin>

class device_k207_twin : public varn::hw::generator
{
    Q_OBJECT

public:
    using generator::generator;
    // The acquisition thread calls virtual functions of this object: it
    // is stopped here, before this class's part of the object goes.
    ~device_k207_twin() override { stop(); }
    QString type() const override { return QStringLiteral("k207-twin"); }
};

class k207 : public QObject, public varn::hardware_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.hardware" FILE "k207_twin.json")
    Q_INTERFACES(varn::hardware_interface)

public:
    QString type() const override { return QStringLiteral("k207-twin"); }
    varn::hw::adc* create_adc(QObject* parent) override { return new device_k207_twin(parent); }
};

#include "k207_twin.moc"
