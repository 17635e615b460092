#pragma once

#include "gui/chart/marker/view/editor.h"

namespace varn::gui::osc::marker::view {

// The editor table of a chart's periodic markers: ID, axis (chooser), pos,
// period, count, colour (colour box), label and a remove button.
class VARN_GUI_EXPORT periodic : public gui::chart::marker::view::editor
{
    Q_OBJECT

public:
    periodic(gui::chart::chart* chart, QWidget* parent);
    ~periodic() override;

    // Binds to the chart's single-marker model.
    void set_chart(gui::chart::chart* chart);
    // Binds to the given marker model (the chart's periodic markers).
    void set_chart(gui::chart::chart* chart, gui::chart::marker::model::settings* markers);
};

} // namespace varn::gui::osc::marker::view
