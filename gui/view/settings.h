#pragma once

#include "gui/gui_export.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtWidgets/QTableWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace varn {
class data_model;
}

namespace varn::gui {
class source_selector;
}

namespace varn::gui::view {

// The settings table: one row per entry of a settings description, a label
// and an editor chosen by the entry's type. An edit is reported to the
// subclass by the entry's name (the key without its two-digit prefix and
// underscore), then the subclass is asked for a fresh description and the
// table is rebuilt from it, keeping its scroll position. Several objects are
// edited at once by merging their descriptions with `cross`.
class VARN_GUI_EXPORT settings : public QTableWidget
{
public:
    // `model` serves the channel and device rows; it may be null, and a
    // table without one shows such rows without an editor.
    settings(data_model* model, QWidget* parent);
    ~settings() override;

    // Shows a value that changed by itself in the row of `name`, without a
    // rebuild: read-only labels, number fields and drop-down lists.
    virtual void update_parameter(const QString& name, const QVariant& value);

    // A number as the table shows it: `prec` decimals, or as many as its
    // magnitude leaves room for; empty for anything but a number.
    static QString get_double_text(const QJsonValue& value, const QJsonValue& prec);

    // The drop-down style of list, channel and device editors.
    static const QString& drop_down_style();

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

    // Builds the description of the current objects and passes it to
    // `update_view`.
    virtual void refresh_view() = 0;
    // Applies one edit to the objects.
    virtual void set_parameter(const QString& name, const QVariant& value);
    // Places the editor of `row`; subclasses may wrap or decorate it.
    virtual void set_cell_widget(int row, QWidget* widget);

    void update_view(const QJsonObject& description);
    // `refresh_view` at once, keeping the vertical scroll position.
    void refresh();
    // The scroll-keeping refresh, run from the event loop; nothing happens
    // when the table is gone by then.
    void queued_update_view();

    QJsonObject cross(const QJsonObject& a, const QJsonObject& b) const;
    QJsonObject union_(const QJsonObject& a, const QJsonObject& b) const;

    data_model* model() const { return _model; }
    bool updates_enabled() const { return _updates_enabled; }

private:
    QWidget* number_editor(const QJsonObject& row);
    QWidget* combobox_editor(const QJsonObject& row);
    QWidget* source_editor(const QJsonObject& row);
    QWidget* device_editor(const QJsonObject& row);
    QWidget* text_editor(const QJsonObject& row);
    QWidget* checkbox_editor(const QJsonObject& row);
    QWidget* color_editor(const QJsonObject& row);
    QWidget* read_only_editor(const QJsonObject& row, const QString& name);

    void set_double_parameter_value(QLineEdit* editor);
    void set_text_parameter_value(QLineEdit* editor, bool only_when_modified);
    void set_combobox_parameter_value(QComboBox* editor, int index);
    void set_bool_parameter_value(QCheckBox* editor);
    void set_color(QWidget* editor, const QColor& color);
    void set_source(source_selector* editor);
    void set_device(QComboBox* editor, int index);
    void apply_parameter_value(QToolButton* button);

    // The frame of every edit: the report runs with updates disabled, so a
    // refresh that the objects request meanwhile rebuilds nothing.
    void report(QObject* editor, const QVariant& value);
    void retire_editors();
    void resize_column_1();

    data_model* _model;
    bool _updates_enabled = true;
};

} // namespace varn::gui::view
