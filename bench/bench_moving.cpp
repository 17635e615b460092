// Throughput of the sliding-window statistic channels: samples per second
// through one channel, as a block arrives from its source.
#include "core/analog_data.h"
#include "math/moving/avg.h"
#include "math/moving/kurt.h"
#include "math/moving/max.h"
#include "math/moving/median.h"
#include "math/moving/rms.h"
#include "math/moving/var.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Window lengths are given in samples and divided by this rate: a window of 100,000 is 1 s.
constexpr double rate = 100000.0;
// Each delivery is 10,000 samples, 0.1 s at this rate.
constexpr size_t block = 10000;

template <class T>
void bm_sliding(benchmark::State& state)
{
    const int window = int(state.range(0));
    varn::analog_data source(rate);
    auto channel = new T(&source, false);
    channel->set_time(window / rate);
    // A fixed seed gives every run and every channel type the same noise around 3.0.
    std::mt19937_64 random(1);
    std::normal_distribution<double> noise;
    std::vector<double> samples(block);
    for (auto& x : samples)
        x = 3.0 + noise(random);
    // Fill the window first: the steady state is what counts.
    for (int filled = 0; filled < window; filled += int(block)) {
        // The fill loop runs ceil(window / block) times: ten deliveries for a window of 100,000,
        // one for 100.
        source.assign(samples.begin(), samples.end());
        source.set_data(source.begin(), source.end());
    }
    for (auto _ : state) {
        // The same precomputed block on every pass, so generating noise stays out of the timing.
        source.assign(samples.begin(), samples.end());
        source.set_data(source.begin(), source.end());
        benchmark::DoNotOptimize(channel->back_value());
    }
    // Counting 10,000 items per iteration turns the reported rate into samples per second.
    state.SetItemsProcessed(state.iterations() * int64_t(block));
}

} // namespace

// Each statistic runs with a short window and a full-second window.
BENCHMARK(bm_sliding<varn::math::moving::avg>)->Arg(100)->Arg(100000);
BENCHMARK(bm_sliding<varn::math::moving::rms>)->Arg(100)->Arg(100000);
BENCHMARK(bm_sliding<varn::math::moving::var>)->Arg(100)->Arg(100000);
BENCHMARK(bm_sliding<varn::math::moving::kurt>)->Arg(100)->Arg(100000);
BENCHMARK(bm_sliding<varn::math::moving::max>)->Arg(100)->Arg(100000);
BENCHMARK(bm_sliding<varn::math::moving::median>)->Arg(100)->Arg(100000);

BENCHMARK_MAIN();
