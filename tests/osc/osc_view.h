#pragma once

#include "gui/chart/series.h"
#include "gui/osc/chart.h"

#include "core/analog_data.h"

#include "chart/axis_horz.h"

#include <QtTest/QTest>

#include <cmath>
#include <memory>
#include <vector>

namespace varn::test {

// The oscilloscope chart with what the tests place by hand made public.
class marker_chart : public gui::osc::chart
{
public:
    using gui::osc::chart::add_marker;
    using gui::osc::chart::own_axis_y;
};

// A shown oscilloscope chart with standalone channels (no device) whose
// curves are written by hand: a sweep of `sweep` s at `rate` samples per
// second gives points at x = i / rate.
struct osc_view
{
    explicit osc_view(double sweep = 1.0, QSize size = {800, 600})
    {
        chart.set_time(sweep);
        chart.resize(size);
        chart.show();
        (void)QTest::qWaitForWindowExposed(&chart);
    }

    gui::chart::series* add(const std::vector<double>& ys, double rate = 1000.0)
    {
        channels.push_back(std::make_unique<analog_data>(rate));
        chart.add_ad(channels.back().get());
        gui::chart::series* s = chart.series_at(chart.series_count() - 1);
        s->set_y(0, ys.data(), int(ys.size()), false);
        return s;
    }

    // The viewport point at value x, halfway down.
    QPoint px(double x) const
    {
        return {int(std::lround(chart.axis_x()->map_to_widget(x))), chart.viewport()->height() / 2};
    }
    // The value width of one pixel.
    double pixel() const { return std::abs(chart.axis_x()->map_from_widget(1) - chart.axis_x()->map_from_widget(0)); }

    // Channels outlive the chart: declared first, destroyed last.
    std::vector<std::unique_ptr<analog_data>> channels;
    marker_chart chart;
};

} // namespace varn::test
