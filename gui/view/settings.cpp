/*
 * Builds a two-column table of editors from a JSON description of parameters and reports each edit
 * by name through set_parameter, which a subclass overrides. update_view rebuilds every row: a
 * label in column 0 and, chosen by the row's type, an editor in column 1 tagged with the parameter
 * name. Each editor's signal reaches a set_* handler, which converts the value, calls report and
 * then refreshes. report turns rebuilding off while set_parameter runs. cross and union_ merge two
 * descriptions into the rows and values they share, and update_parameter writes a single value
 * into the shown editors without a rebuild.
 */
#include "gui/view/settings.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "core/device.h"
#include "core/logger.h"
#include "core/node_registry.h"
#include "gui/color_box.h"
#include "gui/source_selector.h"
#include "gui/view/model_registry.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QDoubleValidator>
#include <QtGui/QIcon>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace varn::gui::view {

namespace {

// This dynamic property holds the reported parameter name on each editor.
const char* const p_parameter = "parameter";
// The text a number field was built with, shown again when an edit applies
// nothing.
const char* const p_shown = "shown_text";
// This dynamic property holds the value an editor was built with or last reported, so a real
// change can be told from a mere loss of focus.
const char* const p_current = "current_value";

const QString k_type = QStringLiteral("type");
const QString k_label = QStringLiteral("label");
const QString k_value = QStringLiteral("value");
const QString k_min = QStringLiteral("min");
const QString k_max = QStringLiteral("max");
const QString k_prec = QStringLiteral("prec");
const QString k_items = QStringLiteral("items");
const QString k_data = QStringLiteral("data");

// The reported name: a key shorter than its prefix is reported whole.
QString parameter_of(const QString& key)
{
    // Drops the first three characters of the key; for example, "01_gain" is reported as "gain",
    // while "ab" is kept whole.
    return key.size() < 3 ? key : key.mid(3);
}

// An address from a description: only a non-negative whole number is one.
quint64 address_of(const QJsonValue& v)
{
    // A string or a missing value is no address; 0 means none throughout.
    if (!v.isDouble())
        return 0;
    // toInteger(-1) gives -1 for a value that is not an integer, such as 2.5, so it ends at 0 just
    // like zero and negative values.
    const qint64 a = v.toInteger(-1);
    return a > 0 ? quint64(a) : 0;
}

QString text_of(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    // Uses fifteen significant digits, so 0.1 prints as "0.1".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// The current entry of a list built from "items": the last object entry
// whose "data" equals the row's (both missing counts as equal), else the
// whole number in "value", else none.
int current_entry(const QJsonObject& row, const QJsonArray& items)
{
    // The loop keeps the last match: with items [{data:1},{data:2},{data:1}] and row data 1, the
    // entry is 2.
    const bool row_has_data = row.contains(k_data);
    int found = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isObject())
            continue;
        const auto item = items.at(i).toObject();
        const bool item_has_data = item.contains(k_data);
        if (row_has_data == item_has_data && (!row_has_data || item.value(k_data) == row.value(k_data)))
            found = int(i);
    }
    if (found >= 0)
        return found;
    const auto v = row.value(k_value);
    if (!v.isDouble())
        return -1;
    const double d = v.toDouble();
    // A value that is fractional, below -1 or past int gives -1; 2.0 gives 2 and 2.5 gives -1,
    // while -1 itself passes through as no entry.
    if (d != std::floor(d) || d < -1 || d > std::numeric_limits<int>::max())
        return -1;
    return int(d);
}

// The larger or smaller of two optional bounds, or whichever exists.
void merge_bound(QJsonObject& out, const QJsonObject& a, const QJsonObject& b, const QString& key, bool larger)
{
    if (a.contains(key) && b.contains(key)) {
        // When both bounds exist, larger picks the greater of the two; for example, min 0 and min
        // 5 give 5.
        const double x = a.value(key).toDouble(), y = b.value(key).toDouble();
        out[key] = larger ? std::max(x, y) : std::min(x, y);
    } else if (a.contains(key)) {
        out[key] = a.value(key);
    } else if (b.contains(key)) {
        out[key] = b.value(key);
    }
}

