#pragma once

#include "gui/indicator_panel.h"

namespace varn::gui {

class freq_indicator;

// A freq_indicator beside the channel tree and the time box.
class VARN_GUI_EXPORT freq_widget : public indicator_panel
{
    Q_OBJECT

public:
    freq_widget(QWidget* parent, varn::data_model* model);
    ~freq_widget() override;
};

} // namespace varn::gui
