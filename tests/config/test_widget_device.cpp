/*
 * Tests the device configuration panel by attaching fake sensors from the fixtures with set_node,
 * answering or timing the modal dialogs it opens, and reading back what it built and what Apply
 * sends to the sensor. panel_view finds the panel's parts by object name and turns form rows into
 * "label:" or "group:" strings, so a whole form compares as one list. set_node blocks in a wait
 * dialog until the sensor answers, so each dialog handler (when_modal, scripted_modal,
 * close_modal_after) is set up before the call that opens its dialog. The last test builds random
 * forms from a fixed seed and checks that Apply keeps whatever it does not edit.
 */
#include "config_fixtures.h"

#include "gui/config/lan_config_dialog.h"
#include "gui/config/view/settings.h"
#include "gui/config/widget_device.h"
#include "gui/config/widget_player.h"

#include "support/log_capture.h"
#include "support/scripted_modal.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>

#include <gtest/gtest.h>

#include <iostream>

namespace varn::test {
namespace {

using gui::config::widget_device;
using gui::modal;

// Parses literal JSON for comparison; text that fails to parse gives a null document rather than
// an error, so a typo here shows up as a failed comparison.
QJsonDocument json_doc(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text));
}

// What the form layout of the panel shows, row by row.
struct panel_view
{
    // Held by reference, so a panel_view must not outlive its panel; each test builds one right
    // after its panel.
    widget_device& panel;

    // Found by object name anywhere below the panel; null if the panel has no such layout, and the
    // helpers below dereference it without checking.
    QFormLayout* form() const { return panel.findChild<QFormLayout*>(QStringLiteral("flayoutConfigGui")); }
    QFormLayout* dynamic() const
    {
        return panel.findChild<QFormLayout*>(QStringLiteral("flayoutConfigDynamicGui"));
    }
    // Reads only the spanning cell of a row, which is where the panel puts its whole-row labels
    // and group boxes; rows using the label or field roles come back null.
    static QWidget* row(QFormLayout* layout, int r)
    {
        auto* item = layout->itemAt(r, QFormLayout::SpanningRole);
        return item ? item->widget() : nullptr;
    }
    // Describes each row as "label:" plus its text or "group:" plus its title, and "?" for
    // anything else, so the waiting state reads {"label:Wait, reading parameters ..."}.
    QStringList rows(QFormLayout* layout) const
    {
        QStringList out;
        for (int r = 0; r < layout->rowCount(); ++r) {
            QWidget* w = row(layout, r);
            if (auto* label = qobject_cast<QLabel*>(w))
                out << QStringLiteral("label:") + label->text();
            else if (auto* box = qobject_cast<QGroupBox*>(w))
                out << QStringLiteral("group:") + box->title();
            else
                out << QStringLiteral("?");
        }
        return out;
    }
    QStringList form_rows() const { return rows(form()); }
    // Returns the first group box in row order with this title, so duplicate titles resolve to the
    // earliest one; null when none matches.
    QGroupBox* group(const QString& title) const
    {
        for (int r = 0; r < form()->rowCount(); ++r)
            if (auto* box = qobject_cast<QGroupBox*>(row(form(), r)); box && box->title() == title)
                return box;
        return nullptr;
    }
    template <class T>
    T* control(const QString& key) const
    {
        for (int r = 0; r < form()->rowCount(); ++r)
            if (auto* box = row(form(), r))
                if (auto* c = box->findChild<T*>(key))
                    return c;
        return nullptr;
    }
    QPushButton* apply() const { return panel.findChild<QPushButton*>(QStringLiteral("pb_apply_settings")); }
    QPushButton* first() const { return panel.findChild<QPushButton*>(QStringLiteral("pb_first_config")); }
    QScrollArea* scroll() const { return panel.findChild<QScrollArea*>(QStringLiteral("scrollArea")); }
    QStackedWidget* stack() const { return panel.findChild<QStackedWidget*>(QStringLiteral("stackedWidget")); }
    // The settings table is found by type, not by name, so this expects exactly one such child to
    // matter.
    gui::config::view::settings* table() const { return panel.findChild<gui::config::view::settings*>(); }
};

// Types text as key presses, one per character, Cyrillic letters too
// (QTest's key clicks know only ASCII).
void type_text(QWidget* w, const QString& text)
{
    // Key_unknown with the character as event text makes the receiving widget insert that text,
    // which also passes it through any validator the field has.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The cell of a widget in its group's grid.
std::pair<int, int> cell(QGroupBox* box, QWidget* w)
{
    // Assumes the group box is laid out with a grid; spans are read but only the top-left cell is
    // returned.
    auto* grid = static_cast<QGridLayout*>(box->layout());
    int row = -1, column = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(w), &row, &column, &rs, &cs);
    return {row, column};
}

