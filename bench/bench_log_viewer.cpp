// The log viewer under a steady stream of log lines: 1,000 lines a second
// for 10 s through the real log. The counter "max_latency_ms" is the worst
// delay of a 10 ms timer in the GUI event loop meanwhile; the goal is at
// most 100 ms.
#include "core/logger.h"
#include "gui/log_viewer.h"
#include "qt_bench_main.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

void BM_log_viewer_under_1000_lines_per_second(benchmark::State& state)
{
    QTemporaryDir dir;
    varn::logger::init(dir.path(), 10, varn::logger::MB, 100);
    varn::gui::log_viewer viewer(nullptr);
    viewer.resize(900, 400);
    viewer.show();
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            auto next = std::chrono::steady_clock::now();
            for (int i = 0; !stop.load(); ++i) {
                varn::logger::info(QStringLiteral("bench"), QStringLiteral("line %1").arg(i));
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
        });
        qint64 worst = 0;
        QElapsedTimer since;
        since.start();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worst = std::max(worst, since.restart() - 10);
        });
        tick.start(10);
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        stop.store(true);
        writer.join();
        state.counters["max_latency_ms"] = double(worst);
    }
    varn::logger::close();
}
BENCHMARK(BM_log_viewer_under_1000_lines_per_second)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::run_under<QApplication>(argc, argv);
}
