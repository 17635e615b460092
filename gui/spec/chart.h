#pragma once

#include "gui/chart/chart.h"

namespace varn::gui::chart::marker::model {
class band;
}

namespace varn::gui::spec {

// The spectrum chart. Here only what the marker tables need of it: the
// band-marker model it owns, made with it, which holds its band markers.
// The spectrum views complete it.
class VARN_GUI_EXPORT chart : public gui::chart::chart
{
    Q_OBJECT

public:
    explicit chart(QWidget* parent = nullptr, gui::chart::axis_x* x_axis = nullptr,
                   gui::chart::axis_y* y_axis = nullptr);
    ~chart() override;

    gui::chart::marker::model::band* band_markers() const { return _band_markers; }

private:
    gui::chart::marker::model::band* _band_markers;
};

} // namespace varn::gui::spec
