#pragma once

#include "gui/chart/axis_y.h"

namespace varn::gui::config {

// The dB axis of a filter response: the curve sets its range after every
// recomputation, so fitting and the zoom and pan gestures leave it alone.
class VARN_GUI_EXPORT filter_response_chart_series_axis_y : public gui::chart::axis_y
{
    Q_OBJECT

public:
    explicit filter_response_chart_series_axis_y(QObject* parent = nullptr);
    ~filter_response_chart_series_axis_y() override;
};

} // namespace varn::gui::config
