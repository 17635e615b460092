#include "gui/indicator_panel_form.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui {

namespace {

template <class W>
W* row_widget(QWidget* parent, const char* name, int width)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setMinimumSize(width, 25);
    return w;
}

} // namespace

void indicator_panel_form::setup(QWidget* panel, const char* name, bool with_unit)
{
    if (panel->objectName().isEmpty())
        panel->setObjectName(name);
    panel->resize(388, 391);

    verticalLayout_2 = new QVBoxLayout(panel);
    verticalLayout_2->setObjectName("verticalLayout_2");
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
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setFormAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    formLayout->setHorizontalSpacing(0);
    formLayout->setVerticalSpacing(2);
    formLayout->setContentsMargins(8, 8, 8, 8);
    timeLabel = row_widget<QLabel>(frame, "timeLabel", 140);
    time = row_widget<QDoubleSpinBox>(frame, "time", 100);
    formLayout->setWidget(0, QFormLayout::LabelRole, timeLabel);
    formLayout->setWidget(0, QFormLayout::FieldRole, time);
    if (with_unit) {
        unitLabel = row_widget<QLabel>(frame, "unitLabel", 140);
        unit = row_widget<QComboBox>(frame, "unit", 100);
        formLayout->setWidget(1, QFormLayout::LabelRole, unitLabel);
        formLayout->setWidget(1, QFormLayout::FieldRole, unit);
    }
    verticalLayout->addLayout(formLayout);

    splitter->addWidget(frame);
    verticalLayout_2->addWidget(splitter);

    context = name;
    retranslate(panel);
}

void indicator_panel_form::retranslate(QWidget* panel)
{
    panel->setWindowTitle(QCoreApplication::translate(context, "Form"));
    timeLabel->setText(QCoreApplication::translate(context, "Time"));
    if (unitLabel)
        unitLabel->setText(QCoreApplication::translate(context, "Unit"));
}

} // namespace varn::gui
