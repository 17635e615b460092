/*
 * Only the constructor and destructor of the abstract node panel; each subclass supplies
 * `set_node`.
 */
#include "gui/config/widget_node.h"

namespace varn::gui::config {

widget_node::widget_node(QWidget* parent)
    : QWidget(parent)
{
}

widget_node::~widget_node() = default;

} // namespace varn::gui::config