void copy_when_equal(QJsonObject& out, const QJsonObject& a, const QJsonObject& b, const QString& key)
{
    // Differing values are left out, so the merged row has no common value.
    if (a.contains(key) && b.contains(key) && a.value(key) == b.value(key))
        out[key] = a.value(key);
}

} // namespace

settings::settings(data_model* model, QWidget* parent)
    : QTableWidget(parent), _model(model)
{
    // Column 0 holds the label and column 1 the editor.
    setColumnCount(2);
    setSelectionMode(QAbstractItemView::NoSelection);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    // Every list editor wears the drop-down style; set once here, it reaches
    // them all through the cascade instead of being parsed for each editor on
    // every rebuild.
    setStyleSheet(drop_down_style());
}

settings::~settings()
{
    // A focused editor finishes its editing while the widgets go down, when
    // the subclass that would refresh is gone already.
    retire_editors();
}

const QString& settings::drop_down_style()
{
    static const QString style = QStringLiteral(
        "QComboBox {border: 0px;} QComboBox::drop-down {subcontrol-origin: padding; subcontrol-position: top "
        "right;width: 15px;border-left-width: 0px;} QComboBox::down-arrow {image: url(:/common/down-arrow); } "
        "QComboBox QAbstractItemView {selection-color: black;}");
    return style;
}

QString settings::get_double_text(const QJsonValue& value, const QJsonValue& prec)
{
    if (!value.isDouble())
        return QString();
    const double v = value.toDouble();
    int decimals = 0;
    // An explicit prec is used, clamped to 0..17; otherwise the number of decimals shrinks with
    // the magnitude, so 0.5 shows 6 decimals, 42 shows "42.0000" and 123456 shows "123456".
    if (!prec.isNull() && !prec.isUndefined()) {
        decimals = std::clamp(prec.toInt(), 0, 17);
    } else {
        const double a = std::abs(v);
        decimals = a < 1 ? 6 : a < 10 ? 5 : a < 100 ? 4 : a < 1000 ? 3 : a < 10000 ? 2 : a < 100000 ? 1 : 0;
    }
    return QString::number(v, 'f', decimals);
}

// The default does nothing; subclasses receive each edit here.
void settings::set_parameter(const QString&, const QVariant&)
{
}

void settings::set_cell_widget(int row, QWidget* widget)
{
    // Editors always go to column 1, which retire_editors and update_parameter scan.
    setCellWidget(row, 1, widget);
}

void settings::retire_editors()
{
    // The old editors are deleted later, and a focused one may still
    // finish its editing on the way out: nothing it says counts any more.
    for (int r = 0; r < rowCount(); ++r) {
        if (auto* w = cellWidget(r, 1)) {
            // Both the editor and its children (a list box's line edit, an apply button) may hold
            // connections to this table.
            disconnect(w, nullptr, this, nullptr);
            for (auto* child : w->findChildren<QObject*>())
                disconnect(child, nullptr, this, nullptr);
        }
    }
}

void settings::update_view(const QJsonObject& description)
{
    // Skipped while report runs set_parameter, so a rebuild asked for from inside it is dropped;
    // the handler's own refresh follows report.
    if (!_updates_enabled)
        return;
    retire_editors();
    clearSpans();
    // The rows drop to 0 first, so every old row and its editor are gone before the new count is
    // set.
    setRowCount(0);
    clear();
    setRowCount(int(description.size()));
    clearSpans();
    const QPalette pal = palette();

    int n = 0;
    // n counts rows in the description's key order, which QJsonObject keeps sorted.
    for (auto it = description.begin(); it != description.end(); ++it, ++n) {
        const QJsonObject row = it.value().toObject();
        const QString name = parameter_of(it.key());
        auto* label = new QTableWidgetItem(row.value(k_label).toString());
        // Labels can be neither selected nor edited; the palette's normal text colour is set so
        // they are not drawn greyed.
        label->setFlags(Qt::NoItemFlags);
        label->setForeground(pal.color(QPalette::Text));
        setItem(n, 0, label);

        const QString type = row.value(k_type).toString();
        QWidget* editor = nullptr;
        // Any type that contains "double" gets a number field; source and device rows need the
        // data model and get no editor without it; an unknown type gets a read-only label.
        if (type == QLatin1String("color"))
            editor = color_editor(row);
        else if (type.contains(QLatin1String("double")))
            editor = number_editor(row);
        else if (type == QLatin1String("combobox"))
            editor = combobox_editor(row);
        else if (type == QLatin1String("source"))
            editor = _model ? source_editor(row) : nullptr;
        else if (type == QLatin1String("device"))
            editor = _model ? device_editor(row) : nullptr;
        else if (type == QLatin1String("text"))
            editor = text_editor(row);
        else if (type == QLatin1String("checkbox"))
            editor = checkbox_editor(row);
        else if (type == QLatin1String("group")) {
            QFont f = label->font();
            f.setWeight(QFont::Bold);
            label->setFont(f);
            // A group row is a bold heading spanning both columns, with no editor.
            setSpan(n, 0, 1, 2);
        } else
            editor = read_only_editor(row, name);

        if (!editor)
            continue;
        editor->setProperty(p_parameter, name);
        // An editable list's line edit carries the name too, because set_text_parameter_value
        // reports through the line edit.
        if (auto* box = qobject_cast<QComboBox*>(editor); box && box->lineEdit())
            box->lineEdit()->setProperty(p_parameter, name);
        set_cell_widget(n, editor);
    }
    resizeColumnToContents(0);
    resize_column_1();
}

