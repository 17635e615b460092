#pragma once

#include "gui/gui_export.h"

#include <QtCore/QJsonValue>
#include <QtWidgets/QWidget>

namespace varn::hw {
class adc;
}

namespace varn::gui::config {

// A page of the hardware dialog: asks for what one kind of acquisition
// object needs and makes the object.
class VARN_GUI_EXPORT hw_widget : public QWidget
{
    Q_OBJECT

public:
    explicit hw_widget(QWidget* parent);
    ~hw_widget() override;

    // A new acquisition object without parent, owned by the caller; null
    // when the page has nothing to make one from.
    virtual hw::adc* create_device() = 0;
    virtual QString id() = 0;
    virtual double rate() = 0;
    // What the object is given before it starts.
    virtual QJsonValue config();
};

} // namespace varn::gui::config
