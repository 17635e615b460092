/*
 * Builds the device panel's widgets into a given panel: a stack whose first page stays empty and
 * whose second page holds Apply and First config buttons, right-aligned above a scroll area with
 * two form layouts, the dynamic parameters above the static settings. `setup` creates every widget
 * and layout, sets the button texts through `retranslate` and shows the second page. `retranslate`
 * writes to the buttons that `setup` made, so `setup` has to run first.
 */
#include "gui/config/widget_device_form.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui::config {

namespace {

// Fields widen with the panel, so the controls put into these forms fill the width of the scroll
// area.
QFormLayout* form_layout(const char* name)
{
    auto* layout = new QFormLayout();
    layout->setObjectName(name);
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return layout;
}

} // namespace

void widget_device_form::setup(QWidget* panel)
{
    // A name the caller already gave the panel is kept; only an unnamed panel gets this one.
    if (panel->objectName().isEmpty())
        panel->setObjectName("config_widget_device");
    panel->resize(389, 300);

    horizontalLayout = new QHBoxLayout(panel);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(2);
    horizontalLayout->setContentsMargins(2, 2, 2, 2);
    stackedWidget = new QStackedWidget(panel);
    stackedWidget->setObjectName("stackedWidget");
    horizontalLayout->addWidget(stackedWidget);

    // Index 0 of the stack stays empty, which makes the device page index 1.
    page_3 = new QWidget();
    page_3->setObjectName("page_3");
    stackedWidget->addWidget(page_3);

    page = new QWidget();
    page->setObjectName("page");
    verticalLayout = new QVBoxLayout(page);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(1, 1, 1, 1);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName("horizontalLayout_2");
    // The expanding spacer pushes both buttons to the right edge of the row.
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pb_apply_settings = new QPushButton(page);
    pb_apply_settings->setObjectName("pb_apply_settings");
    horizontalLayout_2->addWidget(pb_apply_settings);
    pb_first_config = new QPushButton(page);
    pb_first_config->setObjectName("pb_first_config");
    horizontalLayout_2->addWidget(pb_first_config);
    verticalLayout->addLayout(horizontalLayout_2);

    scrollArea = new QScrollArea(page);
    scrollArea->setObjectName("scrollArea");
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The vertical bar is always shown, so the usable width does not jump when the form grows
    // taller than the area.
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The contents widget follows the scroll area's width instead of keeping its own size.
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName("scrollAreaWidgetContents");
    verticalLayout_2 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_2->setObjectName("verticalLayout_2");
    // Added first, so the sensor's dynamic parameters sit above the static settings form.
    flayoutConfigDynamicGui = form_layout("flayoutConfigDynamicGui");
    verticalLayout_2->addLayout(flayoutConfigDynamicGui);
    flayoutConfigGui = form_layout("flayoutConfigGui");
    verticalLayout_2->addLayout(flayoutConfigGui);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);
    // A spacer that does not grow: the table and the form share the height.
    verticalLayout->addItem(new QSpacerItem(20, 2, QSizePolicy::Minimum, QSizePolicy::Fixed));

    stackedWidget->addWidget(page);
    retranslate(panel);
    // Index 1 is `page`, because `page_3` was added to the stack before it.
    stackedWidget->setCurrentIndex(1);
}

void widget_device_form::retranslate(QWidget* panel)
{
    panel->setWindowTitle(QCoreApplication::translate("config_widget_device", "Form"));
    pb_apply_settings->setText(QCoreApplication::translate("config_widget_device", "Apply settings"));
    pb_first_config->setText(QCoreApplication::translate("config_widget_device", "First config"));
}

} // namespace varn::gui::config
