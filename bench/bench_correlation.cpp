// Sliding correlation with a reference of one second at 25.6 kHz, samples per
// second through the channel in blocks of 0.1 s; goal: real time, at least
// 25,600 samples/s, for the coefficient (`factor`), whose every sample is a
// pass over the whole window. The FFT and convolution methods for
// comparison.
#include "core/analog_data.h"
#include "math/moving/corr.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double rate = 25600.0;
constexpr size_t block = 2560;

void bm_sliding_correlation(benchmark::State& state)
{
    const auto method = varn::math::moving::corr::methods(state.range(0));
    varn::analog_data source(rate);
    auto channel = new varn::math::moving::corr(&source, method, false);
    std::mt19937_64 random(1);
    std::normal_distribution<double> noise;
    std::vector<double> reference(static_cast<size_t>(rate));
    for (size_t i = 0; i < reference.size(); ++i)
        reference[i] = std::sin(2.0 * std::numbers::pi * 50.0 * double(i) / rate) + 0.1 * noise(random);
    channel->set_array_y(reference.begin(), reference.end());
    std::vector<double> samples(block);
    for (auto& x : samples)
        x = 2.0 + noise(random);
    // A full window first: the steady state is what counts.
    for (size_t filled = 0; filled < reference.size(); filled += block) {
        source.assign(samples.begin(), samples.end());
        source.set_data(source.begin(), source.end());
    }
    for (auto _ : state) {
        source.assign(samples.begin(), samples.end());
        source.set_data(source.begin(), source.end());
        benchmark::DoNotOptimize(channel->back());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(block));
}
BENCHMARK(bm_sliding_correlation)->ArgName("method")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
