#pragma once

#include <QtWidgets/QWidget>

namespace varn {
class data_model_node;
}

namespace varn::gui::config {

// A panel beside the configuration tree that shows the node selected there.
class widget_node : public QWidget
{
    Q_OBJECT

public:
    explicit widget_node(QWidget* parent);
    ~widget_node() override;

    virtual void set_node(varn::data_model_node* node) = 0;
};

} // namespace varn::gui::config
