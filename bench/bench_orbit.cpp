// The orbit view: what pairing two 96 kHz channels costs (the copies on the
// delivering thread and the pairing on the GUI thread, per block of 0.1 s),
// and what a repaint of an orbit of 10^6 pairs costs the GUI thread.
#include "live_curves.h"

#include "gui/chart/axis_x.h"
#include "gui/chart/axis_y.h"
#include "gui/orbit/chart.h"
#include "gui/orbit/series.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/device_lock.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr double block_seconds = 0.1;

// Two channels of one device feeding an orbit curve on a chart of its own,
// as the panel builds them: the chart goes first, then the curve.
struct live_orbit
{
    live_orbit(double rate, double window)
        : rate(rate)
    {
        for (int i = 0; i < 2; ++i) {
            auto* in = new varn::analog_data(static_cast<varn::data_model_node*>(&dev), false);
            in->set_rate(rate);
            dev.add_ai(in);
        }
        auto* x = new varn::gui::chart::axis_x(nullptr);
        auto* y = new varn::gui::chart::axis_y(0, 1, nullptr);
        curve = std::make_unique<varn::gui::orbit::series>(nullptr, x, y);
        chart = std::make_unique<varn::gui::orbit::chart>(nullptr, x, y);
        chart->add(curve.get());
        curve->set_time(window);
        curve->set_x(dev.ai(0));
        curve->set_y(dev.ai(1));
        // A slowly breathing circle, computed once: eight blocks per channel
        // delivered in turn.
        const size_t frames = size_t(std::lround(rate * block_seconds));
        for (int i = 0; i < 2; ++i) {
            blocks[i].assign(8, std::vector<double>(frames));
            for (size_t b = 0; b < 8; ++b)
                for (size_t k = 0; k < frames; ++k) {
                    const double a = 2 * std::numbers::pi * 25 * double(b * frames + k) / rate;
                    blocks[i][b][k] = (i == 0 ? std::cos(a) : std::sin(a)) * (1 + 0.05 * std::sin(a / 97));
                }
        }
    }

    // One delivery as an acquisition object makes it, then the GUI
    // thread's share: the queued copies and the pairing.
    void deliver()
    {
        {
            const varn::device_lock lock(&dev);
            for (int i = 0; i < 2; ++i) {
                const std::vector<double>& b = blocks[i][round % 8];
                varn::analog_data* in = dev.ai(size_t(i));
                in->assign(b.begin(), b.end());
                in->set_data(in->begin(), in->end());
            }
            dev.emit_received_data();
        }
        ++round;
        QCoreApplication::sendPostedEvents();
    }

    const double rate;
    varn::device dev{nullptr};
    std::unique_ptr<varn::gui::orbit::series> curve;
    std::unique_ptr<varn::gui::orbit::chart> chart;
    std::vector<std::vector<double>> blocks[2];
    size_t round = 0;
};

// 0.1 s blocks of two 96 kHz channels into a window of 1 s (argument 1) or
// 10 s (argument 10), the window already full. core_share is the part of one
// core that ten blocks a second take (printed with SI prefixes: 2.5m is
// 0.25 %), the channels' own handling of the blocks included.
void bm_pairing(benchmark::State& state)
{
    live_orbit orbit(96000.0, double(state.range(0)));
    const int fill = int(state.range(0) / block_seconds) + 1;
    for (int i = 0; i < fill; ++i)
        orbit.deliver();
    for (auto _ : state)
        orbit.deliver();
    state.counters["pairs"] = double(std::distance(orbit.curve->points_begin(), orbit.curve->points_end()));
    state.counters["core_share"] =
        benchmark::Counter(block_seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(bm_pairing)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A paint of an orbit of 10^6 pairs into an image of 1600 × 900.
void bm_paint_million_pairs(benchmark::State& state)
{
    live_orbit orbit(1e6, 1.0);
    orbit.chart->resize(1600, 900);
    orbit.chart->show();
    QCoreApplication::processEvents();
    for (int i = 0; i < 10; ++i)
        orbit.deliver();
    QImage image(orbit.chart->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        orbit.curve->paint(&painter, nullptr, nullptr);
    }
    state.counters["pairs"] = double(std::distance(orbit.curve->points_begin(), orbit.curve->points_end()));
}
BENCHMARK(bm_paint_million_pairs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
