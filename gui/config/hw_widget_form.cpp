/*
 * Builds each hardware page's form in code. A few helpers name the page, translate its texts in
 * the page's context, and make labels, line edits and whole-number spin boxes without buttons.
 * Each setup method adds its rows in order and stores the widgets in the struct's fields. Every
 * widget is parented to the page, so the page owns and deletes them; the struct only points to
 * them.
 */
#include "gui/config/hw_widget_form.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace varn::gui::config {

namespace {

// The layout installs itself on the page through the constructor's parent argument.
QFormLayout* start(QWidget* page, const char* name, const char* context)
{
    page->setObjectName(name);
    page->setWindowTitle(QCoreApplication::translate(context, "Form"));
    auto* layout = new QFormLayout(page);
    layout->setObjectName("formLayout");
    return layout;
}

QLabel* make_label(QWidget* page, const char* name, const char* context, const char* text)
{
    auto* l = new QLabel(QCoreApplication::translate(context, text), page);
    l->setObjectName(name);
    return l;
}

// No arrow buttons and zero decimals, so the box holds typed whole numbers, with the value clamped
// into min .. max by the spin box.
QDoubleSpinBox* number(QWidget* page, const char* name, double min, double max, double value)
{
    auto* box = new QDoubleSpinBox(page);
    box->setObjectName(name);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setDecimals(0);
    box->setRange(min, max);
    box->setValue(value);
    return box;
}

QLineEdit* id_field(QWidget* page)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName("id");
    return edit;
}

} // namespace

void hw_widget_form::setup_dac(QWidget* page)
{
    const char* context = "varn::gui::config::hw_widget_dac";
    formLayout = start(page, "config_hw_widget_dac", context);
    type_label = make_label(page, "type_label", context, "Type");
    type = new QComboBox(page);
    type->setObjectName("type");
    type->setEditable(false);
    formLayout->addRow(type_label, type);
    // Field names such as label_2 and rate are shared across pages; each page's own struct runs
    // just one setup method.
    label_2 = make_label(page, "label_2", context, "ID");
    id = id_field(page);
    formLayout->addRow(label_2, id);
    rate_label = make_label(page, "rate_label", context, "Sampling Rate");
    // Plug-in rates run from 1 to 50 000 000, default 100 000.
    rate = number(page, "rate", 1, 50000000, 100000);
    formLayout->addRow(rate_label, rate);
}

void hw_widget_form::setup_generator(QWidget* page)
{
    const char* context = "varn::gui::config::hw_widget_generator";
    formLayout = start(page, "config_hw_widget_generator", context);
    label_2 = make_label(page, "label_2", context, "ID");
    id = id_field(page);
    formLayout->addRow(label_2, id);
    rate_label = make_label(page, "rate_label", context, "Sampling Rate");
    // The generator allows rates up to 1 000 000 and 1 .. 256 channels, default 2.
    rate = number(page, "rate", 1, 1000000, 100000);
    formLayout->addRow(rate_label, rate);
    label = make_label(page, "label", context, "Channels");
    channel_count = number(page, "channels", 1, 256, 2);
    formLayout->addRow(label, channel_count);
}

void hw_widget_form::setup_audio(QWidget* page)
{
    const char* context = "varn::gui::config::hw_widget_audio";
    formLayout = start(page, "config_hw_widget_audio", context);
    devices = new QComboBox(page);
    devices->setObjectName("devices");
    // The device combo spans the whole row without a label.
    formLayout->addRow(devices);
    freq_label = make_label(page, "freq_label", context, "Sampling Rate");
    // The range is 1 .. 1 until device_changed sets the device's bounds.
    rate = number(page, "rate", 1, 1, 1);
    formLayout->addRow(freq_label, rate);
    label = make_label(page, "label", context, "Channels");
    channels = new QComboBox(page);
    channels->setObjectName("channels");
    formLayout->addRow(label, channels);
    label_2 = make_label(page, "label_2", context, "Sample Format");
    sample_format = new QComboBox(page);
    sample_format->setObjectName("sample_format");
    formLayout->addRow(label_2, sample_format);
}

} // namespace varn::gui::config
