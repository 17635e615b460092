// The oscilloscope's statistics over a stretch of a curve: a range
// marker's value over a band of 100,000 samples (the marker values table
// asks every marker for every curve it shows) and one row of the
// statistics table over a curve of 96,000 points shown whole (a second at
// 96 kHz, recomputed at every sweep). Goal: at most 5 ms each.
#include "live_curves.h"

#include "gui/chart/marker/series.h"
#include "gui/chart/model/series.h"
#include "gui/osc/chart.h"
#include "gui/osc/marker/range.h"
#include "gui/osc/model/attrs.h"

#include "core/analog_data.h"

#include "chart/axis_horz.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

struct live_chart
{
    live_chart(int points, double rate)
        : channel(rate)
    {
        chart.set_time(points / rate);
        chart.resize(1600, 900);
        chart.add_ad(&channel);
        std::vector<double> ys(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i)
            ys[size_t(i)] = std::sin(2 * std::numbers::pi * 50.0 * i / rate) + 0.1 * std::sin(0.37 * i);
        curve()->set_y(0, ys.data(), points, false);
    }
    varn::gui::chart::series* curve() const { return chart.series_at(0); }

    varn::analog_data channel;
    varn::gui::osc::chart chart;
};

// Range argument: the value kind, every one of them.
void bm_range_value(benchmark::State& state)
{
    constexpr int points = 100000;
    live_chart c(points, 100000.0);
    varn::gui::osc::marker::range band(c.chart.marker_series(), c.chart.axis_y_at(0), false);
    band.set_left(0.0);
    band.set_right(1.0);
    band.set_type(int(state.range(0)));
    double sum = 0;
    for (auto _ : state)
        sum += band.value_at(c.curve());
    benchmark::DoNotOptimize(sum);
    state.SetLabel(band.value_types().value(int(state.range(0))).toStdString());
}
BENCHMARK(bm_range_value)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->MinTime(1);

// Range argument: the statistic, every one of them.
void bm_attrs_update(benchmark::State& state)
{
    constexpr int points = 96000;
    live_chart c(points, 96000.0);
    c.chart.axis_x()->set_range(0.0, 1.0, 0, false);
    varn::gui::osc::model::attrs model(c.chart.series_model(), nullptr);
    model.add_row();
    model.setData(model.index(0, 0), QVariant::fromValue(quint64(quintptr(c.curve()))));
    model.setData(model.index(0, 1), int(state.range(0)));
    for (auto _ : state)
        model.update_value(0);
    benchmark::DoNotOptimize(model.value(0));
    state.SetLabel(model.names().value(int(state.range(0))).toStdString());
}
BENCHMARK(bm_attrs_update)->DenseRange(0, 12)->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
