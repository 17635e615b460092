/*
 * Base of the hardware pages; by default a page gives an empty JSON value as its configuration.
 */
#include "gui/config/hw_widget.h"

namespace varn::gui::config {

hw_widget::hw_widget(QWidget* parent)
    : QWidget(parent)
{
}

hw_widget::~hw_widget() = default;

QJsonValue hw_widget::config()
{
    return QJsonValue();
}

} // namespace varn::gui::config
