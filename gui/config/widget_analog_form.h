#pragma once

class QHBoxLayout;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace varn::gui::config {

// The widgets of the channel panel, built into the panel by `setup`; their
// texts belong to the "config_widget_analog" translation context.
struct widget_analog_form
{
    void setup(QWidget* panel);
    void retranslate(QWidget* panel);

    QVBoxLayout* verticalLayout = nullptr;
    QSplitter* splitter = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    // The empty first page, shown for channels without a page of their own.
    QWidget* page = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
};

} // namespace varn::gui::config
