#pragma once

#include "gui/gui_export.h"

#include "core/device.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace varn::gui::config {

// The file-player panel that the device panel shows for a player device.
// For now it only keeps the player device it is attached to; the playback
// controls come with the player views.
class VARN_GUI_EXPORT widget_player : public QWidget
{
    Q_OBJECT

public:
    explicit widget_player(QWidget* parent = nullptr);
    ~widget_player() override;

    // Attaches the panel to a player device; the device attached already
    // changes nothing, null detaches. A device that announces its deletion
    // is dropped.
    void set_device(varn::device* device);
    varn::device* device() const { return _device; }

private:
    QPointer<varn::device> _device;
};

} // namespace varn::gui::config
