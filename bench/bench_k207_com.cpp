// The serial-port ADC: cutting and decoding its packet stream on one core,
// and the whole plug-in over a pseudo-terminal at the ADC's real pace.
#include "k207-com/packet_format.h"
#include "k207-com/packet_splitter.h"
#include "simulator/adc_simulator.h"

#include "thread_cpu_seconds.h"

#include "hw/adc.h"
#include "hw/analog_input.h"
#include "hw/hw.h"

#include "core/device.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>

#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <random>

namespace {

// Counts every call of the replaced global operator new. Relaxed order is enough because the count
// is only read between runs.
std::atomic<long> heap_allocations{0};

} // namespace

// The replacement covers the whole program, Qt and the benchmark library included. A zero size
// asks malloc for one byte so that a usable non-null pointer comes back.
void* operator new(std::size_t size)
{
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form is replaced too, so every delete frees with free() what malloc gave.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace varn::k207_com;
using varn::test::adc_simulator;

// 10,000 packets read in random sizes, as the acquisition thread gets them:
// bytes per second through the splitter and the decoder, and the heap
// allocations per packet once the splitter's buffer has grown.
void bm_split_and_decode(benchmark::State& state)
{
    constexpr int packets = 10000;
    std::string stream;
    stream.reserve(std::size_t(packets) * packet_size);
    for (std::uint32_t c = 0; c < packets; ++c)
        stream += adc_simulator::packet(c);
    // The fixed seed keeps the read sizes the same from run to run.
    std::mt19937 random(207);
    std::vector<std::size_t> reads;
    for (std::size_t at = 0; at < stream.size();) {
        // Read sizes run from 1 to 65536, and the last one is clipped to the bytes left. The reads
        // sum to exactly the stream size and may cut a packet anywhere.
        const std::size_t n = std::min<std::size_t>(std::uniform_int_distribution<std::size_t>(1, 65536)(random),
                                                    stream.size() - at);
        reads.push_back(n);
        at += n;
    }

    packet_splitter splitter;
    std::array<double, samples_per_packet> samples{};
    double sum = 0.0;
    long delivered = 0;
    // Each run replays the same read sequence through one splitter object that is reused across
    // all runs.
    auto run = [&] {
        std::size_t at = 0;
        for (std::size_t n : reads) {
            splitter.split_packets(stream.data() + at, n, [&](const unsigned char* payload, std::uint32_t, bool) {
                decode_samples(payload, samples.data());
                // Summing one decoded sample gives DoNotOptimize a result, so the decoding is not
                // dropped.
                sum += samples[1];
                ++delivered;
            });
            at += n;
        }
    };
    run(); // warm-up: the buffer grows to its largest
    // The count is taken after the warm-up, so only allocations made during timed runs are
    // counted. delivered is reset for the same reason.
    const long allocations_before = heap_allocations.load();
    delivered = 0;
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(sum);
    }
    const long allocations = heap_allocations.load() - allocations_before;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(stream.size()));
    state.counters["packets"] = double(delivered);
    // std::max keeps the divisor at least 1 when no packet was delivered.
    state.counters["heap_allocations_per_packet"] = double(allocations) / double(std::max(1L, delivered));
}
BENCHMARK(bm_split_and_decode)->Unit(benchmark::kMillisecond);

// The plug-in from bin/hw against the simulated ADC at 200 packets per
// second for VARN_K207_PACE_SECONDS (60 unless set): every frame must arrive,
// in order, without a lost buffer.
void bm_real_pace_over_a_pty(benchmark::State& state)
{
    const int seconds = qEnvironmentVariableIsSet("VARN_K207_PACE_SECONDS")
                            ? qEnvironmentVariableIntValue("VARN_K207_PACE_SECONDS")
                            : 60;
    // The default of 60 s gives 12,000 packets. A value of 0 gives no expected frames, so the wait
    // ends at once.
    const std::uint64_t packets = std::uint64_t(seconds) * 200;
    const std::uint64_t frames_expected = packets * adc_simulator::frames_per_packet;
    for (auto _ : state) {
        adc_simulator adc;
        adc.set_pace(200.0);
        adc.set_chunks(1, 5000);
        adc.set_packet_limit(packets);
        varn::hw::hw registry(varn::hw::hw::default_directory(), nullptr);
        // unique_ptr takes the created device, which is deleted at the end of each iteration.
        std::unique_ptr<varn::hw::adc> device(registry.create_adc(QStringLiteral("k207-com"), nullptr));
        if (!device) {
            state.SkipWithError("no k207-com plug-in in bin/hw");
            return;
        }
        QJsonArray ports;
        for (int i = 0; i < 2; ++i)
            ports.append(QJsonObject{{"portNumber", i}, {"sensitivity", 1.0}});
        device->set_config(ports);
        auto node = device->varn_device();

        std::mutex mutex;
        std::uint64_t frames = 0;
        std::uint64_t gaps = 0;
        std::int64_t last = -1;
        std::atomic<int> lost{0};
        // A direct connection runs the handler in whichever thread emits. The mutex guards frames,
        // gaps and last, which done() reads from this thread.
        QObject::connect(node, &varn::device::recieved_data, node, [&](varn::device* d) {
            std::lock_guard lock(mutex);
            for (double v : *d->ai(1)) {
                const auto index = std::int64_t(std::lround(v / 5.0 * 0x1p23));
                // Adding the modulus keeps a wrap-around from reading as a gap: last = modulus−1
                // and index 0 give (0−(modulus−1)+modulus) % modulus = 1. The first sample only
                // sets last.
                if (last >= 0 && (index - last + adc_simulator::ramp_modulus) % adc_simulator::ramp_modulus != 1)
                    ++gaps;
                last = index;
                ++frames;
            }
        }, Qt::DirectConnection);
        QObject::connect(node, &varn::device::lost_buffer, node, [&] { lost.fetch_add(1); }, Qt::DirectConnection);

        const auto t0 = std::chrono::steady_clock::now();
        if (!device->start(adc.port(), 0.0)) {
            state.SkipWithError("the device did not start");
            return;
        }
        // CPU time of the named thread is sampled after start and again at the end, then divided
        // by wall time.
        const double cpu0 = thread_cpu_seconds(QStringLiteral("device_k207_com"));
        const auto done = [&] {
            std::lock_guard lock(mutex);
            return frames >= frames_expected;
        };
        // The loop allows 10 s beyond the expected duration before it gives up.
        const auto limit = t0 + std::chrono::seconds(seconds + 10);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            // The thread polls: it handles events for up to 50 ms, then sleeps 10 ms.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        const double cpu = thread_cpu_seconds(QStringLiteral("device_k207_com")) - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        device->stop();
        QCoreApplication::processEvents();

        std::lock_guard lock(mutex);
        state.counters["packets_sent"] = double(adc.packets_sent());
        state.counters["frames_per_channel"] = double(frames);
        state.counters["frames_expected"] = double(frames_expected);
        state.counters["frame_gaps"] = double(gaps);
        state.counters["lost_buffers"] = double(lost.load());
        // For example, 0.6 s of CPU over 60 s of wall time reports 1 %.
        state.counters["acquisition_thread_cpu_%"] = 100.0 * cpu / wall;
    }
}
// One iteration suffices because a single run takes a minute by default.
BENCHMARK(bm_real_pace_over_a_pty)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_under<QCoreApplication>(argc, argv);
}
