// The ADLINK USB-2405 plug-in: turning one pass of two modules' halves into
// volts (one driver conversion per word), and what the acquisition thread's
// busy poll costs while the simulated modules run in real time.
#include "adlink/convert_pass.h"
#include "k201/card_2405.h"
#include "USB-DASK64/sim_dask.h"

#include "thread_cpu_seconds.h"

#include "hw/adc.h"
#include "hw/hw.h"

#include "core/analog_data.h"
#include "core/device.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>

#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// Two simulated modules, registered with numbers 0 and 1; the poll benchmark sums its counters
// over both.
constexpr int modules = 2;
constexpr std::size_t half_frames = 1024; // at 10 kHz

// One pass: 2 modules × 4 inputs × 1024 frames of random words.
void bm_convert_pass(benchmark::State& state)
{
    // Clears the simulated driver's state so the registrations below start fresh; they are
    // released after the timed loop.
    sim_dask_reset();
    std::vector<std::uint16_t> handles;
    for (int m = 0; m < modules; ++m)
        handles.push_back(std::uint16_t(UD_Register_Card(dask_card_2405, std::uint16_t(m))));
    // Fixed seed, so every run converts the same words.
    std::mt19937 random(2405);
    // Each half holds 4 inputs × 1024 frames = 4096 words.
    std::vector<std::vector<std::uint32_t>> halves(modules, std::vector<std::uint32_t>(4 * half_frames));
    for (auto& half : halves)
        for (auto& w : half)
            w = std::uniform_int_distribution<std::uint32_t>()(random);
    // Declared outside the loop, so every pass writes into the same vector.
    std::vector<double> samples;
    // Each iteration is one pass of 0.1024 s of signal, and kIsRate divides by elapsed time: 1000
    // iterations in 0.5 s give 102.4 s / 0.5 s = 204.8 times real time.
    for (auto _ : state) {
        varn::adlink::convert_pass(halves, handles, &card_2405::scale, samples);
        benchmark::DoNotOptimize(samples.data());
    }
    for (auto h : handles)
        UD_Release_Card(h);
    // A pass is 0.1024 s of signal.
    state.counters["x_real_time"] =
        benchmark::Counter(double(state.iterations()) * double(half_frames) / 10000.0, benchmark::Counter::kIsRate);
    // Items are samples: 2 × 4 × 1024 = 8192 per pass.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * modules * 4 * std::int64_t(half_frames));
}
BENCHMARK(bm_convert_pass)->Unit(benchmark::kMicrosecond);

// The plug-in from bin/hw with two modules at 10 kHz in real time for
// VARN_ADLINK_SECONDS (5 unless set): the acquisition thread polls without
// pause, so its share of one processor is the figure to watch.
void bm_poll_loop_cpu_share(benchmark::State& state)
{
    // The variable overrides the 5 s default; qEnvironmentVariableIntValue gives 0 for a value
    // that is not a number.
    const int seconds =
        qEnvironmentVariableIsSet("VARN_ADLINK_SECONDS") ? qEnvironmentVariableIntValue("VARN_ADLINK_SECONDS") : 5;
    for (auto _ : state) {
        sim_dask_reset();
        sim_dask_real_time();
        // Loads the hardware plug-ins of the default directory; a null device skips the run.
        varn::hw::hw registry(varn::hw::hw::default_directory(), nullptr);
        std::unique_ptr<varn::hw::adc> device(registry.create_adc(QStringLiteral("k201"), nullptr));
        if (!device) {
            state.SkipWithError("no k201 plug-in in bin/hw");
            return;
        }
        std::atomic<long> frames{0};
        std::atomic<int> lost{0};
        auto node = device->varn_device();
        // Direct connections run the lambdas in the emitting thread, hence the atomic counters.
        QObject::connect(node, &varn::device::recieved_data, node,
                         [&](varn::device* d) { frames.fetch_add(long(d->ai(0)->size())); }, Qt::DirectConnection);
        QObject::connect(node, &varn::device::lost_buffer, node, [&] { lost.fetch_add(1); }, Qt::DirectConnection);

        if (!device->start(QStringLiteral("0,1"), 10000.0)) {
            state.SkipWithError("the device did not start");
            return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        // Lets the acquisition thread get going before its CPU time is first read. The loop still
        // ends at t0 + seconds, so the measured wall time from w0 is about 50 ms short of seconds.
        QThread::msleep(50);
        const double cpu0 = thread_cpu_seconds(QStringLiteral("device_k201"));
        const auto w0 = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < t0 + std::chrono::seconds(seconds)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        const double cpu = thread_cpu_seconds(QStringLiteral("device_k201")) - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        // Polls and overruns are summed over both modules' handles.
        const long polls = sim_dask_polls(sim_dask_handle_of(dask_card_2405, 0)) +
                           sim_dask_polls(sim_dask_handle_of(dask_card_2405, 1));
        const long overruns = sim_dask_overruns(sim_dask_handle_of(dask_card_2405, 0)) +
                              sim_dask_overruns(sim_dask_handle_of(dask_card_2405, 1));
        // Stopped only after the counters are read; processEvents then runs any events left
        // pending.
        device->stop();
        QCoreApplication::processEvents();
        // Thread CPU over measured wall time: 0.9 s over 4.95 s is about 18 % of one core.
        state.counters["acquisition_thread_cpu_%"] = 100.0 * cpu / wall;
        // Divided by the configured seconds, not by the wall time measured from w0.
        state.counters["polls_per_second"] = double(polls) / double(seconds);
        state.counters["frames_per_channel"] = double(frames.load());
        state.counters["halves_overrun"] = double(overruns);
        state.counters["lost_buffers"] = double(lost.load());
    }
}
BENCHMARK(bm_poll_loop_cpu_share)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_under<QCoreApplication>(argc, argv);
}
