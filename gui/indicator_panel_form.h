#pragma once

#include "gui/channel_frame_form.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace varn::gui {

// The widgets of an indicator panel: a splitter whose right pane holds the
// channel tree and a form with the measuring time and, for the AC panel, the
// unit; the panel puts its indicator into the left pane. Built into the
// panel by `setup`; the texts are translated in the context of the panel's
// class, whose name is also the panel's object name.
struct indicator_panel_form : channel_frame_form
{
    // `name` is the panel's object name; `with_unit` adds the unit row.
    void setup(QWidget* panel, const char* name, bool with_unit);
    void retranslate(QWidget* panel);

    QLabel* timeLabel = nullptr;
    QDoubleSpinBox* time = nullptr;
    // Only in the AC panel; null elsewhere.
    QLabel* unitLabel = nullptr;
    QComboBox* unit = nullptr;
    const char* context = "";
};

} // namespace varn::gui
