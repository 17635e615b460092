// The marker values table of a chart refreshed whole, as a view does once
// per block: every cell and header section asked for every role it shows.
// Sixteen curves of 100,000 points, twenty markers on the chart's own axis
// (each reads every curve). Goal: at most 5 ms per refresh (a sixth of a
// frame at 30 frames/s).
#include "live_curves.h"

#include "gui/scope_chart.h"

#include "gui/chart/marker/model/single.h"
#include "gui/chart/marker/model/values.h"
#include "gui/chart/marker/series.h"
#include "gui/chart/marker/single.h"

#include "core/analog_data.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int curves = 16;
constexpr int points = 100000;
constexpr int markers = 20;

void bm_values_full_refresh(benchmark::State& state)
{
    std::vector<std::unique_ptr<varn::analog_data>> channels;
    varn::test::scope_chart chart(points);
    chart.resize(1600, 900);
    std::vector<double> ys(points);
    for (int c = 0; c < curves; ++c) {
        channels.push_back(std::make_unique<varn::analog_data>(100000.0));
        chart.add_ad(channels.back().get());
        for (int i = 0; i < points; ++i)
            ys[size_t(i)] = std::sin(2 * std::numbers::pi * (c + 1) * i / points);
        chart.series_at(c)->set_y(0, ys.data(), points, false);
    }
    for (int k = 0; k < markers; ++k) {
        auto* m = new varn::gui::chart::marker::single(chart.marker_series(), chart.own_axis_y(), false);
        chart.single_markers()->add_marker(m);
        chart.add_marker(m);
        // Spread over the curves' second; each snaps to a sample.
        m->set_pos((k + 0.5) / markers);
    }
    const varn::gui::chart::marker::model::values& model = *chart.chart_markers_model();
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    if (rows != curves || columns != 2 * markers + 1) {
        state.SkipWithError("unexpected table size");
        return;
    }
    const int cell_roles[] = {Qt::DisplayRole, Qt::ForegroundRole, Qt::BackgroundRole, Qt::TextAlignmentRole};
    const int header_roles[] = {Qt::DisplayRole, Qt::DecorationRole, Qt::ForegroundRole, Qt::BackgroundRole};
    size_t checksum = 0;
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                for (int role : cell_roles)
                    checksum += model.data(model.index(r, c), role).isValid();
        for (int role : header_roles) {
            for (int c = 0; c < columns; ++c)
                checksum += model.headerData(c, Qt::Horizontal, role).isValid();
            for (int r = 0; r < rows; ++r)
                checksum += model.headerData(r, Qt::Vertical, role).isValid();
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["cells"] = double(rows * columns);
}
BENCHMARK(bm_values_full_refresh)->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
