/*
 * Shows a device beside the configuration tree. A player device gets the player page. Any other
 * device gets the settings table, and an enabled device of sensor_type also gets a form built from
 * the JSON that it sends back when asked. That form's values are written back into the device's
 * JSON and emitted on apply. Its action buttons ask the device to call a function. The device's
 * answers to apply and call requests appear in message boxes. While the static form is requested,
 * a modal wait dialog runs until the first answer arrives or the device is deleted.
 */
#include "gui/config/widget_device.h"

#include "gui/config/lan_config_dialog.h"
#include "gui/config/view/settings.h"
#include "gui/config/widget_device_form.h"
#include "gui/config/widget_player.h"
#include "gui/modal.h"

#include "core/device.h"
#include "core/logger.h"
#include "core/node_registry.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace varn::gui::config {

namespace {

const QString tag = QStringLiteral("gui config");
const QString box_title = QStringLiteral("test_varn");
// Both the key of the player page in _pages and the device type that selects that page.
const QString player_page = QStringLiteral("player");
// Compared with the lower-cased device type, so a device type matches in any letter case.
const QString sensor_type = QStringLiteral("k7k302");

const QString k_config_gui = QStringLiteral("config_gui");
const QString k_options = QStringLiteral("options");
const QString k_buttons = QStringLiteral("buttons");
const QString k_name = QStringLiteral("name");
const QString k_values = QStringLiteral("values");
const QString k_value = QStringLiteral("value");
const QString k_function = QStringLiteral("function");

// Texts of the form read as strings: anything else reads as "".
QString text(const QJsonObject& o, const QString& key)
{
    return o.value(key).toString();
}

// A group "Net" and an entry "Port" give "Net|Port", used as both the control's object name and
// its key in _controls.
QString control_key(const QString& group, const QString& entry)
{
    return group + QLatin1Char('|') + entry;
}

// The grid is created with the box and retrieved later through grid_of.
QGroupBox* group_box(const QString& title)
{
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    grid->setAlignment(Qt::AlignHCenter);
    return box;
}

QGridLayout* grid_of(QGroupBox* box)
{
    // The cast holds only for boxes made by group_box.
    return static_cast<QGridLayout*>(box->layout());
}

QLineEdit* line_edit(const QJsonObject& entry, const QString& key)
{
    auto* edit = new QLineEdit();
    const QString pattern = text(entry, QStringLiteral("regexp"));
    // An empty or missing pattern sets no validator; the validator belongs to the edit.
    if (!pattern.isEmpty()) {
        const QRegularExpression expression(pattern);
        if (expression.isValid()) {
            edit->setValidator(new QRegularExpressionValidator(expression, edit));
        } else {
            // The form comes from the sensor: a field nobody could type into
            // helps nobody, so it takes any text.
            logger::warning(tag, QStringLiteral("\"%1\": the expression \"%2\" is not valid (%3); any text is accepted")
                                     .arg(key, pattern, expression.errorString()));
        }
    }
    edit->setText(text(entry, k_value));
    return edit;
}

// The device's answer to a request, in a box without parent.
void show_answer(bool ok, const QString& success, const QString& failure)
{
    modal::message(ok ? QMessageBox::Information : QMessageBox::Critical, nullptr, box_title, ok ? success : failure,
                   QMessageBox::Ok);
}

QComboBox* combo_box(const QJsonObject& entry)
{
    auto* box = new QComboBox();
    // KeepEmptyParts keeps empty items, so "a,,b" gives three items, one of them empty, and a
    // missing list gives one empty item.
    box->addItems(text(entry, QStringLiteral("value_list")).split(QLatin1Char(','), Qt::KeepEmptyParts));
    box->setCurrentText(text(entry, k_value));
    return box;
}

// The "value" of every entry that has a control, from that control; every
// other part of the group as it was.
QJsonObject applied_group(QJsonObject group, const QHash<QString, QPointer<QWidget>>& controls)
{
    // A group without values is returned unchanged.
    if (!group.contains(k_values))
        return group;
    const QString group_name = text(group, k_name);
    QJsonArray values = group.value(k_values).toArray();
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Entries that are not objects are kept as they are.
        if (!values.at(i).isObject())
            continue;
        QJsonObject entry = values.at(i).toObject();
        const QString key = control_key(group_name, text(entry, k_name));
        QWidget* control = controls.value(key);
        // A control that is missing, already deleted, or no longer named by the key leaves its
        // entry unchanged.
        if (!control || control->objectName() != key)
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            entry[k_value] = edit->text();
        else if (auto* box = qobject_cast<QComboBox*>(control))
            entry[k_value] = box->currentText();
        else
            continue;
        // The array holds copies, so the changed entry has to be stored back, and then the array
        // into the group.
        values[i] = entry;
    }
    group[k_values] = values;
    return group;
}

} // namespace

