/*
 * Builds the configuration panel as a plain tree view on the model plus three callbacks. `save`
 * nests the model under a new "devices" child, `load` reads the first such child back, and `clear`
 * does nothing.
 */
#include "app/config_panel.h"

#include "core/data_model.h"

#include <QtWidgets/QTreeView>
#include <QtXml/QDomElement>

namespace varn::app {

config_panel make_config_panel(varn::data_model* model, const QString& hw_directory, QWidget* parent)
{
    (void)hw_directory;
    auto* view = new QTreeView(parent);
    view->setObjectName(QStringLiteral("config_tree"));
    view->setModel(model);
    config_panel panel;
    panel.widget = view;
    panel.save = [model](QDomElement& parent_element) {
        QDomElement devices = parent_element.ownerDocument().createElement(QStringLiteral("devices"));
        parent_element.appendChild(devices);
        model->save(devices);
    };
    panel.load = [model](const QDomElement& parent_element) {
        // When there is no "devices" child, `firstChildElement` gives a null element, and that is
        // what the model receives.
        model->load(parent_element.firstChildElement(QStringLiteral("devices")));
    };
    panel.clear = [] {};
    return panel;
}

} // namespace varn::app
