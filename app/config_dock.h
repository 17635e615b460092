#pragma once

#include "tools/common/varn_dock.h"

namespace varn {
class data_model;
}
namespace varn::gui::config {
class widget;
}

// The dock of the configuration tree panel, named "config" in the saved
// window layout; its share of the workspace is the panel's.
class config_dock : public varn_dock
{
    Q_OBJECT

public:
    config_dock(QWidget* parent, varn::data_model* model);

    void save(QDomElement& root_element) override;
    void load(const QDomElement& root_element) override;

    varn::gui::config::widget* panel() const { return _panel; }

private:
    varn::gui::config::widget* _panel;
};
