#pragma once

#include "gui/config/hw_widget.h"

#include <memory>

namespace varn::hw {
class hw;
}

namespace varn::gui::config {

struct hw_widget_form;

// The page of the device plug-ins: a type from the page's own registry of
// the hardware folder, an ID and a sampling rate.
class VARN_GUI_EXPORT hw_widget_dac : public hw_widget
{
    Q_OBJECT

public:
    hw_widget_dac(QString hardware_directory, QWidget* parent);
    ~hw_widget_dac() override;

    hw::adc* create_device() override;
    QString id() override;
    double rate() override;

    // The selected type code; empty with no plug-in.
    QString type() const;
    // Selects `type` when it is listed; false (selection kept) otherwise.
    bool select_type(const QString& type);
    // Whether the registry holds a plug-in of `type`.
    bool has_type(const QString& type) const;

private:
    std::unique_ptr<hw_widget_form> _form;
    std::unique_ptr<hw::hw> _registry;
};

} // namespace varn::gui::config
