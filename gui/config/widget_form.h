#pragma once

class QSplitter;
class QStackedWidget;
class QTreeView;
class QVBoxLayout;
class QWidget;

namespace varn::gui::config {

// The widgets of the configuration tree panel, built into the panel by
// `setup`; their texts belong to the "config_widget" translation context.
struct widget_form
{
    void setup(QWidget* panel);
    void retranslate(QWidget* panel);

    QVBoxLayout* verticalLayout = nullptr;
    QSplitter* splitter = nullptr;
    QTreeView* view = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    // The empty first page, shown while no node is current.
    QWidget* page_2 = nullptr;
};

} // namespace varn::gui::config
