#pragma once

#include "gui/chart/marker/view/editor.h"

namespace varn::gui::spec {
class chart;
}

namespace varn::gui::chart::marker::model {
class band;
}

namespace varn::gui::chart::marker::view {

// The editor table of a chart's band markers: ID, axis (chooser), left,
// right, width, value type (chooser), colour (colour box), label and a
// remove button.
class VARN_GUI_EXPORT band : public editor
{
    Q_OBJECT

public:
    explicit band(QWidget* parent = nullptr);
    // Bound to the band markers the spectrum chart owns, when there is one.
    band(gui::spec::chart* chart, QWidget* parent);
    ~band() override;

    void set_chart(gui::chart::chart* chart, marker::model::band* markers);
};

} // namespace varn::gui::chart::marker::view
