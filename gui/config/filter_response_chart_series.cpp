#include "gui/config/filter_response_chart_series.h"

#include "math/filter_iir.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"

#include <QtCore/QPointF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace varn::gui::config {

namespace {

// Magnitudes below this are drawn at -100 dB.
constexpr double floor_magnitude = 1e-5;

double level(double magnitude)
{
    return 20.0 * std::log10(std::max(magnitude, floor_magnitude));
}

// Share of the level span added above and below it on the vertical axis.
constexpr double margin = 0.05;

} // namespace

filter_response_chart_series::filter_response_chart_series(varn::math::filter_iir* filter, ::chart::axis_horz* x_axis,
                                                           ::chart::axis_vert* y_axis)
    : series(filter, x_axis, y_axis, nullptr)
    , _filter(filter)
{
    if (filter)
        connect(filter, &varn::math::filter_iir::changed, this, &filter_response_chart_series::recompute);
    connect(x_axis, &::chart::axis::signal_range_changed, this, &filter_response_chart_series::recompute);
    recompute();
}

filter_response_chart_series::~filter_response_chart_series()
{
    prepare_for_deletion();
}

void filter_response_chart_series::recompute()
{
    varn::math::filter_iir* filter = _filter.data();
    ::chart::axis_horz* x = axis_x();
    if (!filter || !x)
        return;
    const double rate = filter->get_rate();
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    const double nyquist = rate * 0.5;
    const double low = low_end(rate);

    prepareGeometryChange();
    // Widget positions here are viewport pixels: the grid starts at the
    // axis' own left edge. The grid spans the axis' whole width, which
    // reaches beyond the shown band; only frequencies between the end
    // points keep the curve's points ascending.
    const QRectF area = x->boundingRect();
    const double width = area.width();
    std::vector<double> frequencies;
    frequencies.reserve(size_t(std::max(0.0, (width + 1.0) * 10.0)) + 2);
    frequencies.push_back(low);
    for (int i = 0; (width + 1.0) * 10.0 > i; ++i) {
        const double f = x->map_from_widget(area.left() + i / 10.0);
        if (f > low && f < nyquist)
            frequencies.push_back(f);
    }
    frequencies.push_back(nyquist);

    // One batch: the filter's lock is taken once for the whole curve.
    std::vector<double> normalised(frequencies.size());
    std::transform(frequencies.begin(), frequencies.end(), normalised.begin(), [rate](double f) { return f / rate; });
    normalised.back() = 0.5;
    const std::vector<double> magnitudes = filter->response(normalised);

    std::vector<QPointF> points;
    points.reserve(frequencies.size());
    points.emplace_back(low, level(magnitudes.front()));
    double lowest = 0.0;
    double highest = -100.0;
    for (size_t i = 1; i + 1 < frequencies.size(); ++i) {
        const double m = magnitudes[i];
        if (!std::isfinite(m))
            continue;
        const double d = level(m);
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
        points.emplace_back(frequencies[i], d);
    }
    points.emplace_back(nyquist, level(magnitudes.back()));
    set_data(points.begin(), points.end(), true);

    _lowest = lowest;
    _highest = highest;
    const double span = highest - lowest;
    if (::chart::axis_vert* y = axis_y())
        y->set_range(lowest - margin * span, highest + margin * span, 0, false);
}

double filter_response_chart_series::low_end(double rate)
{
    return std::min(1.0, rate * 0.05);
}

bool filter_response_chart_series::get_ranges(double& min_x, double& max_x, double& min_y, double& max_y)
{
    varn::math::filter_iir* filter = _filter.data();
    const double rate = filter ? filter->get_rate() : 0.0;
    if (!(rate > 0.0))
        return false;
    min_x = 0.0;
    max_x = rate * 0.5;
    const double span = _highest - _lowest;
    min_y = std::min(min_y, _lowest - margin * span);
    max_y = std::max(max_y, _highest + margin * span);
    return true;
}

} // namespace varn::gui::config
