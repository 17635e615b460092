#include "gui/orbit/form.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include <type_traits>

namespace varn::gui::orbit {

namespace {

constexpr const char* context = "orbit_widget";

template <class W>
W* make(QWidget* parent, const char* name, int width)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setMinimumSize(width, 25);
    return w;
}

} // namespace

void form::setup(QWidget* panel)
{
    if (panel->objectName().isEmpty())
        panel->setObjectName(context);
    panel->resize(624, 586);

    verticalLayout_2 = new QVBoxLayout(panel);
    verticalLayout_2->setObjectName("verticalLayout_2");
    verticalLayout_2->setSpacing(1);
    verticalLayout_2->setContentsMargins(1, 1, 1, 1);

    splitter = new QSplitter(panel);
    splitter->setObjectName("splitter");
    splitter->setOrientation(Qt::Horizontal);

    frame = new QFrame(splitter);
    frame->setObjectName("frame");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(1, 1, 1, 1);

    signals_ = new QTreeView(frame);
    signals_->setObjectName("signals_");
    signals_->header()->setVisible(false);
    verticalLayout->addWidget(signals_);

    formLayout = new QFormLayout();
    formLayout->setObjectName("formLayout");
    formLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    formLayout->setLabelAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    formLayout->setFormAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    formLayout->setHorizontalSpacing(0);
    formLayout->setVerticalSpacing(2);
    formLayout->setContentsMargins(8, 8, 8, 8);

    int row = 0;
    auto add_row = [&](QLabel*& label, const char* label_name, auto*& editor, const char* editor_name) {
        label = make<QLabel>(frame, label_name, 140);
        editor = make<std::remove_reference_t<decltype(*editor)>>(frame, editor_name, 100);
        formLayout->setWidget(row, QFormLayout::LabelRole, label);
        formLayout->setWidget(row, QFormLayout::FieldRole, editor);
        ++row;
    };
    add_row(sig_x_label, "sig_x_label", sig_x, "sig_x");
    add_row(sig_y_label, "sig_y_label", sig_y, "sig_y");
    add_row(time_label, "time_label", time, "time");
    add_row(start_label, "start_label", start, "start");
    add_row(stop_label, "stop_label", stop, "stop");
    add_row(turns_label, "turns_label", turns, "turns");
    add_row(freq_label, "freq_label", freq, "freq");
    freq->setEnabled(false);
    freq->setMaximumWidth(100);
    freq->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    freq->setMaxLength(200);
    freq->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    freq->setClearButtonEnabled(false);
    verticalLayout->addLayout(formLayout);

    splitter->addWidget(frame);
    verticalLayout_2->addWidget(splitter);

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
