#pragma once

class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;
class QWidget;

namespace varn::gui {

// The widgets of the dock title bar, built into the bar by `setup`; their
// texts belong to the "dock_title" translation context.
struct dock_title_form
{
    void setup(QWidget* bar);
    void retranslate(QWidget* bar);

    QHBoxLayout* horizontalLayout_2 = nullptr;
    QFrame* frame_title_dock = nullptr;
    // The title row: pin, spacer, line, title, maximize, close.
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* pin = nullptr;
    QSpacerItem* spacer = nullptr;
    QFrame* line = nullptr;
    QLabel* title = nullptr;
    QToolButton* maximize = nullptr;
    QToolButton* close = nullptr;
};

} // namespace varn::gui
