/*
 * Builds a revolution-synchronous curve as a plain ring_series with the given sweep time, data and
 * axes, and calls prepare_for_deletion before destruction.
 */
#include "gui/revscope/series.h"

namespace varn::gui::revscope {

series::series(double time, bool updating, varn::analog_data* ad, ::chart::axis_horz* x_axis,
               ::chart::axis_vert* y_axis)
    : ring_series(time, updating, ad, x_axis, y_axis)
{
}

series::~series()
{
    prepare_for_deletion();
}

} // namespace varn::gui::revscope
