// The Wi-Fi sensor: handling one 10,768-byte measurement frame on one core,
// and the whole plug-in taking an unpaced frame stream over loopback.
#include "k7k302/frame.h"
#include "simulator/sensor_simulator.h"

#include "thread_cpu_seconds.h"

#include "hw/adc.h"
#include "hw/hw.h"

#include "core/analog_data.h"
#include "core/device.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace varn::k7k302;
using varn::test::sensor_simulator;

// One frame of the sensor's stream at 25,600 samples per second per axis.
constexpr double real_frame_seconds = double(samples_per_frame) / 25600.0;

// The plug-in's steps for one frame: head, samples per axis, batch number,
// and the 2688 values widened into the reused sample buffer.
void bm_frame_handling(benchmark::State& state)
{
    const QByteArray frame = sensor_simulator::frame(7, 4096);
    std::vector<double> samples;
    samples.reserve(std::size_t(values_per_frame));
    std::uint32_t expected = 7;
    for (auto _ : state) {
        const char* f = frame.constData();
        if (!is_frame_header(f) || samples_per_axis(f) != samples_per_frame)
            state.SkipWithError("bad frame");
        expected = batch_number(f) == expected ? expected : batch_number(f);
        samples.resize(std::size_t(values_per_frame));
        decode_samples(f, samples.data());
        benchmark::DoNotOptimize(samples.data());
        samples.clear();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * frame_size);
    state.counters["real_time_factor"] =
        benchmark::Counter(double(state.iterations()) * real_frame_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(bm_frame_handling)->Unit(benchmark::kMicrosecond);

// The plug-in from bin/hw against the simulated sensor streaming as fast as
// the link takes frames, at a rate whose ring hands on 100 times the
// sensor's real pace: frames per second through the device, and the
// acquisition thread's CPU time per frame.
void bm_loopback_stream(benchmark::State& state)
{
    constexpr std::int64_t frames_to_send = 20000;
    constexpr double rate = 256000.0;
    for (auto _ : state) {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        sensor_simulator sensor;
        sensor.set_pace(0, 8);
        sensor.set_frame_limit(frames_to_send);
        const quint16 port = sensor.listen();
        const QString folder = config.path() + QLatin1Char('/') + QCoreApplication::applicationName();
        QDir().mkpath(folder);
        QFile form(folder + QStringLiteral("/k7k302.json"));
        form.open(QIODevice::WriteOnly);
        const QJsonArray values{QJsonObject{{"name", "Mode"}, {"value", "Server"}},
                                QJsonObject{{"name", "IP address"}, {"value", "127.0.0.1"}},
                                QJsonObject{{"name", "Port"}, {"value", QString::number(port)}}};
        form.write(QJsonDocument(QJsonObject{
                                     {"config_gui", QJsonObject{{"options", QJsonArray{QJsonObject{{"values", values}}}}}}})
                       .toJson());
        form.close();

        varn::hw::hw registry(varn::hw::hw::default_directory(), nullptr);
        std::unique_ptr<varn::hw::adc> device(registry.create_adc(QStringLiteral("k7k302"), nullptr));
        if (!device) {
            state.SkipWithError("no k7k302 plug-in in bin/hw");
            return;
        }
        auto node = device->varn_device();
        std::atomic<std::int64_t> samples{0};
        std::atomic<int> lost{0};
        QObject::connect(node, &varn::device::recieved_data, node,
                         [&](varn::device* d) { samples.fetch_add(std::int64_t(d->ai(0)->size())); },
                         Qt::DirectConnection);
        QObject::connect(node, &varn::device::lost_buffer, node, [&] { lost.fetch_add(1); }, Qt::DirectConnection);

        device->start(QStringLiteral("bench"), rate);
        // From the first frame on.
        while (sensor.frames_sent() == 0)
            QThread::msleep(1);
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = thread_cpu_seconds(QStringLiteral("device_k7k302"));
        // Whole ring blocks only: the last part of a block stays in the ring.
        const std::int64_t block = std::int64_t(rate * 0.1);
        const std::int64_t expected = frames_to_send * samples_per_frame / block * block;
        const auto limit = t0 + std::chrono::seconds(60);
        while (samples.load() < expected && std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        const double cpu = thread_cpu_seconds(QStringLiteral("device_k7k302")) - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        device->stop();
        QCoreApplication::processEvents();

        const double frames = double(samples.load()) / samples_per_frame;
        state.counters["frames"] = frames;
        state.counters["frames_per_second"] = frames / wall;
        state.counters["real_time_factor"] = frames * real_frame_seconds / wall;
        state.counters["acquisition_cpu_ms_per_frame"] = 1000.0 * cpu / frames;
        state.counters["lost_buffers"] = double(lost.load());
    }
}
BENCHMARK(bm_loopback_stream)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_under<QCoreApplication>(argc, argv);
}
