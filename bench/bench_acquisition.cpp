// The whole road of a live device: a generator of 8 channels at 100 kHz
// (acquisition thread, ring thread, de-interleaving, calibration, the inputs'
// hidden sliding statistics). Reports the process's CPU time as a share of
// one core over the run.
#include "hw/generator.h"

#include "core/analog_data.h"
#include "core/device.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>

#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void bm_generator_road(benchmark::State& state)
{
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        varn::hw::generator gen;
        gen.set_config(QJsonObject{{QStringLiteral("channels"), 8}});
        std::atomic<qint64> samples{0};
        QObject::connect(gen.varn_device(), &varn::device::recieved_data, gen.varn_device(),
                         [&](varn::device* d) { samples.fetch_add(qint64(d->ai(0)->size()) * d->count_ai()); },
                         Qt::DirectConnection);
        const double cpu0 = cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        gen.start(QStringLiteral("bench"), 100000.0);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        gen.stop();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = cpu_seconds() - cpu0;
        state.counters["cpu_share_of_one_core_%"] = 100.0 * cpu / wall;
        state.counters["samples_delivered"] = double(samples.load());
    }
}
BENCHMARK(bm_generator_road)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_under<QCoreApplication>(argc, argv);
}
