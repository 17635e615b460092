/*
 * Builds the orbit panel in code. After setup_frame, it adds a label and field row for each of
 * signal X, signal Y, time, start, stop, turns and frequency, in that order. retranslate then sets
 * the label texts under the orbit_widget translation context; calling it again reads the
 * translations anew.
 */
#include "gui/orbit/form.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <tuple>

namespace varn::gui::orbit {

namespace {

constexpr const char* context = "orbit_widget";

} // namespace

void form::setup(QWidget* panel)
{
    // A name the panel already has is kept.
    if (panel->objectName().isEmpty())
        panel->setObjectName(context);
    panel->resize(624, 586);

    setup_frame(panel);
    verticalLayout_2->setSpacing(1);
    formLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    formLayout->setLabelAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);

    sig_x_label = new QLabel(frame);
    sig_x = new QComboBox(frame);
    add_row(sig_x_label, "sig_x_label", sig_x, "sig_x");
    sig_y_label = new QLabel(frame);
    sig_y = new QComboBox(frame);
    add_row(sig_y_label, "sig_y_label", sig_y, "sig_y");
    // Each tuple points at a label member and a spin box member along with their object names, so
    // the four spin box rows are made alike, in list order.
    for (auto [label, label_name, box, box_name] : {std::tuple{&time_label, "time_label", &time, "time"},
                                                    std::tuple{&start_label, "start_label", &start, "start"},
                                                    std::tuple{&stop_label, "stop_label", &stop, "stop"},
                                                    std::tuple{&turns_label, "turns_label", &turns, "turns"}}) {
        *label = new QLabel(frame);
        *box = new QDoubleSpinBox(frame);
        add_row(*label, label_name, *box, box_name);
    }
    freq_label = new QLabel(frame);
    freq = new QLineEdit(frame);
    add_row(freq_label, "freq_label", freq, "freq");
    // The frequency field is disabled, so it only shows a value.
    freq->setEnabled(false);
    freq->setMaximumWidth(100);
    freq->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    freq->setMaxLength(200);
    freq->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    freq->setClearButtonEnabled(false);

    // Texts are set last, once every label exists.
    retranslate(panel);
}

void form::retranslate(QWidget* panel)
{
    panel->setWindowTitle(QCoreApplication::translate(context, "Form"));
    sig_x_label->setText(QCoreApplication::translate(context, "Signal X"));
    sig_y_label->setText(QCoreApplication::translate(context, "Signal Y"));
    time_label->setText(QCoreApplication::translate(context, "Time"));
    start_label->setText(QCoreApplication::translate(context, "Start"));
    stop_label->setText(QCoreApplication::translate(context, "Stop"));
    turns_label->setText(QCoreApplication::translate(context, "Turns"));
    freq_label->setText(QCoreApplication::translate(context, "Frequency"));
}

} // namespace varn::gui::orbit
