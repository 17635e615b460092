// Repaint cost of live charts: one curve of a million points, and sixteen
// curves of 100,000 points whose every point changes each frame. The
// argument switches antialiasing off (0) or on (1), as the views paint.
#include "live_curves.h"

namespace {

using bench::shown_chart;

// The frame around the curves: background, axes, labels, grid.
void bm_repaint_axes_only(benchmark::State& state)
{
    shown_chart chart(state.range(0) != 0);
    for (auto _ : state)
        chart.view.viewport()->repaint();
}
BENCHMARK(bm_repaint_axes_only)->Arg(0)->Unit(benchmark::kMillisecond);

void bm_repaint_million_points(benchmark::State& state)
{
    shown_chart chart(state.range(0) != 0);
    chart.add_curve(1'000'000, Qt::red);
    for (auto _ : state)
        chart.view.viewport()->repaint();
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(bm_repaint_million_points)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void bm_sixteen_live_curves(benchmark::State& state)
{
    bench::sixteen_live_curves(state);
}
BENCHMARK(bm_sixteen_live_curves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
