/*
 * Constructs the revolution chart's y axis by passing its range and parent on to the
 * oscilloscope's y axis, and adds nothing else.
 */
#include "gui/revscope/axis_y.h"

namespace varn::gui::revscope {

axis_y::axis_y(double min, double max, QObject* parent)
    : osc::axis_y(min, max, parent)
{
}

axis_y::~axis_y() = default;

} // namespace varn::gui::revscope