widget_device::widget_device(QWidget* parent)
    : widget_node(parent), _form(new widget_device_form)
{
    _form->setup(this);
    auto* player = new widget_player(this);
    // The player page's stack index is remembered under its type for set_node.
    _pages.insert(player_page, _form->stackedWidget->addWidget(player));
    _settings = new view::settings(this);
    _form->verticalLayout->insertWidget(0, _settings);
    connect(_form->pb_apply_settings, &QPushButton::clicked, this, &widget_device::apply_device_settings);
    connect(_form->pb_first_config, &QPushButton::clicked, this, &widget_device::first_config);
    // The sensor buttons and the form area stay hidden until set_node shows a sensor.
    _form->pb_apply_settings->hide();
    _form->pb_first_config->hide();
    _form->scrollArea->hide();
}

widget_device::~widget_device()
{
    delete _form;
}

void widget_device::set_node(varn::data_model_node* node)
{
    // Nodes that are not devices leave the panel as it was.
    auto* dev = qobject_cast<varn::device*>(node);
    if (!dev)
        return;
    // A player only switches page; the settings table and the form keep the previous device.
    if (dev->device_type() == player_page) {
        const int index = _pages.value(player_page);
        if (auto* player = qobject_cast<widget_player*>(_form->stackedWidget->widget(index)))
            player->set_device(dev);
        _form->stackedWidget->setCurrentIndex(index);
        return;
    }

    // Every other device uses page 1 with the settings table.
    _form->stackedWidget->setCurrentIndex(1);
    _settings->clear_nodes(false);
    _settings->add_node(dev);
    _device = dev;

    // Disconnecting first means that selecting the same device again does not connect its slots
    // twice.
    disconnect(dev, &varn::device::send_create_gui_static_config, this, &widget_device::create_gui_static_config);
    disconnect(dev, &varn::device::send_create_gui_dynamic_config, this, &widget_device::create_gui_dynamic_config);
    disconnect(dev, &varn::device::send_response_apply_gui_static_config, this,
               &widget_device::show_response_apply_gui_static_config);
    disconnect(dev, &varn::device::send_response_request_call_function, this,
               &widget_device::show_response_request_call_function);

    const QString type = dev->get_type();
    clear_gui_static_config();
    // Only an enabled device of sensor_type gets the form, its buttons and the requests below; any
    // other device returns with the form cleared.
    const bool sensor = dev->is_enabled() && type.toLower() == sensor_type;
    _form->pb_apply_settings->setVisible(sensor);
    _form->pb_first_config->setVisible(sensor);
    _form->scrollArea->setVisible(sensor);
    if (!sensor)
        return;

    // This placeholder row goes when the static form answer clears the layout.
    _form->flayoutConfigGui->addRow(new QLabel(QStringLiteral("Wait, reading parameters ...")));
    _form->pb_apply_settings->setEnabled(false);
    connect(dev, &varn::device::send_create_gui_static_config, this, &widget_device::create_gui_static_config);
    connect(dev, &varn::device::send_create_gui_dynamic_config, this, &widget_device::create_gui_dynamic_config);
    connect(dev, &varn::device::send_response_apply_gui_static_config, this,
            &widget_device::show_response_apply_gui_static_config);
    connect(dev, &varn::device::send_response_request_call_function, this,
            &widget_device::show_response_request_call_function);

    // The dialog closes after the form is built (connected after it). A
    // plug-in may answer while the request is still being emitted, before
    // the dialog could be shown: that answer is noted, and the dialog runs
    // only while none has come, since no second answer would close it.
    QPointer<QDialog> dialog = wait_dialog(tr("Wait"), tr("Read settings ..."));
    _wait_dialog = dialog;
    // Shared, because the lambda is copied into two connections and has to report to the code
    // below.
    auto answered = std::make_shared<bool>(false);
    const auto done = [dialog, answered] {
        *answered = true;
        if (dialog)
            dialog->close();
    };
    // With the dialog as context object, these connections end when the dialog is deleted.
    connect(dev, &varn::device::send_create_gui_static_config, dialog, done);
    // A device deleted meanwhile never answers.
    connect(dev, &varn::device::deleting, dialog, done);

    // Emitting the first request can delete the device, so the second is sent only if it still
    // exists.
    QPointer<varn::device> guarded(dev);
    Q_EMIT dev->request_gui_static_config();
    if (guarded)
        Q_EMIT dev->request_gui_dynamic_config();

    // exec runs a nested event loop in which this panel itself may be deleted; nothing of it is
    // touched then.
    QPointer<widget_device> self(this);
    if (!*answered && dialog)
        dialog->exec();
    if (!self)
        return;
    // The dialog is deleted here unless it is already gone, and the panel forgets it.
    delete dialog;
    _wait_dialog = nullptr;
}

