/*
 * Wraps the configuration widget, built on the model and the hardware default directory, in a
 * dock. `save` and `load` first handle the dock's own part, then the panel's, under the same
 * element.
 */
#include "app/config_dock.h"

#include "gui/config/widget.h"
#include "hw/hw.h"

#include <QtXml/QDomElement>

config_dock::config_dock(QWidget* parent, varn::data_model* model)
    : varn_dock(parent)
    , _panel(new varn::gui::config::widget(model, varn::hw::hw::default_directory(), this))
{
    setObjectName(QStringLiteral("config"));
    set_title(tr("Configuration"));
    setWidget(_panel);
}

void config_dock::save(QDomElement& root_element)
{
    varn_dock::save(root_element);
    _panel->save(root_element);
}

void config_dock::load(const QDomElement& root_element)
{
    varn_dock::load(root_element);
    _panel->load(root_element);
}