QWidget* settings::color_editor(const QJsonObject& row)
{
    auto* box = new color_box(nullptr, QStringLiteral("border-color: rgb(255, 255, 255); border-width: 3px; "
                                                      "border-style: solid;"));
    box->setMinimumSize(10, 21);
    // Only the low 24 bits count and the alpha is forced opaque; for example, a value of 255 shows
    // opaque blue.
    const auto rgb = quint32(row.value(k_value).toInteger(0)) & 0xffffffu;
    box->set_color(QColor::fromRgb(QRgb(0xff000000u | rgb)));
    // The colour is reported as its rgba number, alpha included.
    QObject::connect(box, &color_box::color_changed, this, [this, box](QColor c) { set_color(box, c); });
    return box;
}

QWidget* settings::number_editor(const QJsonObject& row)
{
    auto* edit = new QLineEdit();
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("border-width: 0px;"));
    // The C locale makes a dot the decimal sign, matching the parse in set_double_parameter_value.
    edit->setLocale(QLocale::c());
    const auto value = row.value(k_value);
    // Without a numeric value the field starts empty and compares against 0.
    edit->setProperty(p_current, value.isDouble() ? value.toDouble() : 0.0);
    // Missing bounds become infinities, which leave the clamp in set_double_parameter_value
    // without effect.
    edit->setProperty("min", row.contains(k_min) ? row.value(k_min).toDouble()
                                                 : -std::numeric_limits<double>::infinity());
    edit->setProperty("max", row.contains(k_max) ? row.value(k_max).toDouble()
                                                 : std::numeric_limits<double>::infinity());
    edit->setProperty("prec", row.contains(k_prec) ? row.value(k_prec).toVariant() : QVariant());
    // Tags the field for update_parameter, which refreshes only line edits tagged "double".
    edit->setProperty("type", QStringLiteral("double"));
    if (row.contains(k_value))
        edit->setText(get_double_text(value, row.value(k_prec)));
    edit->setProperty(p_shown, edit->text());
    QObject::connect(edit, &QLineEdit::editingFinished, this, [this, edit] { set_double_parameter_value(edit); });
    return edit;
}

