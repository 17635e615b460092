// Throughput of the IIR kit's cascades on the two designs the system runs
// most: the FFT engine's order-12 elliptic low-pass and the distortion
// measurements' order-8 Butterworth band-pass. Beside it, in the same run:
// a plain hand-written biquad loop over the same coefficients, and scipy's
// sosfilt on the same sections (timed by python, reported through manual
// time so that items_per_second compares directly).
//
// Goals: the kit at least as fast as sosfilt and at least 0.7 of the plain
// loop.
#include "iir/filter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t block = 4096;

iir::filter make(int which)
{
    if (which == 0) {
        iir::filter f(iir::family::elliptic, iir::type::lowpass);
        const double p[] = {1.0, 12, 0.01, 0.001, 0.0};
        f.set_params(p);
        return f;
    }
    iir::filter f(iir::family::butterworth, iir::type::bandpass);
    const double p[] = {1.0, 8, 0.075, 0.05};
    f.set_params(p);
    return f;
}

const char* name(int which)
{
    return which == 0 ? "elliptic12_lowpass" : "butterworth8_bandpass";
}

std::vector<double> signal()
{
    std::vector<double> x(block);
    unsigned s = 1;
    for (auto& v : x) {
        s = s * 1103515245u + 12345u;
        v = double(s >> 8) / double(1u << 24) - 0.5;
    }
    return x;
}

void bm_kit(benchmark::State& state)
{
    auto f = make(int(state.range(0)));
    auto x = signal();
    for (auto _ : state) {
        f.process(x.size(), x.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(block));
    state.SetLabel(name(int(state.range(0))));
}

void bm_kit_per_sample(benchmark::State& state)
{
    auto f = make(int(state.range(0)));
    auto x = signal();
    for (auto _ : state) {
        for (auto& v : x)
            v = f.process(v);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(block));
    state.SetLabel(name(int(state.range(0))));
}

// What one writes without thinking about it: sample by sample, section by
// section, transposed Direct Form II.
void bm_plain_loop(benchmark::State& state)
{
    const auto sections = make(int(state.range(0))).sections().sections();
    const std::size_t n = sections.size();
    std::vector<double> s1(n, 0.0), s2(n, 0.0);
    auto x = signal();
    for (auto _ : state) {
        for (auto& v : x) {
            double in = v;
            for (std::size_t k = 0; k < n; ++k) {
                const auto& c = sections[k];
                const double y = c.b0 * in + s1[k];
                s1[k] = c.b1 * in - c.a1 * y + s2[k];
                s2[k] = c.b2 * in - c.a2 * y;
                in = y;
            }
            v = in;
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(block));
    state.SetLabel(name(int(state.range(0))));
}

// Seconds that scipy's sosfilt takes for one block of the design, measured
// once per design by python.
double sosfilt_seconds(int which)
{
    static std::map<int, double> cache;
    if (auto it = cache.find(which); it != cache.end())
        return it->second;
    std::string sos = "[";
    for (const auto& c : make(which).sections().sections()) {
        char row[256];
        std::snprintf(row, sizeof row, "[%.17g,%.17g,%.17g,1,%.17g,%.17g],", c.b0, c.b1, c.b2, c.a1, c.a2);
        sos += row;
    }
    sos += "]";
    const std::string script = "import numpy as np, timeit\n"
                               "from scipy.signal import sosfilt\n"
                               "sos = np.array(" + sos + ")\n"
                               "x = np.random.default_rng(1).standard_normal(" + std::to_string(block) + ")\n"
                               "n = 2000\n"
                               "print(min(timeit.repeat(lambda: sosfilt(sos, x), number=n, repeat=5)) / n)\n";
    const std::string path = "/tmp/varn_bench_sosfilt.py";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    double seconds = 0.0;
    if (FILE* p = popen(("/usr/bin/python3 " + path).c_str(), "r")) {
        if (std::fscanf(p, "%lf", &seconds) != 1)
            seconds = 0.0;
        pclose(p);
    }
    std::remove(path.c_str());
    cache[which] = seconds;
    return seconds;
}

void bm_scipy_sosfilt(benchmark::State& state)
{
    const double seconds = sosfilt_seconds(int(state.range(0)));
    if (seconds <= 0.0) {
        state.SkipWithError("python3 with scipy did not run");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(seconds);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(block));
    state.SetLabel(name(int(state.range(0))));
}

} // namespace

BENCHMARK(bm_kit)->Arg(0)->Arg(1);
BENCHMARK(bm_kit_per_sample)->Arg(0)->Arg(1);
BENCHMARK(bm_plain_loop)->Arg(0)->Arg(1);
BENCHMARK(bm_scipy_sosfilt)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1000);

BENCHMARK_MAIN();
