#pragma once

#include "gui/osc/ring_series.h"

namespace varn::gui::revscope {

// A curve of the revolution-synchronous oscilloscope: one sweep of its
// channel, exactly as the triggered oscilloscope's (see ring_series).
class VARN_GUI_EXPORT series : public osc::ring_series
{
    Q_OBJECT

public:
    series(double time, bool updating, varn::analog_data* ad, ::chart::axis_horz* x_axis,
           ::chart::axis_vert* y_axis);
    ~series() override;
};

} // namespace varn::gui::revscope
