#pragma once

#include "gui/gui_export.h"

#include <QtCore/QJsonValue>
#include <QtWidgets/QDialog>

#include <memory>

class QStackedWidget;

namespace varn::hw {
class adc;
}

namespace varn::gui::config {

class hw_widget;
class hw_widget_dac;

// Asks for the parameters of a new acquisition object and makes it: a
// device of a device plug-in (page 0), the software generator (page 1) or
// the computer's sound card (page 2). Each page keeps its values from one
// use to the next. Without being shown it also makes the objects of a
// workspace being loaded, by their saved type.
class VARN_GUI_EXPORT hardware_dialog : public QDialog
{
    Q_OBJECT

public:
    hardware_dialog(QString hardware_directory, QWidget* parent);
    ~hardware_dialog() override;

    using QDialog::exec;
    // Shows the page of `type` modally; 1 on OK, 0 on Cancel.
    int exec(QString type);

    // A new object of `type` from its page's current values, the dialog not
    // shown: "generator", "audio", or a device plug-in's type code, which is
    // selected on the hardware page first. Null for a type no plug-in has.
    hw::adc* create_device(QString type);
    // A new object from the current page.
    hw::adc* create_device();

    QString id();
    double rate();
    QJsonValue config();
    // "generator", "audio", or the hardware page's selected type.
    QString type();

private:
    int get_widget_idex(QString type);
    hw_widget* page(int index) const;

    QStackedWidget* _stacked_widget;
    hw_widget_dac* _hardware;
};

} // namespace varn::gui::config
