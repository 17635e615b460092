/*
 * Keeps the player device the panel is attached to and moves its connection when the device
 * changes.
 */
#include "gui/config/widget_player.h"

#include "core/device.h"

namespace varn::gui::config {

widget_player::widget_player(QWidget* parent)
    : QWidget(parent)
{
}

widget_player::~widget_player() = default;

void widget_player::set_device(varn::device* device)
{
    if (device == _device)
        return;
    // Drops every connection from the old device to this panel, including its deletion handler.
    if (_device)
        disconnect(_device, nullptr, this, nullptr);
    _device = device;
    if (device)
        connect(device, &varn::device::deleting, this, [this] { set_device(nullptr); });
}

} // namespace varn::gui::config
