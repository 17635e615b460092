/*
 * Makes the dB axis of a filter response. It starts at 0 .. 1 until the curve's first
 * recomputation sets its range.
 */
#include "gui/config/filter_response_chart_series_axis_y.h"

namespace varn::gui::config {

filter_response_chart_series_axis_y::filter_response_chart_series_axis_y(QObject* parent)
    : axis_y(0.0, 1.0, parent)
{
    // Fixed, so fitting and the gestures leave the range to the curve.
    _fixed = true;
}

filter_response_chart_series_axis_y::~filter_response_chart_series_axis_y() = default;

} // namespace varn::gui::config
