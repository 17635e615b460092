// A plug-in of another kind put into the device folder.
#include <QtCore/QObject>
#include <QtCore/QtPlugin>

class test_tool_plugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.tool")
};

#include "tool_plugin.moc"
