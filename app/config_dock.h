#pragma once

#include "app/config_panel.h"

#include "tools/common/varn_dock.h"

// The dock of the configuration tree panel, named "config" in the saved
// window layout; its share of the workspace is the panel's.
class config_dock : public varn_dock
{
    Q_OBJECT

public:
    config_dock(QWidget* parent, varn::data_model* model);

    void save(QDomElement& root_element) override;
    void load(const QDomElement& root_element) override;
    // Removes every device the panel created.
    void clear();

private:
    varn::app::config_panel _panel;
};