QWidget* settings::combobox_editor(const QJsonObject& row)
{
    auto* box = new QComboBox();
    box->setFrame(false);
    // Sends wheel events through eventFilter, which swallows them, so scrolling the table does not
    // change the list.
    box->installEventFilter(this);
    box->setIconSize(QSize(16, 16));
    const bool editable = row.value(QStringLiteral("editable")).toBool();
    box->setEditable(editable);
    const auto value = row.value(k_value);
    // Only a string value counts as the current text of an editable list.
    box->setProperty(p_current, value.isString() ? value.toString() : QString());

    int current = -1;
    // A model's handle (model_registry): a stale or made-up number names no
    // model, and the list is left empty.
    if (const auto m = address_of(row.value(QStringLiteral("model")))) {
        if (auto* model = model_registry::find(m)) {
            box->setModel(model);
            // A list backed by a model has no items array, so only a whole-number value selects an
            // entry.
            current = current_entry(QJsonObject{{k_value, value}}, {});
        } else {
            logger::warning(QStringLiteral("settings"),
                            QStringLiteral("row \"%1\" names no live item model (%2); its list is empty")
                                .arg(row.value(k_label).toString())
                                .arg(m));
        }
    } else {
        const auto items = row.value(k_items).toArray();
        for (const auto& item : items) {
            if (item.isObject()) {
                const auto o = item.toObject();
                const auto icon = o.value(QStringLiteral("icon")).toString();
                box->addItem(icon.isEmpty() ? QIcon() : QIcon(icon), o.value(QStringLiteral("text")).toString(),
                             o.contains(k_data) ? o.value(k_data).toVariant() : QVariant());
            } else {
                box->addItem(item.toString());
            }
        }
        current = current_entry(row, items);
    }
    // An entry number beyond the list becomes -1, meaning no entry.
    box->setCurrentIndex(current < box->count() ? current : -1);

    if (editable) {
        auto* line = box->lineEdit();
        line->setProperty(p_current, box->property(p_current));
        // The edit line shows the value as text, whichever entry was picked above.
        box->setCurrentText(text_of(value));
        QObject::connect(line, &QLineEdit::editingFinished, this,
                         [this, line] { set_text_parameter_value(line, false); });
        // Picking an entry changes the line's text, so both paths report through the line edit.
        QObject::connect(box, &QComboBox::currentIndexChanged, this,
                         [this, line](int) { set_text_parameter_value(line, false); });
    } else {
        QObject::connect(box, &QComboBox::currentIndexChanged, this,
                         [this, box](int index) { set_combobox_parameter_value(box, index); });
    }
    return box;
}

QWidget* settings::source_editor(const QJsonObject& row)
{
    auto* selector = new source_selector(_model, nullptr);
    // A bare address from a description: only a live channel is taken.
    selector->set_source(node_registry::find_as<analog_data>(address_of(row.value(k_value))));
    QObject::connect(selector, &source_selector::changed, this, [this, selector] { set_source(selector); });
    return selector;
}

QWidget* settings::device_editor(const QJsonObject& row)
{
    auto* box = new QComboBox();
    box->setModel(_model);
    const auto dev = node_registry::find_as<device>(address_of(row.value(k_value)));
    // A device that is not found, or not in the model, shows no entry.
    box->setCurrentIndex(dev ? _model->index_of(dev) : -1);
    QObject::connect(box, &QComboBox::currentIndexChanged, this,
                     [this, box](int index) { set_device(box, index); });
    return box;
}

QWidget* settings::text_editor(const QJsonObject& row)
{
    auto* edit = new QLineEdit();
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("border-width: 0px;"));
    edit->setText(row.value(k_value).toString());
    // Without a value of its own (objects whose texts differ) the row speaks
    // only when the user typed in it: leaving it must not blank every name.
    const bool only_when_modified = !row.contains(k_value);
    QObject::connect(edit, &QLineEdit::editingFinished, this,
                     [this, edit, only_when_modified] { set_text_parameter_value(edit, only_when_modified); });
    return edit;
}

QWidget* settings::checkbox_editor(const QJsonObject& row)
{
    auto* box = new QCheckBox();
    const auto value = row.value(k_value);
    // Three states only for a merged row without a common value: a box with
    // a value of its own must go from unchecked to checked in one click.
    box->setTristate(value.isNull() || value.isUndefined());
    if (value.isNull() || value.isUndefined())
        box->setCheckState(Qt::PartiallyChecked);
    else
        box->setCheckState(value.toBool() ? Qt::Checked : Qt::Unchecked);
    // Uses clicked rather than a state signal, so the setCheckState calls above report nothing.
    QObject::connect(box, &QCheckBox::clicked, this, [this, box] { set_bool_parameter_value(box); });
    return box;
}

