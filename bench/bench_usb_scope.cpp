// The USB oscilloscope's streaming callback: one 100 ms poll's worth of
// counts of four inputs turned into interleaved volts, at the highest rate a
// four-input start is accepted at (ten seconds of every input must fit the
// ring). The "x_real_time" counter is how many times faster than the unit
// produces them the callback converts them; the goal is at least 5.

#include "usb_scope/sample_interval.h"
#include "usb_scope/stream_context.h"

#include "hw/buffer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int channels = 4;
constexpr double ring_seconds = 10.0;
constexpr double poll_seconds = 0.1;

// The finest nanosecond interval whose rate still gets a ring.
double highest_accepted_rate()
{
    for (std::uint32_t ns = 1;; ++ns) {
        const double rate = 1e9 / ns;
        if (std::round(rate * ring_seconds) * channels <= double(varn::hw::buffer::max_length))
            return varn::usb_scope::choose_sample_interval(rate)->rate();
    }
}

void callback_conversion(benchmark::State& state)
{
    const double rate = highest_accepted_rate();
    const auto length = std::size_t(std::llround(rate * 0.5));
    const auto per_poll = std::uint32_t(std::llround(rate * poll_seconds));
    std::vector<std::vector<std::int16_t>> buffers(channels, std::vector<std::int16_t>(length));
    for (std::size_t j = 0; j < buffers.size(); ++j)
        for (std::size_t k = 0; k < length; ++k)
            buffers[j][k] = std::int16_t((k * 7 + j * 1000) % 65536 - 32768);
    std::vector<double> samples;
    varn::usb_scope::stream_context context;
    context.max_value = 32767;
    context.buffers = &buffers;
    context.samples = &samples;
    context.scales = {5.0, 0.01, 50.0, 2.0};

    std::uint32_t start = 0;
    for (auto _ : state) {
        samples.clear();
        varn::usb_scope::append_samples(context, std::int32_t(per_poll), start);
        benchmark::DoNotOptimize(samples.data());
        start = std::uint32_t((start + per_poll) % length);
    }
    state.counters["rate_hz"] = rate;
    state.counters["x_real_time"] = benchmark::Counter(double(state.iterations()) * poll_seconds,
                                                       benchmark::Counter::kIsRate);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * per_poll * channels);
}

} // namespace

BENCHMARK(callback_conversion)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