// Before any node the panel hides Apply and the scroll area; the handler below runs while set_node
// is blocked in its wait dialog.
TEST(widget_device, a_sensor_form_is_built_after_the_wait_and_apply_sends_only_edited_values)
{
    test_sensor sensor;
    widget_device panel(nullptr);
    panel_view v{panel};
    EXPECT_TRUE(v.apply()->isHidden());
    EXPECT_TRUE(v.scroll()->isHidden());

    bool waited = false;
    when_modal<QDialog>([&](QDialog* d) {
        waited = d->objectName() == QLatin1String("wait_dialog") && d->windowTitle() == QLatin1String("Wait");
        // While waiting, the form holds only the wait label and Apply is disabled, so a click
        // cannot send a half-built form.
        EXPECT_EQ(v.form_rows(), QStringList{"label:Wait, reading parameters ..."});
        EXPECT_FALSE(v.apply()->isEnabled());
    });
    panel.set_node(&sensor.node);
    EXPECT_TRUE(waited) << "set_node waits in its dialog for the answer";
    // One set_node asks the sensor once for its static form and once for its dynamic values.
    EXPECT_EQ(sensor.static_requests, 1);
    EXPECT_EQ(sensor.dynamic_requests, 1);
    // The wait dialog is gone from the panel's children once set_node returns.
    EXPECT_EQ(panel.findChild<QDialog*>(QStringLiteral("wait_dialog")), nullptr);

    EXPECT_FALSE(v.apply()->isHidden());
    EXPECT_FALSE(v.first()->isHidden());
    EXPECT_TRUE(v.apply()->isEnabled());
    // Ten groups come from the fixture's form; "Actions" comes last and holds the form's buttons.
    EXPECT_EQ(v.form_rows(), (QStringList{"group:Wi-Fi Server", "group:Wi-Fi Client", "group:Wifi", "group:LAN",
                                          "group:Mode Config", "group:Threshold recording", "group:Sending value",
                                          "group:High pass filter", "group:Low pass filter", "group:Actions"}));

    // Untouched, the form goes back as it came.
    v.apply()->click();
    // Applying with no edits sends a document equal to the one the sensor sent.
    ASSERT_EQ(sensor.applied.size(), 1u);
    EXPECT_EQ(sensor.applied[0], sensor.form);

    auto* name = v.control<QLineEdit>(QStringLiteral("Wi-Fi Server|Name"));
    auto* mode = v.control<QComboBox>(QStringLiteral("Mode Config|Mode"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(mode, nullptr);
    // Controls start from the form's values: the line edit shows the string, the combo box selects
    // the matching item.
    EXPECT_EQ(name->text(), QStringLiteral("7K302_22001"));
    EXPECT_EQ(mode->currentText(), QStringLiteral("Server"));
    name->setText(QStringLiteral("plant_7"));
    mode->setCurrentText(QStringLiteral("Client"));
    v.apply()->click();
    ASSERT_EQ(sensor.applied.size(), 2u);

    // The expected document is the original with just the two edited values replaced.
    QJsonObject expected = sensor.form.object();
    QJsonObject config = expected[QStringLiteral("config_gui")].toObject();
    QJsonArray groups = config[QStringLiteral("options")].toArray();
    // QJsonObject and QJsonArray are values, so each level is copied out, changed and written
    // back, from entry up through group and options; skipping a write-back would lose the change.
    const auto set = [&](int g, int e, const QString& value) {
        QJsonObject group = groups[g].toObject();
        QJsonArray values = group[QStringLiteral("values")].toArray();
        QJsonObject entry = values[e].toObject();
        entry[QStringLiteral("value")] = value;
        values[e] = entry;
        group[QStringLiteral("values")] = values;
        groups[g] = group;
    };
    set(0, 0, QStringLiteral("plant_7"));
    set(4, 0, QStringLiteral("Client"));
    config[QStringLiteral("options")] = groups;
    expected[QStringLiteral("config_gui")] = config;
    EXPECT_EQ(sensor.applied[1].object(), expected);
    // Apply also stores the sent form in the device, so a later get_gui_config returns the edited
    // version.
    EXPECT_EQ(sensor.node.get_gui_config().object(), expected) << "stored in the device too";
}

// Nine line edits in group "G" check the grid placement; group "H" checks an entry that gets no
// control and a combo box with an empty item.
TEST(widget_device, controls_fill_four_rows_per_column_pair)
{
    test_sensor sensor;
    QJsonArray values;
    for (int i = 0; i < 9; ++i)
        values.append(QJsonObject{{"name", QStringLiteral("e%1").arg(i)}, {"type_control", "line_edit"},
                                  {"value", QString::number(i)}});
    // A label without a control shares its cell with the next entry.
    QJsonArray odd{QJsonObject{{"name", "first"}, {"type_control", "line_edit"}, {"value", "1"}},
                   QJsonObject{{"name", "note"}, {"type_control", "spin_box"}, {"value", "x"}},
                   QJsonObject{{"name", "second"}, {"type_control", "combo_box"}, {"value", "b"},
                               {"value_list", "a,,b"}}};
    sensor.form = QJsonDocument(QJsonObject{
        {"config_gui", QJsonObject{{"options", QJsonArray{QJsonObject{{"name", "G"}, {"values", values}},
                                                          QJsonObject{{"name", "H"}, {"values", odd}}}}}}});
    widget_device panel(nullptr);
    panel_view v{panel};
    panel.set_node(&sensor.node);

    auto* g = v.group(QStringLiteral("G"));
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 9; ++i) {
        auto* edit = v.control<QLineEdit>(QStringLiteral("G|e%1").arg(i));
        ASSERT_NE(edit, nullptr) << i;
        // Entries run down four rows and then move two columns right, always in an odd column: e5
        // lands at (1,3) and e8 at (0,5).
        EXPECT_EQ(cell(g, edit), std::make_pair(i % 4, 1 + 2 * (i / 4))) << i;
    }
    auto* h = v.group(QStringLiteral("H"));
    ASSERT_NE(h, nullptr);
    auto* combo = v.control<QComboBox>(QStringLiteral("H|second"));
    ASSERT_NE(combo, nullptr);
    // "second" sits in row 1, the slot "note" would have used, since the spin_box entry made no
    // control of its own.
    EXPECT_EQ(cell(h, combo), std::make_pair(1, 1));
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // value_list is split on commas with empty parts kept, so "a,,b" gives three items with an
    // empty middle one, and the value "b" selects the third.
    EXPECT_EQ(items, (QStringList{"a", "", "b"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("b"));
    // Without buttons the "Actions" group is there, empty.
    auto* actions = v.group(QStringLiteral("Actions"));
    ASSERT_NE(actions, nullptr);
    // With no "buttons" in the form the Actions group is still built, holding no push buttons.
    EXPECT_EQ(actions->findChildren<QPushButton*>().size(), 0);
}

// The form mixes a number value, a combo value missing from its list, a label entry, two entries
// with one name, extra keys and a non-object in options.
TEST(widget_device, apply_writes_every_control_as_a_string_and_keeps_everything_else)
{
    test_sensor sensor;
    sensor.form = json_doc(R"({
        "version": 7,
        "config_gui": {
            "extra": [1, 2],
            "options": [
                {"name": "A", "note": "kept", "values": [
                    {"name": "n", "type_control": "line_edit", "value": 12.5},
                    {"name": "c", "type_control": "combo_box", "value": "zz", "value_list": "x,y"},
                    {"name": "r", "type_control": "label", "value": 3},
                    {"name": "d", "type_control": "line_edit", "value": "one"},
                    {"name": "d", "type_control": "line_edit", "value": "two"}
                ]},
                "not a group"
            ]
        }
    })");
    widget_device panel(nullptr);
    panel_view v{panel};
    panel.set_node(&sensor.node);
    auto* number = v.control<QLineEdit>(QStringLiteral("A|n"));
    ASSERT_NE(number, nullptr);
    // Only string values reach a line edit; the number 12.5 shows as empty text and is therefore
    // sent back as "".
    EXPECT_EQ(number->text(), QString()) << "a number is no text";
    v.apply()->click();
    ASSERT_EQ(sensor.applied.size(), 1u);
    // Apply writes each control's text as a string: "zz" is not in "x,y", so the combo shows and
    // sends "x"; the label entry keeps its number 3; both "d" entries share the key "A|d", so both
    // are written from the one control found, which holds "two". "version", "extra", "note" and
    // "not a group" pass through untouched.
    EXPECT_EQ(sensor.applied[0], json_doc(R"({
        "version": 7,
        "config_gui": {
            "extra": [1, 2],
            "options": [
                {"name": "A", "note": "kept", "values": [
                    {"name": "n", "type_control": "line_edit", "value": ""},
                    {"name": "c", "type_control": "combo_box", "value": "x", "value_list": "x,y"},
                    {"name": "r", "type_control": "label", "value": 3},
                    {"name": "d", "type_control": "line_edit", "value": "two"},
                    {"name": "d", "type_control": "line_edit", "value": "two"}
                ]},
                "not a group"
            ]
        }
    })"));
}

// A result of 0 makes the sensor report a read timeout, which the panel shows as a single error
// row with Apply disabled.
TEST(widget_device, a_timeout_shows_the_error_and_a_later_form_replaces_it)
{
    log_capture log;
    test_sensor sensor;
    sensor.result = 0;
    widget_device panel(nullptr);
    panel_view v{panel};
    panel.set_node(&sensor.node);
    EXPECT_EQ(v.form_rows(), QStringList{"label:Error! Parameter read timeout"});
    EXPECT_FALSE(v.apply()->isEnabled());
    // The timeout is logged exactly once.
    EXPECT_EQ(log.lines_matching(QStringLiteral("[gui config]::Timeout read gui config")), 1);

    // A form arriving after the timeout replaces the error row with the full form and enables
    // Apply.
    sensor.send_form(1);
    EXPECT_TRUE(v.apply()->isEnabled());
    EXPECT_EQ(v.form_rows().size(), 10);
    EXPECT_NE(v.control<QLineEdit>(QStringLiteral("LAN|Port")), nullptr);
}

// A result of 2 makes the panel warn with a parentless box before building the form from the
// sensor's local file.
TEST(widget_device, a_form_from_the_local_file_is_announced_then_built)
{
    test_sensor sensor;
    sensor.result = 2;
    scripted_modal user;
    user.then(modal::answer::pressed(QMessageBox::Ok));
    widget_device panel(nullptr);
    panel_view v{panel};
    panel.set_node(&sensor.node);
    ASSERT_EQ(user.requests().size(), 1u);
    EXPECT_EQ(user.requests()[0].title, QStringLiteral("test_varn"));
    EXPECT_EQ(user.requests()[0].text, QStringLiteral("Timeout read gui config!\nRead only local json file"));
    EXPECT_EQ(user.requests()[0].icon, QMessageBox::Warning);
    // The box has no parent widget, so it is not tied to the panel's window.
    EXPECT_EQ(user.requests()[0].parent, nullptr);
    EXPECT_TRUE(v.apply()->isEnabled());
    EXPECT_EQ(v.form_rows().size(), 10);
}

// A null document is shown as an error row and logged once, rather than building an empty form.
TEST(widget_device, an_empty_document_is_reported_in_the_form)
{
    log_capture log;
    test_sensor sensor;
    sensor.form = QJsonDocument();
    widget_device panel(nullptr);
    panel_view v{panel};
    panel.set_node(&sensor.node);
    EXPECT_EQ(v.form_rows(), QStringList{"label:Error! QJsonDocument is empty"});
    EXPECT_EQ(log.lines_matching(QStringLiteral("[gui config]::QJsonDocument is empty")), 1);
}

// The sensor answers from inside the request, before set_node would start waiting;
// close_modal_after closes any modal still open after three seconds and records that it had to.
TEST(widget_device, a_device_answering_inside_the_request_does_not_leave_set_node_waiting)
{
    test_sensor sensor;
    sensor.mode = test_sensor::answer::at_once;
    widget_device panel(nullptr);
    panel_view v{panel};
    const auto had_to_close = close_modal_after(3000);
    panel.set_node(&sensor.node);
    // Lets queued events run so the answer that came during the request is fully handled before
    // the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(*had_to_close) << "set_node waited for an answer that had come already";
    EXPECT_TRUE(v.apply()->isEnabled());
    EXPECT_EQ(v.form_rows().size(), 10);
}

// The sensor never answers; deleting it from inside the wait dialog must end the wait, with
// close_modal_after as the fallback after five seconds.
TEST(widget_device, a_device_deleted_during_the_wait_ends_it)
{
    auto sensor = std::make_unique<test_sensor>();
    sensor->mode = test_sensor::answer::never;
    widget_device panel(nullptr);
    const auto had_to_close = close_modal_after(5000);
    when_modal<QDialog>([&](QDialog*) { sensor.reset(); });
    panel.set_node(&sensor->node);
    EXPECT_FALSE(*had_to_close);
    EXPECT_EQ(sensor, nullptr);
    panel_view v{panel};
    // The deleted device is removed from the settings table.
    EXPECT_TRUE(v.table()->nodes().isEmpty());
    // Apply is forced on because the panel left it disabled; clicking it with no device must do
    // nothing.
    v.apply()->setEnabled(true);
    v.apply()->click(); // nothing to apply to, and no crash
}

// Each case gives a sensor type, whether the node is enabled, and whether a form should be
// requested.
TEST(widget_device, the_sensor_type_is_compared_in_lower_case_and_a_disabled_one_is_not_asked)
{
    const struct
    {
        const char* type;
        bool enabled;
        bool form;
    } cases[] = {{"K7K302", true, true}, {"k7k302", false, false}, {"generator", true, false}};
    for (const auto& c : cases) {
        test_sensor sensor;
        sensor.type = QString::fromLatin1(c.type);
        sensor.node.set_enabled(c.enabled);
        widget_device panel(nullptr);
        panel_view v{panel};
        panel.set_node(&sensor.node);
        EXPECT_EQ(sensor.static_requests, c.form ? 1 : 0) << c.type;
        EXPECT_EQ(v.apply()->isHidden(), !c.form) << c.type;
        EXPECT_EQ(v.first()->isHidden(), !c.form) << c.type;
        EXPECT_EQ(v.scroll()->isHidden(), !c.form) << c.type;
        // Whatever the case, the node is listed in the table and the stack shows page 1; only the
        // form parts depend on the case.
        EXPECT_EQ(v.table()->nodes(), QList<data_model_node*>{&sensor.node}) << c.type;
        EXPECT_EQ(v.stack()->currentIndex(), 1) << c.type;
    }
}

// Setting the same node twice must not connect its signals twice, or one response would show two
// boxes.
TEST(widget_device, showing_a_device_again_connects_its_notices_once)
{
    test_sensor sensor;
    widget_device panel(nullptr);
    panel.set_node(&sensor.node);
    panel.set_node(&sensor.node);
    // Armed after both set_node calls, so only the box for the emitted response is counted.
    scripted_modal user;
    user.then(modal::answer::pressed(QMessageBox::Ok));
    Q_EMIT sensor.node.send_response_apply_gui_static_config(true);
    EXPECT_EQ(user.requests().size(), 1u);
}

TEST(widget_device, actions_call_the_device_functions_and_answers_show_boxes)
{
    test_sensor sensor;
    widget_device panel(nullptr);
    panel_view v{panel};
    panel.set_node(&sensor.node);
    auto* actions = v.group(QStringLiteral("Actions"));
    ASSERT_NE(actions, nullptr);
    auto* sync = actions->findChild<QPushButton*>(QStringLiteral("cmd_synhr"));
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->text(), QStringLiteral("Synchronize Date Time"));
    // Buttons are placed in the Actions grid: cmd_synhr at row 0, column 2 and cmd_factory at row
    // 1, column 0.
    EXPECT_EQ(cell(actions, sync), std::make_pair(0, 2));
    EXPECT_EQ(cell(actions, actions->findChild<QPushButton*>(QStringLiteral("cmd_factory"))), std::make_pair(1, 0));
    sync->click();
    // Clicking a button calls the device function named by the button's object name, here exactly
    // once.
    EXPECT_EQ(sensor.calls, std::vector<QString>{QStringLiteral("cmd_synhr")});

    const struct
    {
        bool apply;
        bool ok;
        QMessageBox::Icon icon;
        // Each signal and result pair must show one box with this title, exact text and icon;
        // success gets Information, failure Critical.
        const char* text;
    } answers[] = {{true, true, QMessageBox::Information, "Succsess apply settings"},
                   {true, false, QMessageBox::Critical, "Error apply settings"},
                   {false, true, QMessageBox::Information, "Succsess call_function"},
                   {false, false, QMessageBox::Critical, "Error call_function"}};
    for (const auto& a : answers) {
        scripted_modal user;
        user.then(modal::answer::pressed(QMessageBox::Ok));
        if (a.apply)
            Q_EMIT sensor.node.send_response_apply_gui_static_config(a.ok);
        else
            Q_EMIT sensor.node.send_response_request_call_function(a.ok);
        ASSERT_EQ(user.requests().size(), 1u) << a.text;
        EXPECT_EQ(user.requests()[0].title, QStringLiteral("test_varn"));
        EXPECT_EQ(user.requests()[0].text, QString::fromLatin1(a.text));
        EXPECT_EQ(user.requests()[0].icon, a.icon);
    }
}

// Dynamic values come as a list of names and a list of values and are shown in their own form
// layout.
TEST(widget_device, dynamic_parameters_are_replaced_and_removed)
{
    test_sensor sensor;
    widget_device panel(nullptr);
    panel_view v{panel};
    panel.set_node(&sensor.node);
    // Two names and two values make one group of read-only line edits, the second value at row 1,
    // column 1.
    Q_EMIT sensor.node.send_create_gui_dynamic_config({"Battery, V", "Charge status"}, {"3.71", "On"});
    ASSERT_EQ(v.rows(v.dynamic()), QStringList{"group:Dynamic parameters"});
    auto* box = qobject_cast<QGroupBox*>(panel_view::row(v.dynamic(), 0));
    const auto values = box->findChildren<QLineEdit*>();
    ASSERT_EQ(values.size(), 2);
    EXPECT_TRUE(values[0]->isReadOnly());
    EXPECT_EQ(cell(box, values[1]), std::make_pair(1, 1));
    EXPECT_EQ(values[1]->text(), QStringLiteral("On"));

    // A name list longer than the value list removes the group rather than showing a partial one.
    Q_EMIT sensor.node.send_create_gui_dynamic_config({"a", "b"}, {"1"});
    EXPECT_TRUE(v.rows(v.dynamic()).isEmpty());
    // A matching pair builds it again, and empty lists then remove it.
    Q_EMIT sensor.node.send_create_gui_dynamic_config({"a"}, {"1"});
    Q_EMIT sensor.node.send_create_gui_dynamic_config({}, {});
    EXPECT_TRUE(v.rows(v.dynamic()).isEmpty());
}

// "^*$" in the form must not block input: the field gets no validator and the problem is logged
// with the control's key.
TEST(widget_device, an_invalid_expression_from_the_sensor_accepts_any_text_with_a_warning)
{
    log_capture log;
    test_sensor sensor;
    // A sensor whose local form file predates the mended pattern still
    // sends "^*$", which is no expression.
    QJsonObject root = sensor.form.object();
    QJsonObject gui = root[QStringLiteral("config_gui")].toObject();
    QJsonArray options = gui[QStringLiteral("options")].toArray();
    // Entry 0 of group 0 is the Wi-Fi Server name, as the assertion below confirms before the
    // pattern is set.
    QJsonObject server = options[0].toObject();
    QJsonArray values = server[QStringLiteral("values")].toArray();
    QJsonObject entry = values[0].toObject();
    ASSERT_EQ(entry[QStringLiteral("name")].toString(), QStringLiteral("Name"));
    entry[QStringLiteral("regexp")] = QStringLiteral("^*$");
    values[0] = entry;
    server[QStringLiteral("values")] = values;
    options[0] = server;
    gui[QStringLiteral("options")] = options;
    root[QStringLiteral("config_gui")] = gui;
    sensor.form = QJsonDocument(root);
    widget_device panel(nullptr);
    panel_view v{panel};
    panel.set_node(&sensor.node);
    auto* name = v.control<QLineEdit>(QStringLiteral("Wi-Fi Server|Name"));
    ASSERT_NE(name, nullptr);
    // No validator at all, so any typed text is kept as is.
    EXPECT_EQ(name->validator(), nullptr);
    name->clear();
    QTest::keyClicks(name, QStringLiteral("any text *"));
    EXPECT_EQ(name->text(), QStringLiteral("any text *"));
    EXPECT_EQ(log.lines_matching(QStringLiteral("[gui config]::\"Wi-Fi Server|Name\": the expression \"^*$\"")), 1);
    // A valid expression still validates while typing.
    auto* port = v.control<QLineEdit>(QStringLiteral("LAN|Port"));
    ASSERT_NE(port, nullptr);
    port->clear();
    // The port's expression from the form lets through digits only and at most five of them, so
    // the letter and the last two digits are dropped.
    QTest::keyClicks(port, QStringLiteral("12a34567"));
    EXPECT_EQ(port->text(), QStringLiteral("12345"));
}

// A player node switches the stack to the player page and leaves the table and form from the
// previous sensor as they were.
TEST(widget_device, a_player_shows_the_player_page_and_leaves_the_rest)
{
    test_sensor sensor;
    test_sensor player;
    player.type = QStringLiteral("player");
    widget_device panel(nullptr);
    panel_view v{panel};
    panel.set_node(&sensor.node);
    const QStringList form = v.form_rows();

    panel.set_node(&player.node);
    auto* page = panel.findChild<gui::config::widget_player*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(v.stack()->currentWidget(), page);
    EXPECT_EQ(page->device(), &player.node);
    EXPECT_EQ(v.table()->nodes(), QList<data_model_node*>{&sensor.node});
    EXPECT_EQ(v.form_rows(), form);
    // No static form is requested from a player.
    EXPECT_EQ(player.static_requests, 0);

    // The same device again changes nothing; a deleted one is dropped.
    page->set_device(&player.node);
    EXPECT_EQ(page->device(), &player.node);
    {
        test_sensor gone;
        gone.type = QStringLiteral("player");
        panel.set_node(&gone.node);
        EXPECT_EQ(page->device(), &gone.node);
    }
    EXPECT_EQ(page->device(), nullptr);
}

// The LAN and Wi-Fi dialog, filled in as a user would.
struct lan_input
{
    // The fields are typed as given; problem holds the expected message box text.
    const char* name;
    const char* password;
    const char* address;
    const char* problem; // null: accepted
};

// The checks run in order: name first, then password, then address, so each failing case shows
// just the first problem it has.
TEST(widget_device, first_config_checks_name_password_and_address_in_order)
{
    const lan_input cases[] = {
        {"", "secret123", "10.0.0.5", "Not correct WiFi name. Don't use Cyrillic!"},
        {"plant", "1234567", "10.0.0.5", "Not correct WiFi pass.\nMinimum 8 characters!\nDon't use Cyrillic!"},
        {"plant", "жabcdefgh", "10.0.0.5", "Not correct WiFi pass.\nMinimum 8 characters!\nDon't use Cyrillic!"},
        {"plant", "abcdefgh", "10.0.5", "Not correct IP address!\nExample: 192.168.1.100"},
        {"plant_7", "abcdefgh", "10.0.0.5", nullptr},
    };
    for (const auto& c : cases) {
        test_sensor sensor;
        widget_device panel(nullptr);
        panel.set_node(&sensor.node);
        scripted_modal user;
        // A box is answered only in cases expected to show one; an accepted case must show none.
        if (c.problem)
            user.then(modal::answer::pressed(QMessageBox::Ok));
        bool stayed_open = false;
        bool password_hidden = false;
        // when_modal hands back a flag that tells whether the dialog was ever shown.
        const auto ran = when_modal<gui::config::lan_config_dialog>([&](gui::config::lan_config_dialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Lan config K7K302"));
            password_hidden = d->findChild<QLineEdit*>(QStringLiteral("wifi_pass"))->echoMode() == QLineEdit::Password;
            type_text(d->findChild<QLineEdit*>(QStringLiteral("wifi_name")), QString::fromUtf8(c.name));
            type_text(d->findChild<QLineEdit*>(QStringLiteral("wifi_pass")), QString::fromUtf8(c.password));
            type_text(d->findChild<QLineEdit*>(QStringLiteral("ip_address")), QString::fromUtf8(c.address));
            auto* buttons = d->findChild<QDialogButtonBox*>();
            buttons->button(QDialogButtonBox::Ok)->click();
            // A rejected OK leaves the dialog open; Cancel then closes it so the click below can
            // return.
            stayed_open = d->isVisible();
            if (stayed_open)
                buttons->button(QDialogButtonBox::Cancel)->click();
        });
        panel.findChild<QPushButton*>(QStringLiteral("pb_first_config"))->click();
        ASSERT_TRUE(*ran) << c.name;
        EXPECT_TRUE(password_hidden);
        if (c.problem) {
            EXPECT_TRUE(stayed_open) << c.problem;
            ASSERT_EQ(user.requests().size(), 1u) << c.problem;
            EXPECT_EQ(user.requests()[0].text, QString::fromLatin1(c.problem));
            EXPECT_EQ(user.requests()[0].title, QStringLiteral("test_varn"));
            EXPECT_TRUE(sensor.first_configs.empty());
        } else {
            EXPECT_FALSE(stayed_open);
            EXPECT_TRUE(user.requests().empty());
            ASSERT_EQ(sensor.first_configs.size(), 1u);
            // An accepted dialog sends name, password and address to the sensor once, in that
            // order.
            EXPECT_EQ(sensor.first_configs[0], (QStringList{"plant_7", "abcdefgh", "10.0.0.5"}));
        }
    }
}

// The dialog's field validators reject characters that cannot lead to a valid value.
TEST(widget_device, lan_fields_refuse_what_cannot_be_valid_while_typing)
{
    gui::config::lan_config_dialog d(nullptr);
    auto* address = d.findChild<QLineEdit*>(QStringLiteral("ip_address"));
    auto* name = d.findChild<QLineEdit*>(QStringLiteral("wifi_name"));
    QTest::keyClicks(address, QStringLiteral("256"));
    // "256" stops at "25" because a third digit would exceed 255.
    EXPECT_EQ(address->text(), QStringLiteral("25"));
    address->clear();
    QTest::keyClicks(address, QStringLiteral("192.168.001.255"));
    // Leading zeros in a part are accepted.
    EXPECT_EQ(address->text(), QStringLiteral("192.168.001.255"));
    type_text(name, QString::fromUtf8("my netЖ 1"));
    // The name field drops spaces and the Cyrillic letter, keeping "mynet1".
    EXPECT_EQ(name->text(), QStringLiteral("mynet1"));
    // "X" empties its field.
    d.findChild<QPushButton*>(QStringLiteral("ip_address_clear"))->click();
    EXPECT_TRUE(address->text().isEmpty());
}

} // namespace
} // namespace varn::test