QWidget* settings::read_only_editor(const QJsonObject& row, const QString& name)
{
    auto* label = new QLabel();
    label->setStyleSheet(QStringLiteral("QLabel {color: #606060;}"));
    // to_double shows the value in number format, and update_parameter keeps formatting it that
    // way.
    const bool to_double = row.value(QStringLiteral("to_double")).toBool();
    label->setProperty("to_double", to_double);
    label->setProperty("prec", row.contains(k_prec) ? row.value(k_prec).toVariant() : QVariant());
    label->setText(to_double ? get_double_text(row.value(k_value), row.value(k_prec)) : text_of(row.value(k_value)));
    // apply_button adds a tool button inside the label that reports the label's text.
    if (row.value(QStringLiteral("apply_button")).toBool()) {
        auto* layout = new QHBoxLayout(label);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        auto* button = new QToolButton(label);
        // The button, not the label, carries the name, since apply_parameter_value reports through
        // the button.
        button->setProperty(p_parameter, name);
        button->setIcon(QIcon(QStringLiteral(":/common/btn_checked")));
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        button->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0);"));
        layout->addWidget(button);
        QObject::connect(button, &QToolButton::clicked, this, [this, button] { apply_parameter_value(button); });
    }
    return label;
}

void settings::report(QObject* editor, const QVariant& value)
{
    // Rebuilds are off during set_parameter; each handler refreshes itself afterwards.
    _updates_enabled = false;
    set_parameter(editor->property(p_parameter).toString(), value);
    _updates_enabled = true;
}

void settings::refresh()
{
    // The scroll position survives the rebuild.
    const int position = verticalScrollBar()->value();
    refresh_view();
    verticalScrollBar()->setValue(position);
}

void settings::queued_update_view()
{
    // Deferred to the event loop, so the list box finishes its own signal before the table is
    // rebuilt.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void settings::set_double_parameter_value(QLineEdit* editor)
{
    QDoubleValidator validator;
    validator.setLocale(QLocale::c());
    // Scientific notation is accepted, for example "1e-3".
    validator.setNotation(QDoubleValidator::ScientificNotation);
    QString text = editor->text();
    int pos = 0;
    if (validator.validate(text, pos) == QValidator::Acceptable) {
        bool ok = false;
        double v = QLocale::c().toDouble(text, &ok);
        // Infinity and NaN never apply.
        if (ok && std::isfinite(v)) {
            bool has = false;
            // Clamps into [min, max]; for example, 150 with max 100 becomes 100.
            const double min = editor->property("min").toDouble(&has);
            if (has)
                v = std::max(v, min);
            const double max = editor->property("max").toDouble(&has);
            if (has)
                v = std::min(v, max);
            // A value equal to the last one reported is not reported again, and the text is put
            // back below.
            if (v != editor->property(p_current).toDouble()) {
                report(editor, v);
                // Stored before the refresh, so the field compares against the new value from then
                // on.
                editor->setProperty(p_current, v);
                refresh();
                return;
            }
        }
    }
    // Nothing applied (the field merely lost its focus, or holds no number):
    // it shows its value again. A rebuild here would retire the editor that
    // the focus is moving to, and the click that moved it would be lost.
    editor->setText(editor->property(p_shown).toString());
}

void settings::set_text_parameter_value(QLineEdit* editor, bool only_when_modified)
{
    const QString text = editor->text();
    const QVariant current = editor->property(p_current);
    // With a current value, only a different text reports; without one, an only_when_modified row
    // reports only after typing, so a merged name row left untouched reports nothing.
    if (current.isValid() ? text == current.toString() : (only_when_modified && !editor->isModified()))
        return;
    report(editor, text);
    refresh();
}

void settings::set_combobox_parameter_value(QComboBox* editor, int index)
{
    const QVariant data = editor->itemData(index);
    // An entry's data is reported when it has some, else its position.
    report(editor, data.isNull() ? QVariant(index) : data);
    queued_update_view();
}

void settings::set_bool_parameter_value(QCheckBox* editor)
{
    report(editor, editor->isChecked());
    refresh();
}

void settings::set_color(QWidget* editor, const QColor& color)
{
    report(editor, QVariant::fromValue(uint(color.rgba())));
    refresh();
}

void settings::set_source(source_selector* editor)
{
    const auto* chosen = qobject_cast<const varn::data_model_node*>(editor->source());
    // The node's handle is reported, not its address; 0 when nothing, or something that is not a
    // node, is chosen.
    report(editor, QVariant::fromValue(chosen ? chosen->handle() : quint64(0)));
    refresh();
}

void settings::set_device(QComboBox* editor, int index)
{
    // Index is the row number among the data model's top-level rows.
    const auto node = _model->node(_model->index(index, 0));
    report(editor, QVariant::fromValue(node ? node->handle() : quint64(0)));
    refresh();
}

void settings::apply_parameter_value(QToolButton* button)
{
    auto* label = qobject_cast<QLabel*>(button->parentWidget());
    // The label's shown text is the value applied.
    report(button, label ? label->text() : QString());
    refresh();
}

void settings::update_parameter(const QString& name, const QVariant& value)
{
    const QJsonValue json = QJsonValue::fromVariant(value);
    for (int r = 0; r < rowCount(); ++r) {
        QWidget* w = cellWidget(r, 1);
        if (!w || w->property(p_parameter).toString() != name)
            continue;
        // Branches in order: an exact QLabel (not a subclass), then number fields, then list boxes
        // other than source selectors; other editors are not updated.
        if (w->metaObject() == &QLabel::staticMetaObject) {
            auto* label = static_cast<QLabel*>(w);
            label->setText(label->property("to_double").toBool()
                               ? get_double_text(json, QJsonValue::fromVariant(label->property("prec")))
                               : value.toString());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w);
                   edit && edit->property("type").toString() == QLatin1String("double")) {
            edit->setText(get_double_text(json, QJsonValue::fromVariant(edit->property("prec"))));
        } else if (auto* box = qobject_cast<QComboBox*>(w); box && !qobject_cast<source_selector*>(w)) {
            // A value shown is not an edit: the list must not report it.
            const QSignalBlocker block(box);
            if (box->isEditable())
                box->setCurrentText(value.toString());
            else
                box->setCurrentIndex(value.toInt());
            // The new value becomes current, so a later edit equal to it is not reported.
            box->setProperty(p_current, value);
            if (box->lineEdit())
                box->lineEdit()->setProperty(p_current, value);
        }
    }
}

