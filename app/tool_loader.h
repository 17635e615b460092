#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

class tool_interface;

namespace varn::app {

// The tool plug-ins of `folder`: every library file ("*.so") that loads as a
// Qt plug-in whose instance is a tool, sorted by priority, smaller first;
// equal priorities keep the folder's listing order. Other files are
// skipped. The instances belong to Qt's plug-in loader.
QList<tool_interface*> load_tools(const QString& folder);

} // namespace varn::app
