#pragma once

#include "gui/indicator_panel.h"

namespace varn::gui {

class vac_indicator;

// A vac_indicator beside the channel tree, the time box and the unit box.
class VARN_GUI_EXPORT vac_widget : public indicator_panel
{
    Q_OBJECT

public:
    vac_widget(QWidget* parent, varn::data_model* model);
    ~vac_widget() override;

protected:
    void options_loaded() override;

private:
    vac_indicator* _indicator;
};

} // namespace varn::gui
