// Costs of the revolution core against their goals:
// - the extractor on long tacho trains, 8 channels at 51.2 kHz in 0.1 s
//   blocks: at least 20 M channel-samples/s (about 49× real time);
// - the radix-2 FFT: 4096 points at most 0.15 ms, 32768 at most 2 ms;
// - one revolution of 8 channels into the order-spectrum accumulator at
//   1024 samples per revolution: at most 0.2 ms when no batch completes,
//   at most 2 ms when one does;
// - extractor, resampling and accumulator together at 6000 rpm, 8 channels,
//   10 kHz and the default order-spectrum settings: at least 20× real time.
// The real-time factors show as "signal_s" (seconds of signal per second).
#include "gui/revscope/order_spectrum_accumulator.h"
#include "gui/revscope/power_spectrum.h"
#include "gui/revscope/revolution_extractor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

using namespace varn::gui::revscope;

namespace {

// `seconds` of 8 channels at `rate` in blocks of 0.1 s: channel 0 a tacho
// train (3-sample pulses at 5 V, one per revolution), the others sines of a
// few orders with some noise-like detune.
std::vector<sample_block> tacho_stream(double rate, double rpm, double seconds, int channels = 8)
{
    const auto per_block = qsizetype(rate / 10);
    const auto blocks = qsizetype(seconds * 10);
    const double per_revolution = rate * 60 / rpm;
    std::vector<sample_block> stream;
    for (qsizetype b = 0; b < blocks; ++b) {
        sample_block block;
        block.rate = rate;
        for (int c = 0; c < channels; ++c) {
            channel_frame ch;
            ch.id = c;
            ch.name = QStringLiteral("ch%1").arg(c);
            ch.samples.resize(per_block);
            for (qsizetype i = 0; i < per_block; ++i) {
                const double n = double(b * per_block + i);
                const double turn = n / per_revolution;
                ch.samples[i] = c == 0 ? (turn - std::floor(turn) < 3 / per_revolution ? 5.0 : 0.0)
                                       : std::sin(2 * std::numbers::pi * (c + 0.01 * c * c) * turn);
            }
            block.channels.append(ch);
        }
        stream.push_back(block);
    }
    return stream;
}

void configure_tacho(revolution_extractor& e)
{
    e.configure(true, 0, 2.5, 10, false, -1, 0, 1, 0, 0, true);
}

void bm_process_block(benchmark::State& state)
{
    const double rate = 51200;
    const auto stream = tacho_stream(rate, 3000, 10);
    revolution_extractor e;
    configure_tacho(e);
    int frames = 0;
    QObject::connect(&e, &revolution_extractor::revolution_ready, &e, [&](const revolution_frame& f) {
        benchmark::DoNotOptimize(f.channels.size());
        ++frames;
    }, Qt::DirectConnection);
    size_t next = 0;
    for (auto _ : state) {
        e.process_block(stream[next]);
        next = (next + 1) % stream.size();
    }
    const auto samples = stream.front().channels.size() * stream.front().channels.front().samples.size();
    state.SetItemsProcessed(state.iterations() * int64_t(samples));
    state.counters["signal_s"] = benchmark::Counter(double(state.iterations()) * 0.1, benchmark::Counter::kIsRate);
    state.counters["frames"] = frames;
}
BENCHMARK(bm_process_block)->Unit(benchmark::kMicrosecond);

// Each round copies the input back, so every transform sees the same data.
void bm_fft_radix2(benchmark::State& state)
{
    const auto n = qsizetype(state.range(0));
    QList<std::complex<double>> input(n);
    for (qsizetype i = 0; i < n; ++i)
        input[i] = {std::sin(0.37 * double(i)), 0.0};
    QList<std::complex<double>> data = input;
    for (auto _ : state) {
        std::copy(input.cbegin(), input.cend(), data.begin());
        fft_radix2(data);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(bm_fft_radix2)->Arg(4096)->Arg(32768)->Unit(benchmark::kMicrosecond);

// A revolution as the extractor delivers it: 8 channels of 1000 samples at
// 10 kHz (600 rpm), channel 0 the tacho.
revolution_frame time_revolution()
{
    revolution_frame f;
    f.rate = 10000;
    f.tacho_channel = 0;
    for (int c = 0; c < 8; ++c) {
        channel_frame ch;
        ch.id = c;
        ch.samples.resize(1000);
        for (int i = 0; i < 1000; ++i)
            ch.samples[i] = std::sin(2 * std::numbers::pi * (c + 1) * i / 1000.0 + c);
        f.channels.append(ch);
    }
    return f;
}

// Times either the three revolutions that only collect (per revolution) or
// the fourth that completes the batch.
void bm_add_revolution_frame(benchmark::State& state)
{
    const bool completing = state.range(0) != 0;
    const revolution_frame f = time_revolution();
    order_spectrum_accumulator a; // 1024 samples, 4 revolutions, 4 averages, order 100
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = clock::now();
        for (int i = 0; i < 3; ++i)
            benchmark::DoNotOptimize(a.add_revolution_frame(f));
        const auto collecting = clock::now() - start;
        start = clock::now();
        const auto spectrum = a.add_revolution_frame(f);
        const auto completing_time = clock::now() - start;
        if (!spectrum)
            state.SkipWithError("no spectrum after four revolutions");
        const auto elapsed = completing ? completing_time : collecting / 3;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}
BENCHMARK(bm_add_revolution_frame)
    ->ArgName("completing")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The revolution path as the panel wires it: the extractor's frames go
// straight into the accumulator, on the thread that delivers the blocks.
void bm_revolution_pipeline(benchmark::State& state)
{
    const auto stream = tacho_stream(10000, 6000, 10);
    revolution_extractor e;
    configure_tacho(e);
    order_spectrum_accumulator a;
    int spectra = 0;
    QObject::connect(&e, &revolution_extractor::revolution_ready, &e, [&](const revolution_frame& f) {
        if (a.add_revolution_frame(f))
            ++spectra;
    }, Qt::DirectConnection);
    size_t next = 0;
    for (auto _ : state) {
        e.process_block(stream[next]);
        next = (next + 1) % stream.size();
    }
    state.counters["signal_s"] = benchmark::Counter(double(state.iterations()) * 0.1, benchmark::Counter::kIsRate);
    state.counters["spectra"] = spectra;
}
BENCHMARK(bm_revolution_pipeline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
