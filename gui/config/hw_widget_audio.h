#pragma once

#include "gui/config/audio_device_description.h"
#include "gui/config/hw_widget.h"

#include <functional>
#include <memory>

namespace varn::gui::config {

struct hw_widget_form;

// The page of the computer's sound card: an audio device, and the sampling
// rate, channel count and sample format that device offers.
class VARN_GUI_EXPORT hw_widget_audio : public hw_widget
{
    Q_OBJECT

public:
    using device_list = std::function<QList<audio_device_description>()>;

    explicit hw_widget_audio(QWidget* parent);
    ~hw_widget_audio() override;

    // Where new pages take their devices from (the system's by default; an
    // empty function restores that); returns the one it replaces.
    static device_list set_device_list(device_list list);

    // Null when there is no device, channel count or format to start with.
    hw::adc* create_device() override;
    // The selected device's identifier.
    QString id() override;
    double rate() override;

public Q_SLOTS:
    void device_changed(int index);

private:
    std::unique_ptr<hw_widget_form> _form;
    QList<audio_device_description> _devices;
};

} // namespace varn::gui::config
