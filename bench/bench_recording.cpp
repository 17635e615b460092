// Recording to WAVE: the share of one core that recording 8 channels at
// 100 kHz takes (per delivered block, and end to end behind the software
// generator), and the recorder's raw write throughput against dd writing the
// same amount to the same disk.
#include "core/device_lock.h"
#include "hw/analog_input.h"
#include "hw/generator.h"
#include "hw/recorder_wav.h"

#include "core/analog_data.h"
#include "core/device.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int channels = 8;
constexpr double rate = 100000.0;
constexpr size_t block = 10000; // 0.1 s, the default data block

double process_cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Files land in the working directory: the disk dd is measured on.
QTemporaryDir bench_dir()
{
    return QTemporaryDir(QDir::currentPath() + QStringLiteral("/bench_recording_XXXXXX"));
}

// A device node with 8 channels that the benchmark feeds itself, as the ring
// thread does: under the device lock, every channel, then the notice. Plain
// channels, without the inputs' own sliding statistics, so that the feed
// costs little beside the recorder.
struct fed_device
{
    varn::device dev{nullptr};
    std::vector<varn::analog_data*> inputs;
    std::vector<std::vector<double>> blocks;

    fed_device()
    {
        dev.set_rate(rate);
        for (int c = 0; c < channels; ++c) {
            auto in = new varn::analog_data(&dev, false);
            in->set_rate(rate);
            dev.add_ai(in);
            inputs.push_back(in);
            std::vector<double> b(block);
            for (size_t k = 0; k < block; ++k)
                b[k] = std::sin(0.001 * double(k) * (c + 1));
            blocks.push_back(std::move(b));
        }
    }
    void fill()
    {
        for (int c = 0; c < channels; ++c) {
            auto in = inputs[size_t(c)];
            in->assign(blocks[size_t(c)].begin(), blocks[size_t(c)].end());
            in->set_data(in->begin(), in->end());
        }
    }
};

// The recorder's own work per block: the CPU time of the notice that walks
// the block into the file.
void bm_recording_block(benchmark::State& state)
{
    auto dir = bench_dir();
    fed_device d;
    varn::hw::recorder_wav rec(d.inputs, 0.0);
    rec.start(0.0, QString(), dir.path(), QStringLiteral("rec"));
    double cpu = 0.0;
    for (auto _ : state) {
        varn::device_lock lock(&d.dev);
        d.fill();
        const double t0 = thread_cpu_seconds();
        d.dev.emit_received_data();
        cpu += thread_cpu_seconds() - t0;
    }
    rec.stop();
    const double blocks = double(state.iterations());
    state.counters["cpu_ms_per_block"] = 1000.0 * cpu / blocks;
    state.counters["cpu_share_of_one_core_%"] = 100.0 * cpu / (blocks * double(block) / rate);
}
BENCHMARK(bm_recording_block)->Iterations(600)->Unit(benchmark::kMillisecond);

// End to end: the process's CPU share with the generator alone and with a
// recorder on all its channels; the difference is the recording's.
void bm_generator_recording(benchmark::State& state)
{
    const bool record = state.range(0) != 0;
    auto dir = bench_dir();
    for (auto _ : state) {
        varn::hw::generator gen;
        gen.set_config(QJsonObject{{QStringLiteral("channels"), channels}});
        gen.start(QStringLiteral("bench"), rate);
        std::vector<varn::analog_data*> inputs;
        for (int c = 0; c < channels; ++c)
            inputs.push_back(gen.ai(c));
        varn::hw::recorder_wav rec(inputs, 0.0);
        if (record)
            rec.start(0.0, QString(), dir.path(), QStringLiteral("rec"));
        const double cpu0 = process_cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = process_cpu_seconds() - cpu0;
        rec.stop();
        gen.stop();
        state.counters["cpu_share_of_one_core_%"] = 100.0 * cpu / wall;
        state.counters["seconds_recorded"] = rec.time();
    }
}
BENCHMARK(bm_generator_recording)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

constexpr qint64 throughput_bytes = qint64(1) << 30;

void sync_file(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The recorder as fast as blocks can be fed, 1 GiB to the disk, synced.
void bm_recorder_throughput(benchmark::State& state)
{
    double bytes = 0.0, seconds = 0.0;
    for (auto _ : state) {
        auto dir = bench_dir();
        fed_device d;
        varn::hw::recorder_wav rec(d.inputs, 0.0);
        rec.start(0.0, QString(), dir.path(), QStringLiteral("rec"));
        const qint64 blocks = throughput_bytes / qint64(block * channels * 4);
        const auto t0 = std::chrono::steady_clock::now();
        for (qint64 b = 0; b < blocks; ++b) {
            varn::device_lock lock(&d.dev);
            d.fill();
            d.dev.emit_received_data();
        }
        rec.stop();
        sync_file(dir.filePath(QStringLiteral("rec.wav")));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(wall);
        bytes += double(QFileInfo(dir.filePath(QStringLiteral("rec.wav"))).size());
        seconds += wall;
    }
    state.counters["MB_per_s"] = bytes / seconds / 1e6;
}
BENCHMARK(bm_recorder_throughput)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// dd writing the same amount to the same disk, synced at its end.
void bm_dd_throughput(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state) {
        auto dir = bench_dir();
        const auto t0 = std::chrono::steady_clock::now();
        QProcess dd;
        dd.start(QStringLiteral("dd"), {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + dir.filePath("dd.bin"),
                                        QStringLiteral("bs=1M"), QStringLiteral("count=%1").arg(throughput_bytes >> 20),
                                        QStringLiteral("conv=fsync")});
        dd.waitForFinished(-1);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(wall);
        seconds += wall;
    }
    state.counters["MB_per_s"] = double(throughput_bytes) * double(state.iterations()) / seconds / 1e6;
}
BENCHMARK(bm_dd_throughput)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