QDialog* widget_device::wait_dialog(QString title, QString text)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("wait_dialog"));
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(text, dialog));
    auto* progress = new QProgressBar(dialog);
    // A range of 0 to 0 shows a busy bar.
    progress->setRange(0, 0);
    progress->setFormat(QStringLiteral("Operation"));
    layout->addWidget(progress);
    return dialog;
}

void widget_device::create_gui_static_config(int result)
{
    // Read before any box runs its own event loop.
    QPointer<varn::device> source = qobject_cast<varn::device*>(sender());
    clear_gui_static_config();
    // A result of 0 means a read timeout, which leaves an error row and apply disabled. A result
    // of 2 warns first and then builds the form anyway. Any other value builds the form directly.
    if (result == 0) {
        logger::warning(tag, QStringLiteral("Timeout read gui config"));
        clear_gui_static_config();
        _form->pb_apply_settings->setEnabled(false);
        _form->flayoutConfigGui->addRow(new QLabel(QStringLiteral("Error! Parameter read timeout")));
        return;
    }
    if (result == 2)
        modal::message(QMessageBox::Warning, nullptr, box_title,
                       QStringLiteral("Timeout read gui config!\nRead only local json file"), QMessageBox::Ok);
    // The device may have gone during the message box, or may not be registered, and then no form
    // is built.
    if (!source || !node_registry::contains(source))
        return;
    build_form(source);
}

void widget_device::build_form(varn::device* source)
{
    const QJsonDocument document = source->get_gui_config();
    // A null or empty document leaves an error row and apply stays disabled.
    if (document.isNull() || document.isEmpty()) {
        logger::warning(tag, QStringLiteral("QJsonDocument is empty"));
        _form->flayoutConfigGui->addRow(new QLabel(QStringLiteral("Error! QJsonDocument is empty")));
        return;
    }
    _form->pb_apply_settings->setEnabled(true);
    // A missing config_gui gives an empty object: no groups, but still an empty Actions box.
    const QJsonObject config = document.object().value(k_config_gui).toObject();

    for (const auto& group_value : config.value(k_options).toArray()) {
        const QJsonObject group = group_value.toObject();
        const QString group_name = text(group, k_name);
        auto* box = group_box(group_name);
        auto* grid = grid_of(box);
        // Four controls a column pair: label, control.
        int row = 0, column = 0;
        for (const auto& entry_value : group.value(k_values).toArray()) {
            const QJsonObject entry = entry_value.toObject();
            const QString name = text(entry, k_name);
            const QString key = control_key(group_name, name);
            grid->addWidget(new QLabel(name), row, column);
            const QString kind = text(entry, QStringLiteral("type_control"));
            QWidget* control = nullptr;
            // A kind other than these two gets a label but no control and no place in _controls.
            if (kind == QLatin1String("line_edit"))
                control = line_edit(entry, key);
            else if (kind == QLatin1String("combo_box"))
                control = combo_box(entry);
            if (control) {
                control->setObjectName(key);
                grid->addWidget(control, row, column + 1);
                // A repeated key replaces the earlier control in the map.
                _controls.insert(key, control);
                ++row;
            }
            if (row == 4) {
                row = 0;
                column += 2;
            }
        }
        _form->flayoutConfigGui->addRow(box);
    }

    auto* actions = group_box(QStringLiteral("Actions"));
    auto* grid = grid_of(actions);
    int row = 0, column = 0;
    // Guarded, so a click after the device is deleted does nothing.
    const QPointer<varn::device> target(source);
    for (const auto& button_value : config.value(k_buttons).toArray()) {
        const QJsonObject description = button_value.toObject();
        const QString function = text(description, k_function);
        auto* button = new QPushButton(text(description, k_name));
        button->setObjectName(function);
        grid->addWidget(button, row, column);
        // Four buttons a row: six buttons fill row 0 and half of row 1.
        if (++column > 3) {
            column = 0;
            ++row;
        }
        connect(button, &QPushButton::clicked, this, [target, function] {
            if (target)
                Q_EMIT target->request_call_function(function);
        });
    }
    _form->flayoutConfigGui->addRow(actions);
}

