#pragma once

#include "gui/osc/ring_series.h"

namespace varn::gui::osc {

// A curve of the triggered oscilloscope: one sweep of its channel (see
// ring_series).
class VARN_GUI_EXPORT series : public ring_series
{
    Q_OBJECT

public:
    series(double time, bool updating, varn::analog_data* ad, ::chart::axis_horz* x_axis,
           ::chart::axis_vert* y_axis);
    ~series() override;
};

} // namespace varn::gui::osc
