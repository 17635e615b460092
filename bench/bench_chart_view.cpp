// The live road of a chart: blocks of sixteen channels at 100 kHz (1/30 s
// each) shown by a scope chart of sixteen curves of 100,000 points at
// 1600 x 900. Run pinned to two cores: taskset -c 0,1.
//
// bm_sixteen_live_curves/1: the library's frame (every point written one at
//   a time, one antialiased repaint), the yardstick of this run.
// bm_road_per_block: one block along the whole road: delivery under the
//   device lock (the chart's hand-over to sixteen update threads inside it),
//   the update threads' writes, the one coalesced repaint.
// bm_live_generator/<seconds>: the software generator feeding the chart live;
//   prints frames painted per second, blocks delivered, written and not
//   drawn, "lost buffer"s, the time inside device_recieved_data (which holds
//   the device lock) and the CPU of every thread.
#include "live_curves.h"

#include "gui/scope_chart.h"

#include "hw/analog_input.h"
#include "hw/generator.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/device_lock.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

namespace {

constexpr int channel_count = 16;
constexpr int window_points = 100'000;
constexpr double rate = 100'000.0;
constexpr double block_seconds = 1.0 / 30.0;

// CPU seconds of the process' threads, summed by thread name.
std::map<QString, double> cpu_by_thread()
{
    std::map<QString, double> cpu;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        // After the name in parentheses: state is field 3, utime 14, stime 15.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            cpu[name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return cpu;
}

long long thread_cpu_ns()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// The scope chart, timing what runs inside the device lock and counting the
// passes of its update threads and its paints.
class timed_scope : public varn::test::scope_chart
{
public:
    timed_scope()
        : scope_chart(window_points)
    {
        resize(1600, 900);
        viewport()->installEventFilter(this);
    }

    void add_timed(varn::analog_data* ad)
    {
        add_ad(ad);
        connect(series_at(series_count() - 1)->updater(), &varn::gui::chart::update_thread::begin_updating, this,
                [this] { passes.fetch_add(1); }, Qt::DirectConnection);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return scope_chart::eventFilter(watched, event);
    }

