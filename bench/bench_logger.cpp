// The caller's cost of one log line, and how many lines per second reach the
// disk.
#include "core/logger.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <future>

namespace {

void wait_for_log()
{
    std::promise<void> done;
    QMetaObject::invokeMethod(varn::logger::getInstance(), [&] { done.set_value(); }, Qt::QueuedConnection);
    done.get_future().wait();
}

void bm_caller_cost_per_line(benchmark::State& state)
{
    const QString tag = QStringLiteral("adc");
    const QString text = QStringLiteral("lost buffer");
    for (auto _ : state)
        varn::logger::info(tag, text);
    // Untimed: let the log thread catch up before the next run.
    wait_for_log();
}
BENCHMARK(bm_caller_cost_per_line);

void bm_lines_to_disk(benchmark::State& state)
{
    const QString tag = QStringLiteral("adc");
    const QString text = QStringLiteral("a typical line of a running device, about eighty bytes long");
    constexpr int lines = 20000;
    for (auto _ : state) {
        for (int i = 0; i < lines; ++i)
            varn::logger::info(tag, text);
        wait_for_log();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(bm_lines_to_disk)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    varn::logger::init(dir.path(), 10, varn::logger::MB, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
