#pragma once

class QFormLayout;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace varn::gui::config {

// The widgets of the device panel, built into the panel by `setup`; their
// texts belong to the "config_widget_device" translation context.
struct widget_device_form
{
    void setup(QWidget* panel);
    void retranslate(QWidget* panel);

    QHBoxLayout* horizontalLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    // Never shown: the stack's first page.
    QWidget* page_3 = nullptr;
    // The device page: settings table (inserted by the panel), buttons,
    // the scroll area of the device settings form, spacer.
    QWidget* page = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* pb_apply_settings = nullptr;
    QPushButton* pb_first_config = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFormLayout* flayoutConfigDynamicGui = nullptr;
    QFormLayout* flayoutConfigGui = nullptr;
};

} // namespace varn::gui::config