    // Wall time inside device_recieved_data, and the delivering thread's own
    // CPU time there (what it costs, whatever else the cores run).
    std::atomic<long long> inside_ns{0};
    std::atomic<long long> inside_cpu_ns{0};
    std::atomic<long long> inside_max_ns{0};
    std::atomic<long> blocks{0};
    std::atomic<long> passes{0};
    long paints = 0;

protected:
    void device_recieved_data(varn::device* sender) override
    {
        const auto t0 = std::chrono::steady_clock::now();
        const long long cpu0 = thread_cpu_ns();
        scope_chart::device_recieved_data(sender);
        inside_cpu_ns.fetch_add(thread_cpu_ns() - cpu0);
        const long long ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        inside_ns.fetch_add(ns);
        long long seen = inside_max_ns.load();
        while (ns > seen && !inside_max_ns.compare_exchange_weak(seen, ns)) {
        }
        blocks.fetch_add(1);
    }
};

void bm_sixteen_live_curves(benchmark::State& state)
{
    bench::sixteen_live_curves(state);
}
BENCHMARK(bm_sixteen_live_curves)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_road_per_block(benchmark::State& state)
{
    varn::device dev(nullptr);
    for (int i = 0; i < channel_count; ++i) {
        auto* in = new varn::analog_data(static_cast<varn::data_model_node*>(&dev), false);
        in->set_rate(rate);
        dev.add_ai(in);
    }
    timed_scope chart;
    chart.show();
    QApplication::processEvents();
    for (int i = 0; i < channel_count; ++i)
        chart.add_timed(dev.ai(size_t(i)));
    const int block = int(std::lround(rate * block_seconds));
    std::vector<std::vector<double>> blocks(8, std::vector<double>(size_t(block)));
    for (size_t b = 0; b < blocks.size(); ++b)
        for (int i = 0; i < block; ++i)
            blocks[b][size_t(i)] = std::sin(2 * std::numbers::pi * 50 * (double(b) * block + i) / rate);

    long round = 0;
    auto one_block = [&] {
        ++round;
        // The delivery, as an acquisition object makes it.
        {
            varn::device_lock lock(&dev);
            for (int i = 0; i < channel_count; ++i) {
                varn::analog_data* in = dev.ai(size_t(i));
                const std::vector<double>& b = blocks[size_t(round + i) % blocks.size()];
                in->assign(b.begin(), b.end());
                in->set_data(in->begin(), in->end());
            }
            dev.emit_received_data();
        }
        // The update threads write, then the chart paints once.
        while (chart.passes.load() < round * channel_count)
            std::this_thread::yield();
        const long painted = chart.paints;
        while (chart.paints == painted)
            QApplication::processEvents(QEventLoop::AllEvents);
    };
    // The update threads start with the first block.
    one_block();
    chart.inside_ns.store(0);
    chart.inside_cpu_ns.store(0);
    chart.blocks.store(0);
    const long paints0 = chart.paints;
    const auto cpu0 = cpu_by_thread();
    long measured = 0;
    for (auto _ : state) {
        one_block();
        ++measured;
    }
    const auto cpu1 = cpu_by_thread();
    double cpu = 0;
    for (const auto& [name, seconds] : cpu1)
        cpu += seconds - (cpu0.count(name) ? cpu0.at(name) : 0.0);
    state.counters["cpu_all_threads_ms"] = 1e3 * cpu / double(measured);
    state.counters["inside_lock_ms"] = double(chart.inside_ns.load()) / 1e6 / double(chart.blocks.load());
    state.counters["inside_lock_cpu_ms"] = double(chart.inside_cpu_ns.load()) / 1e6 / double(chart.blocks.load());
    state.counters["paints_per_block"] = double(chart.paints - paints0) / double(measured);
}
BENCHMARK(bm_road_per_block)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_live_generator(benchmark::State& state)
{
    const int seconds = int(state.range(0));
    varn::hw::generator gen;
    gen.set_config(QJsonObject{{QStringLiteral("channels"), channel_count}});
    gen.set_data_block(block_seconds);
    std::atomic<int> lost{0};
    QObject::connect(gen.varn_device(), &varn::device::lost_buffer, gen.varn_device(), [&] { lost.fetch_add(1); },
                     Qt::DirectConnection);
    timed_scope chart;
    chart.show();
    QApplication::processEvents();
    if (!gen.start(QStringLiteral("bench"), rate)) {
        state.SkipWithError("the generator does not start");
        return;
    }
    for (int i = 0; i < channel_count; ++i)
        chart.add_timed(gen.ai(i));

    for (auto _ : state) {
        // A second to settle, then the measured stretch.
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        const auto cpu0 = cpu_by_thread();
        const long blocks0 = chart.blocks.load(), passes0 = chart.passes.load(), paints0 = chart.paints;
        const long long inside0 = chart.inside_ns.load();
        const long long inside_cpu0 = chart.inside_cpu_ns.load();
        chart.inside_max_ns.store(0);
        const int lost0 = lost.load();
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        const auto cpu1 = cpu_by_thread();

        const double blocks = double(chart.blocks.load() - blocks0);
        const double written = double(chart.passes.load() - passes0) / channel_count;
        state.counters["frames_per_second"] = double(chart.paints - paints0) / elapsed;
        state.counters["blocks"] = blocks;
        state.counters["blocks_written"] = written;
        state.counters["not_drawn_share"] = blocks > 0 ? std::max(blocks - written, 0.0) / blocks : 0.0;
        state.counters["lost_buffers"] = lost.load() - lost0;
        state.counters["inside_lock_ms"] = blocks > 0 ? double(chart.inside_ns.load() - inside0) / 1e6 / blocks : 0.0;
        state.counters["inside_lock_cpu_ms"] =
            blocks > 0 ? double(chart.inside_cpu_ns.load() - inside_cpu0) / 1e6 / blocks : 0.0;
        state.counters["inside_lock_max_ms"] = double(chart.inside_max_ns.load()) / 1e6;
        state.counters["inside_lock_share"] =
            blocks > 0 ? double(chart.inside_ns.load() - inside0) / 1e9 / blocks / block_seconds : 0.0;
        std::printf("CPU per thread over %.1f s (share of one core):\n", elapsed);
        for (const auto& [name, seconds1] : cpu1) {
            const auto before = cpu0.find(name);
            const double used = seconds1 - (before == cpu0.end() ? 0.0 : before->second);
            std::printf("  %-20s %6.1f %%\n", qPrintable(name), 100.0 * used / elapsed);
        }
    }
    gen.stop();
}
BENCHMARK(bm_live_generator)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
