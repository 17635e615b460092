#pragma once

#include "gui/osc/axis_y.h"

namespace varn::gui::revscope {

// The y axis of the revolution-synchronous chart: like the oscilloscope's,
// it names its curves in the workspace by their channels' paths.
class VARN_GUI_EXPORT axis_y : public osc::axis_y
{
    Q_OBJECT

public:
    axis_y(double min = 0.0, double max = 1.0, QObject* parent = nullptr);
    ~axis_y() override;
};

} // namespace varn::gui::revscope
