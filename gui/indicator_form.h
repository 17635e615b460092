#pragma once

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace varn::gui {

// The widgets of an indicator: the channel name on top, a line of name,
// value and unit in the middle and an annotation below, all in large type.
// Built into the indicator by `setup`; the placeholder texts belong to the
// "indicator" translation context.
struct indicator_form
{
    void setup(QWidget* indicator);
    void retranslate(QWidget* indicator);

    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* indicator_frame = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* input = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* name = nullptr;
    QLabel* value = nullptr;
    QLabel* unit = nullptr;
    QLabel* annotation = nullptr;
};

} // namespace varn::gui
