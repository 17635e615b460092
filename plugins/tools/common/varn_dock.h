#pragma once

#include "gui/dock.h"

class QDomElement;

// A dock that keeps its object name in the workspace, so the main window's
// saved layout finds it again.
class varn_dock : public varn::gui::dock
{
    Q_OBJECT

public:
    explicit varn_dock(QWidget* parent);

public Q_SLOTS:
    // Writes the attribute "name" (the object name).
    virtual void save(QDomElement& root_element);
    // Takes the object name from "name", keeping the current one when the
    // attribute is missing.
    virtual void load(const QDomElement& root_element);
};
