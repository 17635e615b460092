/*
 * Keeps a dock's object name in its workspace element's "name" attribute, so a saved window layout
 * can find the same dock again.
 */
#include "tools/common/varn_dock.h"

#include <QtXml/QDomElement>

varn_dock::varn_dock(QWidget* parent)
    : varn::gui::dock(parent)
{
}

void varn_dock::save(QDomElement& root_element)
{
    root_element.setAttribute(QStringLiteral("name"), objectName());
}

void varn_dock::load(const QDomElement& root_element)
{
    setObjectName(root_element.attribute(QStringLiteral("name"), objectName()));
}
