/*
 * Builds the configuration tree panel into a given panel: a horizontal splitter with the
 * header-less tree view on the left and a stack on the right whose only page is empty, then sets
 * the window title.
 */
#include "gui/config/widget_form.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui::config {

void widget_form::setup(QWidget* panel)
{
    if (panel->objectName().isEmpty())
        panel->setObjectName("config_widget");

    verticalLayout = new QVBoxLayout(panel);
    verticalLayout->setObjectName("verticalLayout");
    splitter = new QSplitter(panel);
    splitter->setObjectName("splitter");
    splitter->setOrientation(Qt::Horizontal);
    view = new QTreeView(splitter);
    view->setObjectName("view");
    // Editing starts only by clicking an already selected item or pressing the edit key, so a
    // double click does not open an editor.
    view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Items can both be dragged out of the tree and dropped onto it.
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setHeaderHidden(true);
    splitter->addWidget(view);
    stackedWidget = new QStackedWidget(splitter);
    stackedWidget->setObjectName("stackedWidget");
    page_2 = new QWidget();
    page_2->setObjectName("page_2");
    // This empty page is index 0 of the stack.
    stackedWidget->addWidget(page_2);
    splitter->addWidget(stackedWidget);
    verticalLayout->addWidget(splitter);

    retranslate(panel);
}

void widget_form::retranslate(QWidget* panel)
{
    panel->setWindowTitle(QCoreApplication::translate("config_widget", "Form"));
}

} // namespace varn::gui::config
