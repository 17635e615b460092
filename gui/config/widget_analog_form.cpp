/*
 * Builds the channel panel's widget tree by hand: a vertical layout holding a vertical splitter,
 * inside it a stacked widget whose one page is empty, and then the translated window title.
 */
#include "gui/config/widget_analog_form.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui::config {

void widget_analog_form::setup(QWidget* panel)
{
    // A name the panel already has is kept.
    if (panel->objectName().isEmpty())
        panel->setObjectName("config_widget_analog");

    verticalLayout = new QVBoxLayout(panel);
    verticalLayout->setObjectName("verticalLayout");
    splitter = new QSplitter(panel);
    splitter->setObjectName("splitter");
    splitter->setOrientation(Qt::Vertical);
    stackedWidget = new QStackedWidget(splitter);
    stackedWidget->setObjectName("stackedWidget");
    // The Ignored vertical policy lets the splitter shrink the stack to any height, whatever its
    // pages ask for.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    stackedWidget->setSizePolicy(policy);
    stackedWidget->setFrameShape(QFrame::NoFrame);
    page = new QWidget();
    page->setObjectName("page");
    horizontalLayout_7 = new QHBoxLayout(page);
    horizontalLayout_7->setObjectName("horizontalLayout_7");
    stackedWidget->addWidget(page);
    splitter->addWidget(stackedWidget);
    verticalLayout->addWidget(splitter);

    retranslate(panel);
}

void widget_analog_form::retranslate(QWidget* panel)
{
    panel->setWindowTitle(QCoreApplication::translate("config_widget_analog", "Form"));
}

} // namespace varn::gui::config
