// The revolution-synchronous panel against its goals:
// - show_pending_revolution in the synchronous-samples mode with 8 channels
//   of 4096 samples per revolution, with the repaint that follows it: at most
//   10 ms on the GUI thread (it runs every 33 ms);
// - queue_revolution at 6000 rpm with 8 channels at 10 kHz: at most 0.5 ms
//   per revolution on the delivering thread when it completes no batch (the
//   batch-completing call, one FFT per channel, is shown apart).
#include "live_curves.h"
#include "revscope_frames.h"

#include "gui/revscope/revolution_frame.h"
#include "gui/revscope/user_chart.h"
#include "gui/revscope/widget.h"

#include "core/data_model.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

using namespace varn::gui::revscope;

namespace {

// One revolution of `samples` per channel, channel 0 the tacho.
revolution_frame revolution(int channels, int samples, double rate)
{
    revolution_frame r;
    r.rate = rate;
    r.tacho_channel = 0;
    for (int c = 0; c < channels; ++c)
        r.channels.append(bench::channel(c, samples, [&](int i) {
            return c == 0 ? (i < 3 ? 5.0 : 0.0) : std::sin(2 * std::numbers::pi * (c + 1) * i / samples);
        }));
    return r;
}

void choose(widget& w, const char* box, int value)
{
    auto* b = w.findChild<QComboBox*>(QString::fromLatin1(box));
    b->setCurrentIndex(b->findData(value));
}

void bm_show_pending_revolution_synchronous(benchmark::State& state)
{
    varn::data_model model;
    widget w(&model);
    w.resize(1600, 900);
    w.show();
    QApplication::processEvents();
    w.findChild<QComboBox*>(QStringLiteral("mode"))->setCurrentIndex(widget::synchronous_samples);
    choose(w, "samples", 4096);
    const revolution_frame turn = revolution(8, 4096, 409600.0);
    for (auto _ : state) {
        state.PauseTiming();
        w.queue_revolution(turn);
        state.ResumeTiming();
        w.show_pending_revolution();
        w.data_chart()->viewport()->repaint();
    }
    state.counters["points"] = 8 * 4096;
}
BENCHMARK(bm_show_pending_revolution_synchronous)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 samples per revolution: 6000 rpm at 10 kHz. Arg 0: calls that complete
// no batch (the batch is started over, untimed, before it would complete);
// arg 1: every call, one in four completing a batch.
void bm_queue_revolution_6000_rpm(benchmark::State& state)
{
    const bool batches = state.range(0) != 0;
    varn::data_model model;
    widget w(&model);
    const revolution_frame turn = revolution(8, 100, 10000.0);
    int queued = 0;
    for (auto _ : state) {
        if (!batches && ++queued % 3 == 0) {
            state.PauseTiming();
            w.sync_revolution_configuration();
            state.ResumeTiming();
        }
        w.queue_revolution(turn);
    }
    state.counters["revolutions"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(bm_queue_revolution_6000_rpm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