namespace varn::test {
namespace {

// Forms as a sensor might send them, whole or broken: every shape of group,
// entry and button with values of any JSON kind. The panel must build
// something from each, and Apply must hand back everything it did not edit.
TEST(widget_device, any_form_builds_and_applies)
{
    // Fixed and printed so that a failing round can be rerun the same way.
    const quint32 seed = 302;
    std::cout << "seed " << seed << std::endl;
    QRandomGenerator rng(seed);
    // The pool holds a missing value, null, a bool, numbers, strings including an invalid pattern
    // and the two control type names, an array and an object.
    const QJsonValue values[] = {QJsonValue(), QJsonValue::Null, true, 0, -7.5, QStringLiteral(""),
                                 QStringLiteral("a"), QStringLiteral(",,"), QStringLiteral("^*$"),
                                 QStringLiteral("[0-9]{1,3}"), QStringLiteral("line_edit"),
                                 QStringLiteral("combo_box"), QJsonArray{1, "x"}, QJsonObject{{"k", 1}}};
    const auto any = [&] { return values[rng.bounded(int(std::size(values)))]; };
    // Sets the key four times out of five, so every key is sometimes absent.
    const auto maybe = [&](QJsonObject& o, const char* key, const QJsonValue& v) {
        if (rng.bounded(5))
            o[QLatin1String(key)] = v;
    };
    // Half the time a real control type, otherwise any pool value, which may also be a type name.
    const auto kind = [&]() -> QJsonValue {
        switch (rng.bounded(4)) {
        case 0: return QStringLiteral("line_edit");
        case 1: return QStringLiteral("combo_box");
        default: return any();
        }
    };

    test_sensor sensor;
    sensor.mode = test_sensor::answer::at_once;
    widget_device panel(nullptr);
    panel.set_node(&sensor.node);
    panel_view v{panel};
    // Each round builds 0 to 3 groups of 0 to 9 entries and 0 to 5 buttons, and swaps any group or
    // entry for a stray value one time in eight.
    for (int round = 0; round < 150; ++round) {
        QJsonArray groups;
        for (int g = int(rng.bounded(4)); g > 0; --g) {
            QJsonArray entries;
            for (int e = int(rng.bounded(10)); e > 0; --e) {
                QJsonObject entry;
                maybe(entry, "name", rng.bounded(3) ? QJsonValue(QStringLiteral("e%1").arg(rng.bounded(4))) : any());
                maybe(entry, "type_control", kind());
                maybe(entry, "value", any());
                maybe(entry, "regexp", any());
                maybe(entry, "value_list", any());
                entries.append(rng.bounded(8) ? QJsonValue(entry) : any());
            }
            QJsonObject group;
            maybe(group, "name", rng.bounded(3) ? QJsonValue(QStringLiteral("g%1").arg(rng.bounded(3))) : any());
            maybe(group, "values", rng.bounded(8) ? QJsonValue(entries) : any());
            groups.append(rng.bounded(8) ? QJsonValue(group) : any());
        }
        QJsonArray buttons;
        for (int b = int(rng.bounded(6)); b > 0; --b) {
            QJsonObject button;
            maybe(button, "name", any());
            maybe(button, "function", any());
            buttons.append(button);
        }
        QJsonObject config;
        maybe(config, "options", rng.bounded(6) ? QJsonValue(groups) : any());
        maybe(config, "buttons", rng.bounded(6) ? QJsonValue(buttons) : any());
        QJsonObject root{{"other", any()}};
        maybe(root, "config_gui", rng.bounded(6) ? QJsonValue(config) : any());
        // One document in ten has an array as its root instead of an object.
        sensor.form = rng.bounded(10) ? QJsonDocument(root) : QJsonDocument(QJsonArray{any()});

        // A quarter of the rounds take the timeout path instead of building the form.
        sensor.send_form(rng.bounded(4) ? 1 : 0);
        // Mismatched dynamic lists are sent each round as well.
        Q_EMIT sensor.node.send_create_gui_dynamic_config({"a", "b"}, {"1"});
        // Clicks a random half of the buttons the panel is showing at that moment.
        for (auto* button : v.form()->parentWidget()->findChildren<QPushButton*>())
            if (button->isVisibleTo(button->window()) && rng.bounded(2))
                button->click();
        // Resets the stored form, since the previous round's Apply replaced it, so this round is
        // compared against its own document.
        sensor.node.set_gui_config(sensor.form);
        const size_t before = sensor.applied.size();
        // Called directly so Apply runs even when its button is disabled or hidden.
        panel.apply_device_settings();
        ASSERT_EQ(sensor.applied.size(), before + 1) << "round " << round;
        const QJsonObject sent = sensor.applied.back().object();
        const QJsonObject kept = sensor.form.object();
        EXPECT_EQ(sent.value("other"), kept.value("other")) << "round " << round;
        // A config_gui that is not an object must come back whole; otherwise its buttons must come
        // back unchanged.
        if (!kept.value("config_gui").isObject())
            EXPECT_EQ(sent.value("config_gui"), kept.value("config_gui")) << "round " << round;
        else
            EXPECT_EQ(sent.value("config_gui").toObject().value("buttons"),
                      kept.value("config_gui").toObject().value("buttons"))
                << "round " << round;
        // Lets queued events run before the next round.
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace varn::test
