// The analysis chart of the revolution-synchronous view: it is redrawn for
// every shown revolution (about 30 times a second), so one update of 8
// channels × 4096 samples and the repaint that follows it must stay within
// 10 ms.
#include "live_curves.h"
#include "revscope_frames.h"

#include "gui/revscope/user_chart.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

QList<varn::gui::revscope::channel_frame> revolution(int channels, int samples, int turn)
{
    QList<varn::gui::revscope::channel_frame> frames;
    for (int c = 0; c < channels; ++c)
        frames.append(bench::channel(c, samples, [&](int i) {
            return std::sin(2 * std::numbers::pi * (c + 1) * i / samples + 0.01 * turn) * (c + 1);
        }));
    return frames;
}

void bm_set_channels_and_repaint(benchmark::State& state)
{
    varn::gui::revscope::user_chart chart;
    chart.resize(1200, 500);
    chart.show();
    QApplication::processEvents();
    // Revolutions prepared beforehand: the panel hands over finished frames.
    QList<QList<varn::gui::revscope::channel_frame>> turns;
    for (int t = 0; t < 8; ++t)
        turns.append(revolution(8, 4096, t));
    int t = 0;
    for (auto _ : state) {
        chart.set_channels(turns[t++ % turns.size()], 360.0 / 4096);
        chart.viewport()->repaint();
    }
    state.counters["points"] = 8 * 4096;
}
BENCHMARK(bm_set_channels_and_repaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
