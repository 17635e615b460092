#pragma once

#include "gui/indicator_panel.h"

namespace varn::gui {

class vdc_indicator;

// A vdc_indicator beside the channel tree and the time box.
class VARN_GUI_EXPORT vdc_widget : public indicator_panel
{
    Q_OBJECT

public:
    vdc_widget(QWidget* parent, varn::data_model* model);
    ~vdc_widget() override;
};

} // namespace varn::gui
