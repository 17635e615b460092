/*
 * Gives every tool dock a fresh braced UUID as its object name, adds the tool's type to the saved
 * element after the base class writes the name, and deletes the dock once it is closed.
 */
#include "tools/common/tool_dock.h"

#include <QtCore/QUuid>
#include <QtXml/QDomElement>

tool_dock::tool_dock(QWidget* parent)
    : varn_dock(parent)
{
    setObjectName(QUuid::createUuid().toString(QUuid::WithBraces));
}

void tool_dock::save(QDomElement& root_element)
{
    varn_dock::save(root_element);
    root_element.setAttribute(QStringLiteral("type"), _type);
}

void tool_dock::load(const QDomElement& root_element)
{
    varn_dock::load(root_element);
}

void tool_dock::closeEvent(QCloseEvent*)
{
    // Deferred deletion lets the close event finish before the dock goes; the window's list of
    // tool docks then drops it, as the main window tests check.
    deleteLater();
}
