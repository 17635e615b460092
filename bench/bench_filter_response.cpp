// The response of a filter channel is recomputed, ten points per pixel of
// the axis width, at every redesign, axis range change and resize: an
// order-50 filter on a chart whose frequency axis is about 1,600 px wide.
#include "gui/config/filter_response_chart.h"
#include "gui/config/filter_response_chart_series.h"

#include "core/analog_data.h"
#include "math/filter_iir.h"

#include "chart/axis_horz.h"

#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

namespace {

void recompute_order_50_at_1600_px(benchmark::State& state)
{
    varn::analog_data source(48000.0);
    auto* filter = new varn::math::filter_iir(&source, false);
    filter->set_kind(varn::math::filter_iir::butterworth);
    filter->set_type(varn::math::filter_iir::lowpass);
    filter->set_order(50);
    filter->set_frequency(1000.0);
    varn::gui::config::filter_response_chart chart;
    chart.resize(1700, 600);
    chart.show();
    QApplication::processEvents();
    chart.set_filter(filter);
    auto* curve = qobject_cast<varn::gui::config::filter_response_chart_series*>(chart.series_at(0));
    if (!curve) {
        state.SkipWithError("no response curve");
        return;
    }
    state.counters["axis_px"] = chart.axis_x()->boundingRect().width();
    for (auto _ : state) {
        curve->recompute();
        benchmark::DoNotOptimize(curve->size());
    }
    state.counters["points"] = curve->size();
}
BENCHMARK(recompute_order_50_at_1600_px)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::run_under<QApplication>(argc, argv);
}
