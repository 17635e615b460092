#pragma once

#include <QtCore/QtPlugin>
#include <QtCore/QString>
#include <QtGui/QIcon>

class QWidget;
class tool_dock;

namespace varn {
class data_model;
}

// What a tool plug-in offers the program: its kind, its menu entry and a new
// dock of the tool. The plug-in's instance belongs to Qt's plug-in loader,
// so the interface is never deleted through this type.
class tool_interface
{
public:
    // Key of the tool, also written into the workspace.
    virtual QString type() const = 0;
    // Menu text, translated.
    virtual QString name() const = 0;
    // Sort key of the Tools menu, smaller first.
    virtual double priority() const = 0;
    virtual QIcon icon() const = 0;
    // A new dock of this tool, a child of `parent`.
    virtual tool_dock* create_tool(QWidget* parent, varn::data_model* model) = 0;

protected:
    ~tool_interface() = default;
};

#define VARN_TOOL_IID "zandrel.tool"
Q_DECLARE_INTERFACE(tool_interface, "zandrel.tool_interface/0.0")