QJsonObject settings::cross(const QJsonObject& a, const QJsonObject& b) const
{
    QJsonObject result;
    // Only keys present in both descriptions survive, each merged by union_.
    for (auto it = a.begin(); it != a.end(); ++it)
        if (b.contains(it.key()))
            result.insert(it.key(), union_(it.value().toObject(), b.value(it.key()).toObject()));
    return result;
}

QJsonObject settings::union_(const QJsonObject& a, const QJsonObject& b) const
{
    QJsonObject result;
    // Different types, or a type in one row only, give an empty row, which update_view shows as an
    // empty read-only label.
    if (a.value(k_type) != b.value(k_type))
        return result;
    if (a.contains(k_type))
        result[k_type] = a.value(k_type);
    if (a.contains(k_label))
        result[k_label] = a.value(k_label);
    const QString type = a.value(k_type).toString();
    copy_when_equal(result, a, b, k_value);
    if (type == QLatin1String("double")) {
        // The largest min and the smallest max make a range that fits both objects; prec takes the
        // greater number of decimals.
        merge_bound(result, a, b, k_min, true);
        merge_bound(result, a, b, k_max, false);
        merge_bound(result, a, b, k_prec, true);
    } else if (type == QLatin1String("combobox")) {
        // -1 marks a list with no common entry.
        if (!result.contains(k_value))
            result[k_value] = -1;
        copy_when_equal(result, a, b, k_data);
        copy_when_equal(result, a, b, k_items);
    }
    return result;
}

bool settings::eventFilter(QObject* watched, QEvent* event)
{
    // Wheel events over watched editors are dropped, so scrolling never changes a value; the
    // scroll bars still receive theirs.
    if (event->type() == QEvent::Wheel && watched != verticalScrollBar() && watched != horizontalScrollBar())
        return true;
    return QTableWidget::eventFilter(watched, event);
}

void settings::resizeEvent(QResizeEvent* event)
{
    // Column 1 is resized before the base handling.
    resize_column_1();
    QTableWidget::resizeEvent(event);
}

void settings::resize_column_1()
{
    int width = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->width() : this->width();
    if (verticalScrollBar()->isVisible())
        width -= verticalScrollBar()->width();
    // Column 1 takes the rest; for example, 300 wide, with a 14-wide vertical bar and column 0 at
    // 100, leaves 300 − 14 − 100 − 3 = 183.
    setColumnWidth(1, width - columnWidth(0) - 3);
}

} // namespace varn::gui::view
