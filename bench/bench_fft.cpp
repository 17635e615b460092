// The FFT engine's costs against their goals:
// - one frame of the engine (everything it does once a frame's samples are
//   collected: windowing, transform, storing, the amplitude spectrum) against
//   FFTW's execute alone for the same N, goal at most 2×;
// - input throughput of one amplitude spectrum at 100 kHz decimated by 50
//   into frames of 4096, goal at least 5 M samples/s;
// - the same for the classic spectrum object (band 1000 Hz, 10 Hz lines),
//   whose cost per sample is mostly its anti-aliasing pre-filter.
#include "math/fftw/ausp.h"
#include "math/spec.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/device_lock.h"

#include <fftw3.h>

#include <benchmark/benchmark.h>

#include <QtCore/QJsonObject>

#include <cmath>
#include <vector>

namespace {

std::vector<double> signal(size_t n, double rate)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::sin(2.0 * M_PI * 123.4 * double(i) / rate) + 0.1 * std::sin(2.0 * M_PI * 456.7 * double(i) / rate);
    return x;
}

void bm_fftw_execute(benchmark::State& state)
{
    const int n = int(state.range(0));
    auto in = fftw_alloc_real(size_t(n));
    auto out = fftw_alloc_complex(size_t(n / 2 + 1));
    auto x = signal(size_t(n), 1000.0);
    std::copy(x.begin(), x.end(), in);
    auto p = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    for (auto _ : state) {
        fftw_execute(p);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(p);
    fftw_free(in);
    fftw_free(out);
}
BENCHMARK(bm_fftw_execute)->Arg(1024)->Arg(4096)->Arg(65536);

// A kind that hands its collected frames straight to the engine.
template <class Kind>
class frame_feeder : public Kind
{
public:
    using Kind::Kind;
    void frame(const double* samples)
    {
        const std::lock_guard lock(varn::math::fftw::sngl::using_out_mutex);
        this->transform(samples);
    }
};

template <class Kind>
void bm_engine_frame(benchmark::State& state)
{
    const int n = int(state.range(0));
    varn::device dev(nullptr);
    auto input = new varn::analog_data(static_cast<varn::data_model_node*>(&dev), false);
    input->set_rate(1000.0);
    dev.add_ai(input);
    frame_feeder<Kind> e(input, QJsonObject{{"freq", 500}, {"samples", n / 2}, {"window", 2}});
    const auto x = signal(size_t(n), 1000.0);
    for (auto _ : state) {
        e.frame(x.data());
        benchmark::DoNotOptimize(e.front());
    }
}
BENCHMARK_TEMPLATE(bm_engine_frame, varn::math::fftw::sngl)->Arg(1024)->Arg(4096)->Arg(65536);
BENCHMARK_TEMPLATE(bm_engine_frame, varn::math::fftw::ausp)->Arg(1024)->Arg(4096)->Arg(65536);

// A channel at 100 kHz of a device, fed blocks of 0.1 s of the test signal
// under the device lock, as a device delivers them.
struct fed_channel
{
    static constexpr double rate = 100000.0;
    static constexpr size_t block = 10000;
    varn::device dev{nullptr};
    varn::analog_data* input = new varn::analog_data(static_cast<varn::data_model_node*>(&dev), false);

    fed_channel()
    {
        input->set_rate(rate);
        dev.add_ai(input);
    }

    void run(benchmark::State& state)
    {
        const auto x = signal(block * 10, rate);
        size_t offset = 0;
        for (auto _ : state) {
            const varn::device_lock lock(&dev);
            input->assign(x.begin() + std::ptrdiff_t(offset), x.begin() + std::ptrdiff_t(offset + block));
            input->set_data(input->begin(), input->end());
            offset = (offset + block) % x.size();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(block));
    }
};

void bm_engine_input(benchmark::State& state)
{
    fed_channel c;
    varn::math::fftw::ausp e(c.input, QJsonObject{{"freq", 1000}, {"samples", 2048}, {"window", 2}});
    if (e.ratio() != 50 || e.frame_length() != 4096)
        state.SkipWithError("unexpected layout");
    e.start();
    c.run(state);
}
BENCHMARK(bm_engine_input)->Unit(benchmark::kMillisecond);

void bm_classic_engine_input(benchmark::State& state)
{
    fed_channel c;
    varn::math::spec s(varn::math::spec::ausp, c.input);
    s.set_frequency(1000.0);
    s.set_resolution(10.0);
    s.set_window(varn::math::fft::hann);
    c.run(state);
}
BENCHMARK(bm_classic_engine_input)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