void widget_device::create_gui_dynamic_config(QStringList prmtrs_name, QStringList prmtrs)
{
    // The old dynamic section is cleared first; mismatched or empty name and value lists leave it
    // empty.
    clear_layout(_form->flayoutConfigDynamicGui);
    if (prmtrs_name.isEmpty() || prmtrs_name.size() != prmtrs.size())
        return;
    auto* box = group_box(QStringLiteral("Dynamic parameters"));
    auto* grid = grid_of(box);
    for (int i = 0; i < prmtrs_name.size(); ++i) {
        grid->addWidget(new QLabel(prmtrs_name.at(i)), i, 0);
        auto* value = new QLineEdit(prmtrs.at(i));
        // The dynamic values are shown but not editable.
        value->setReadOnly(true);
        grid->addWidget(value, i, 1);
    }
    _form->flayoutConfigDynamicGui->addRow(box);
}

void widget_device::apply_device_settings()
{
    if (!_device)
        return;
    // The device's current JSON is the base; only the values of entries that have a control are
    // replaced.
    QJsonDocument document = _device->get_gui_config();
    QJsonObject root = document.object();
    // Without a config_gui object the document is stored and emitted unchanged.
    if (root.value(k_config_gui).isObject()) {
        QJsonObject config = root.value(k_config_gui).toObject();
        if (config.value(k_options).isArray()) {
            QJsonArray groups = config.value(k_options).toArray();
            for (qsizetype i = 0; i < groups.size(); ++i)
                if (groups.at(i).isObject())
                    groups[i] = applied_group(groups.at(i).toObject(), _controls);
            config[k_options] = groups;
        }
        root[k_config_gui] = config;
        document.setObject(root);
    }
    _device->set_gui_config(document);
    Q_EMIT _device->apply_gui_static_config(document);
}

void widget_device::first_config()
{
    if (!_device)
        return;
    const QString type = _device->get_type();
    logger::info(tag, QStringLiteral("device_type: ") + type);
    // First configuration is offered only for sensor_type devices.
    if (type.toLower() != sensor_type)
        return;
    QPointer<lan_config_dialog> dialog = new lan_config_dialog(this);
    QPointer<widget_device> self(this);
    // exec spins a nested event loop in which the panel or the dialog may be deleted, so both are
    // checked before use.
    const int result = dialog->exec();
    if (!self || !dialog)
        return;
    // The entered values are copied out before the dialog is deleted.
    const QStringList config{dialog->name(), dialog->password(), dialog->address()};
    delete dialog;
    // Sent only on acceptance and while a device is still set.
    if (result == QDialog::Accepted && _device)
        Q_EMIT _device->apply_first_config(config);
}

void widget_device::show_response_apply_gui_static_config(bool _is_succsess_apply)
{
    show_answer(_is_succsess_apply, QStringLiteral("Succsess apply settings"), QStringLiteral("Error apply settings"));
}

void widget_device::show_response_request_call_function(bool _is_success_call_function)
{
    show_answer(_is_success_call_function, QStringLiteral("Succsess call_function"),
                QStringLiteral("Error call_function"));
}

void widget_device::clear_gui_static_config()
{
    // The control map is cleared with the rows, so apply_device_settings finds no controls for a
    // form that is gone.
    _controls.clear();
    clear_layout(_form->flayoutConfigGui);
}

void widget_device::clear_gui_dynamic_config()
{
    clear_layout(_form->flayoutConfigDynamicGui);
}

void widget_device::clear_layout(QFormLayout* layout)
{
    // Deleted later: a button of the form may be the one whose click led
    // here (a device that answers a call by sending its form again).
    while (layout->rowCount() > 0) {
        // Each pass takes the first row, so the loop ends when the layout is empty. The layout
        // items are deleted at once; their widgets are hidden now and deleted later.
        const auto row = layout->takeRow(0);
        for (auto* item : {row.labelItem, row.fieldItem}) {
            if (!item)
                continue;
            if (auto* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    }
}

} // namespace varn::gui::config
