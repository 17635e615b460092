#pragma once

#include <QtCore/QString>

#include <functional>

class QDomElement;
class QWidget;

namespace varn {
class data_model;
}

namespace varn::app {

// The configuration tree panel as the configuration dock uses it: the
// widget it shows and the panel's share of the workspace.
struct config_panel
{
    QWidget* widget = nullptr;
    std::function<void(QDomElement&)> save;
    std::function<void(const QDomElement&)> load;
    std::function<void()> clear;
};

// The panel on `model`, building its device registry on `hw_directory`,
// a child of `parent`.
config_panel make_config_panel(varn::data_model* model, const QString& hw_directory, QWidget* parent);

} // namespace varn::app
