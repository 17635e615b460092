#include "gui/config/filter_response_chart.h"

#include "gui/chart/axis_x.h"
#include "gui/config/filter_response_chart_series.h"
#include "gui/config/filter_response_chart_series_axis_y.h"

#include "math/filter_iir.h"

namespace varn::gui::config {

filter_response_chart::filter_response_chart(QWidget* parent)
    : chart(parent, new gui::chart::axis_x(), new filter_response_chart_series_axis_y())
{
    axis_x()->set_scale(::chart::axis::logarithmic);
    set_series_panel_button_visible(false);
}

filter_response_chart::~filter_response_chart()
{
    emit_deleting();
}

gui::chart::series* filter_response_chart::create_series(varn::analog_data* ad)
{
    // Only a filter has a response; any other channel gets no curve.
    auto* filter = qobject_cast<varn::math::filter_iir*>(ad);
    if (!filter)
        return nullptr;
    return new filter_response_chart_series(filter, axis_x(), current_axis_y());
}

void filter_response_chart::set_filter(varn::math::filter_iir* filter)
{
    remove_series();
    if (!filter)
        return;
    add_ad(filter);
    const double rate = filter->get_rate();
    if (!(rate > 0.0))
        return;
    axis_x()->set_boundaries(filter_response_chart_series::low_end(rate), rate * 0.5, 0);
    // A newly shown filter is seen over its whole band.
    axis_x()->set_range(::chart::axis::as_given, false);
}

void filter_response_chart::resizeEvent(QResizeEvent* event)
{
    chart::resizeEvent(event);
    // The frequency grid follows the axis width.
    if (series_count() > 0)
        if (auto* s = qobject_cast<filter_response_chart_series*>(series_at(0)))
            s->recompute();
}

} // namespace varn::gui::config
