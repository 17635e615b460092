// Claims to be a device plug-in but does not implement the interface.
#include <QtCore/QObject>
#include <QtCore/QtPlugin>

class test_no_interface_plugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.hardware" FILE "device_plugin.json")
};

#include "no_interface_plugin.moc"
