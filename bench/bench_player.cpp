// Playing a vrec recording of 8 channels at 25.6 kHz at the highest speed:
// how many times faster than real time the player delivers it to its
// channels. The goal is at least 50. The recording is 1 GB (about 22
// minutes); VARN_BENCH_PLAYER_MB sets another size.
#include "hw/player.h"

#include "core/device.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int channels = 8;
constexpr double rate = 25600.0;

qint64 recording_bytes()
{
    const char* mb = std::getenv("VARN_BENCH_PLAYER_MB");
    const qint64 n = mb ? std::atoll(mb) : 1024;
    return (n > 0 ? n : 1024) * 1024 * 1024;
}

// Writes the recording in the working directory; its frames count.
size_t write_recording(const QString& path)
{
    QByteArray head = "<vrec_header device=\"bench\" rate=\"25600\"><recorder>";
    for (int c = 0; c < channels; ++c)
        head += "<input name=\"c" + QByteArray::number(c) + "\"/>";
    head += "</recorder></vrec_header>";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    char length[4];
    qToLittleEndian<quint32>(quint32(head.size()), length);
    f.write(length, 4);
    f.write(head);
    const size_t frames = size_t(recording_bytes() / (4 * channels));
    constexpr size_t chunk = 1 << 16;
    std::vector<float> values(chunk * channels);
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(chunk, frames - done);
        for (size_t k = 0; k < n * channels; ++k)
            values[k] = qToLittleEndian(float((done * channels + k) % 1000) * 0.001f);
        f.write(reinterpret_cast<const char*>(values.data()), qint64(n * channels * 4));
        done += n;
    }
    return frames;
}

double process_cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Besides the wall-clock figure, the same against the CPU time the whole
// process spent: what the player reaches on a machine that is not shared.
void BM_player_highest_speed(benchmark::State& state)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_player_XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("bench.vrec"));
    const size_t frames = write_recording(path);
    if (frames == 0) {
        state.SkipWithError("cannot write the recording");
        return;
    }
    varn::hw::player p;
    p.start(path, -1);
    p.set_parameter(3, 1e9);
    double wall = 0.0;
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpu_begin = process_cpu_seconds();
        const auto begin = std::chrono::steady_clock::now();
        p.start();
        while (p.isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        p.stop();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        cpu += process_cpu_seconds() - cpu_begin;
    }
    const double seconds = double(frames) / rate * double(state.iterations());
    state.counters["times_real_time"] = seconds / wall;
    state.counters["times_real_time_cpu"] = seconds / cpu;
    state.counters["recording_s"] = double(frames) / rate;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frames) * channels * 4);
}

} // namespace

BENCHMARK(BM_player_highest_speed)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
