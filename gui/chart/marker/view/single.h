#pragma once

#include "gui/chart/marker/view/editor.h"

namespace varn::gui::chart::marker::view {

// The editor table of a chart's single markers: ID, axis (chooser), pos,
// colour (colour box), label and a remove button.
class VARN_GUI_EXPORT single : public editor
{
    Q_OBJECT

public:
    single(gui::chart::chart* chart, QWidget* parent);
    ~single() override;

    // Binds to the chart's own single-marker model.
    void set_chart(gui::chart::chart* chart);
    // Binds to the given marker model instead.
    void set_chart(gui::chart::chart* chart, marker::model::settings* markers);
};

} // namespace varn::gui::chart::marker::view
