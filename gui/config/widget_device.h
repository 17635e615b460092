#pragma once

#include "gui/config/widget_node.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include "core/device.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

class QDialog;
class QFormLayout;

namespace varn::gui::config {

struct widget_device_form;
class widget_player;

namespace view {
class settings;
}

// The panel of a device node. A file player shows the player panel; any
// other device shows its settings table and, for an enabled Wi-Fi sensor
// ("k7k302"), the settings form that the sensor's plug-in supplies as JSON:
// option groups, the sensor's dynamic parameters, buttons that call its
// functions, Apply and the first LAN and Wi-Fi configuration. Everything
// goes through the device node's requests and notices; the plug-in answers
// them and owns every time-out.
class widget_device : public widget_node
{
    Q_OBJECT

public:
    explicit widget_device(QWidget* parent);
    ~widget_device() override;

    // Shows a device node; for a sensor, waits in a modal dialog until its
    // form arrives (or the user closes the dialog).
    void set_node(varn::data_model_node* node) override;

public Q_SLOTS:
    void show_response_request_call_function(bool _is_success_call_function);
    void show_response_apply_gui_static_config(bool _is_succsess_apply);
    void create_gui_static_config(int result);
    void create_gui_dynamic_config(QStringList prmtrs_name, QStringList prmtrs);
    void apply_device_settings();
    void first_config();
    void clear_gui_static_config();
    void clear_gui_dynamic_config();
    QDialog* wait_dialog(QString title, QString text);

private:
    void build_form(varn::device* source);
    static void clear_layout(QFormLayout* layout);

    widget_device_form* _form;
    QMap<QString, int> _pages;
    QPointer<varn::device> _device;
    QDialog* _wait_dialog = nullptr;
    // The controls of the settings form by "group|entry".
    QHash<QString, QPointer<QWidget>> _controls;
    view::settings* _settings;
};

} // namespace varn::gui::config
