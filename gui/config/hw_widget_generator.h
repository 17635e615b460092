#pragma once

#include "gui/config/hw_widget.h"

#include <memory>

namespace varn::gui::config {

struct hw_widget_form;

// The page of the software generator: ID, sampling rate, channel count.
class VARN_GUI_EXPORT hw_widget_generator : public hw_widget
{
    Q_OBJECT

public:
    explicit hw_widget_generator(QWidget* parent);
    ~hw_widget_generator() override;

    hw::adc* create_device() override;
    QString id() override;
    double rate() override;
    // {"channels": the channel count}.
    QJsonValue config() override;

private:
    std::unique_ptr<hw_widget_form> _form;
};

} // namespace varn::gui::config
