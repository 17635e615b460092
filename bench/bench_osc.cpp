// The triggered oscilloscope: what one block costs the delivering thread
// (the rings of two curves written and their sweeps handed to the update
// threads, inside the device lock), and what a repaint of two full sweeps
// costs the GUI thread.
#include "live_curves.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/series.h"
#include "gui/osc/chart.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/device_lock.h"

#include "chart/axis_horz.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double rate = 96000.0;
constexpr double block_seconds = 0.1;
constexpr int curves = 2;

struct live_scope
{
    explicit live_scope(double sweep, bool triggered)
    {
        for (int i = 0; i < curves; ++i) {
            auto* in = new varn::analog_data(static_cast<varn::data_model_node*>(&dev), false);
            in->set_rate(rate);
            dev.add_ai(in);
        }
        chart.resize(1600, 900);
        chart.set_time(sweep);
        for (int i = 0; i < curves; ++i)
            chart.add_ad(dev.ai(size_t(i)));
        chart.set_triggering(triggered);
        chart.set_triggering_channel(0);
        chart.set_triggering_prehistory(20);
        const int block = int(std::lround(rate * block_seconds));
        blocks.assign(8, std::vector<double>(size_t(block)));
        for (size_t b = 0; b < blocks.size(); ++b)
            for (int i = 0; i < block; ++i)
                blocks[b][size_t(i)] = std::sin(2 * std::numbers::pi * 50 * (double(b) * block + i) / rate);
    }
    // One delivery, as an acquisition object makes it.
    void deliver()
    {
        const varn::device_lock lock(&dev);
        for (int i = 0; i < curves; ++i) {
            varn::analog_data* in = dev.ai(size_t(i));
            const std::vector<double>& b = blocks[size_t(round + i) % blocks.size()];
            in->assign(b.begin(), b.end());
            in->set_data(in->begin(), in->end());
        }
        ++round;
        dev.emit_received_data();
    }

    // The chart goes first: it leaves the device under its lock.
    varn::device dev{nullptr};
    varn::gui::osc::chart chart;
    std::vector<std::vector<double>> blocks;
    size_t round = 0;
};

// 0.1 s blocks of two 96 kHz channels into sweeps of 1 s (argument 1) or
// 100 s (argument 100), free-running (second argument 0) or triggered (1).
// The first blocks touch the hand-over buffers of the update threads for
// the first time; they are delivered before the clock runs, and the time
// to build the curves is reported apart (setup_s).
void bm_block_delivery(benchmark::State& state)
{
    QElapsedTimer clock;
    clock.start();
    live_scope scope(double(state.range(0)), state.range(1) != 0);
    const double setup = double(clock.nsecsElapsed()) / 1e9;
    for (int i = 0; i < 3; ++i)
        scope.deliver();
    for (auto _ : state)
        scope.deliver();
    state.counters["setup_s"] = setup;
    state.counters["values_per_curve"] = double(scope.chart.series_at(0)->size());
    state.counters["real_time_factor"] =
        benchmark::Counter(block_seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(bm_block_delivery)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(bm_block_delivery)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A repaint of two full sweeps of 96,000 points, shown offscreen.
void bm_repaint_two_sweeps(benchmark::State& state)
{
    live_scope scope(1.0, false);
    scope.chart.axis_y_at(0)->set_range(-1.2, 1.2, 0, true);
    scope.chart.show();
    QApplication::processEvents();
    for (int i = 0; i < 10; ++i)
        scope.deliver();
    // The update threads write the sweep; then only painting is measured.
    for (int i = 0; i < curves; ++i)
        while (scope.chart.series_at(i)->at_y(95999) == 0.0)
            QApplication::processEvents();
    for (auto _ : state)
        scope.chart.viewport()->repaint();
    state.counters["points"] = double(scope.chart.series_at(0)->size() * curves);
}
BENCHMARK(bm_repaint_two_sweeps)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
